/*
 * Turns a string into positioned glyph quads: each paragraph is shaped and broken into lines, then
 * the lines that remain are placed from the top down and their glyphs fetched from the atlas.
 * Shaping and line breaking work in raster pixels, and toLocal converts the results to the box's
 * units. Layout and measuring share LayOutOnce; measuring passes no atlas, so it yields bounds but
 * no quads.
 */
#include "engine/gfx/TextLayout.h"

#include <cmath>

namespace studio {

namespace {

struct Line {
    size_t begin = 0, end = 0; // glyph range, trailing spaces excluded
    float width = 0;
};

// A cluster is a byte offset, and in UTF-8 a space or tab byte is never part of a longer
// character, so testing one byte is enough. The size check covers clusters past the end.
bool IsBreakable(std::string_view text, uint32_t cluster)
{
    return cluster < text.size() && (text[cluster] == ' ' || text[cluster] == '\t');
}

float Advance(const std::vector<ShapedGlyph>& glyphs, size_t begin, size_t end)
{
    float w = 0;
    for (size_t i = begin; i < end; ++i)
        w += glyphs[i].advance;
    return w;
}

// Greedy: a line breaks at its last space before the glyph that would overflow it, or before
// that glyph when the line is one word too long for the box.
std::vector<Line> BreakLines(std::string_view text, const std::vector<ShapedGlyph>& glyphs, float maxWidth, bool wrap)
{
    std::vector<Line> lines;
    size_t start = 0;
    size_t lastSpace = SIZE_MAX;
    float x = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const bool space = IsBreakable(text, glyphs[i].cluster);
        // Spaces never cause a break: they hang over the edge and are trimmed below. i > start
        // keeps an over-wide first glyph from leaving an empty line before it. With advances of 10
        // and maxWidth 35, "ab cde" reaches x = 30 after the space and c would make it 40, so the
        // lines are "ab" and "cde".
        if (wrap && !space && i > start && x + glyphs[i].advance > maxWidth + 0.01f) {
            size_t end = i, next = i;
            if (lastSpace != SIZE_MAX && lastSpace > start) {
                end = lastSpace;
                next = lastSpace + 1;
            }
            lines.push_back({start, end, 0});
            start = next;
            while (start < i && IsBreakable(text, glyphs[start].cluster))
                ++start;
            lastSpace = SIZE_MAX;
            // The glyphs between the break and i have already been passed, so their advances are
            // summed again for the new line.
            x = Advance(glyphs, start, i);
        }
        if (space)
            lastSpace = i;
        x += glyphs[i].advance;
    }
    // Runs even with no glyphs, so an empty paragraph still gives one line and takes up its
    // height.
    lines.push_back({start, glyphs.size(), 0});
    for (Line& line : lines) {
        while (line.end > line.begin && IsBreakable(text, glyphs[line.end - 1].cluster))
            --line.end;
        line.width = Advance(glyphs, line.begin, line.end);
    }
    return lines;
}

TextLayout LayOutOnce(std::string_view text, const TextStyle& style, Rect box, TextEngine& engine, GlyphAtlas* atlas)
{
    TextLayout out;
    out.atlasGeneration = atlas ? atlas->Generation() : 0;
    const float scale = style.rasterScale > 0 ? style.rasterScale : 1.0f;
    // Glyphs are made at a whole pixel size, and toLocal undoes the rounding as well: size 13 at
    // scale 1.5 gives 19.5, rounded to 20, and toLocal is 13 / 20 = 0.65.
    const float pixelSize = std::max(1.0f, std::round(style.size * scale));
    const int atlasSize = static_cast<int>(pixelSize);
    // Pixels at the raster size to local units.
    const float toLocal = style.size / pixelSize;
    const FontMetrics metrics = engine.Metrics(style.font, pixelSize);
    const float ascender = metrics.ascender * toLocal, descender = metrics.descender * toLocal;
    const float lineHeight = metrics.lineHeight * toLocal * style.lineSpacing;

    struct Paragraph {
        std::string_view text;
        std::vector<ShapedGlyph> glyphs;
        std::vector<Line> lines;
    };
    std::vector<Paragraph> paragraphs;
    size_t lineCount = 0;
    for (size_t from = 0;;) {
        // After a final newline, from equals text.size(), which substr accepts, so the text ends
        // with an empty paragraph.
        const size_t newline = text.find('\n', from);
        std::string_view part = text.substr(from, newline == std::string_view::npos ? std::string_view::npos : newline - from);
        if (!part.empty() && part.back() == '\r')
            part.remove_suffix(1);
        Paragraph p{part, engine.Shape(style.font, part, pixelSize), {}};
        p.lines = BreakLines(part, p.glyphs, box.width / toLocal, style.wrap == TextWrap::Wrap && box.width > 0);
        lineCount += p.lines.size();
        paragraphs.push_back(std::move(p));
        if (newline == std::string_view::npos)
            break;
        from = newline + 1;
    }
    if (style.verticalClip == VerticalClip::Truncate && lineCount > 0) {
        // Keep the lines whose full height fits the box.
        size_t fit = 0;
        // The first line needs ascender - descender, each further one lineHeight more. With
        // ascender 8, descender -2, lineHeight 12 and a box 30 high, the sums are 10, 22 and 34,
        // so two lines fit.
        while (fit < lineCount && ascender - descender + lineHeight * static_cast<float>(fit) <= box.height + 0.01f)
            ++fit;
        lineCount = fit;
    }
    out.lineCount = static_cast<int>(lineCount);
    if (lineCount == 0)
        return out;

    const float blockHeight = ascender - descender + lineHeight * static_cast<float>(lineCount - 1);
    float top = box.y + box.height; // VerticalAlignment::Top
    // Half the block goes above the box's centre: a block 22 high in a box from 0 to 30 gets top =
    // 15 + 11 = 26, leaving 4 free at each end.
    if (style.vertical == VerticalAlignment::Middle)
        top = box.y + box.height * 0.5f + blockHeight * 0.5f;
    else if (style.vertical == VerticalAlignment::Bottom)
        top = box.y + blockHeight;
    float baseline = top - ascender;

    bool anyLine = false;
    Vector2 boundsMin{0, 0}, boundsMax{0, 0};
    size_t linesLeft = lineCount;
    for (const Paragraph& p : paragraphs) {
        for (const Line& line : p.lines) {
            if (linesLeft == 0)
                break;
            --linesLeft;
            const float width = line.width * toLocal;
            float x = box.x;
            if (style.horizontal == HorizontalAlignment::Center)
                x = box.x + (box.width - width) * 0.5f;
            else if (style.horizontal == HorizontalAlignment::Right)
                x = box.x + box.width - width;
            const Vector2 lineMin{x, baseline + descender}, lineMax{x + width, baseline + ascender};
            // The first line sets the bounds outright; otherwise the initial (0, 0) would be
            // pulled into them.
            boundsMin = anyLine ? glm::min(boundsMin, lineMin) : lineMin;
            boundsMax = anyLine ? glm::max(boundsMax, lineMax) : lineMax;
            anyLine = true;
            float pen = 0; // raster pixels from the line's start
            for (size_t i = line.begin; i < line.end; ++i) {
                const ShapedGlyph& g = p.glyphs[i];
                const AtlasGlyph* a = atlas ? atlas->Get(engine, style.font, g.glyph, atlasSize) : nullptr;
                if (a && a->width > 0) {
                    const float gx = x + (pen + g.offsetX + static_cast<float>(a->left)) * toLocal;
                    // The atlas gives the bitmap's top edge, but a rectangle starts at its bottom,
                    // hence top - height.
                    const float gy = baseline + (g.offsetY + static_cast<float>(a->top - a->height)) * toLocal;
                    out.glyphs.push_back({{gx, gy, a->width * toLocal, a->height * toLocal}, a->uv});
                }
                // Glyphs without a quad, such as spaces, must still move the pen.
                pen += g.advance;
            }
            baseline -= lineHeight;
        }
    }
    out.bounds = Rect::FromMinMax(boundsMin, boundsMax);
    return out;
}

} // namespace

TextLayout LayOutText(std::string_view utf8, const TextStyle& style, Rect box, TextEngine& engine, GlyphAtlas& atlas)
{
    if (style.font == kNoFont || style.size <= 0)
        return {};
    TextLayout layout = LayOutOnce(utf8, style, box, engine, &atlas);
    // The atlas filled up and started over part-way: earlier glyphs point at cleared space.
    if (layout.atlasGeneration != atlas.Generation())
        layout = LayOutOnce(utf8, style, box, engine, &atlas);
    return layout;
}

Vector2 MeasureText(std::string_view utf8, const TextStyle& style, float maxWidth, TextEngine& engine)
{
    if (style.font == kNoFont || style.size <= 0)
        return {0, 0};
    TextStyle measuring = style;
    // The box passed below has no height, so truncation would leave no line to measure.
    measuring.verticalClip = VerticalClip::Overflow;
    if (maxWidth <= 0)
        measuring.wrap = TextWrap::Overflow;
    const TextLayout layout = LayOutOnce(utf8, measuring, {0, 0, std::max(maxWidth, 0.0f), 0}, engine, nullptr);
    return layout.bounds.Size();
}

} // namespace studio
