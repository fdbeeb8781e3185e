/*
 * Answers font, metric, shaping and bitmap requests by passing them to four C functions that work
 * on plain buffers. LoadFont has to come first: it yields the id that the other methods take and
 * raises the shared font count they check ids against, so an unknown id gives an empty or false
 * result without a call across. Sizes go through the same rounding in each method, so shaping,
 * metrics and bitmaps agree.
 */
#include "backends/web/WebTextEngine.h"

#include "engine/core/Log.h"

#include <cmath>
#include <cstring>

extern "C" {
int studio_text_load(const char* path);
void studio_text_metrics(int font, float size, float* out);
int studio_text_shape(int font, const char* text, int length, float size, void* out, int capacity);
int studio_text_rasterize(int font, uint32_t glyph, float size, int* info, uint8_t* coverage);
}

namespace studio {

namespace {
// One entry of the buffer studio_text_shape fills; Shape copies each into a ShapedGlyph.
struct GlyphRecord {
    uint32_t glyph;
    uint32_t cluster;
    float advance, offsetX, offsetY;
};
// The buffer crosses as void*, so the compiler cannot check the other side's layout: five
// four-byte fields, no padding.
static_assert(sizeof(GlyphRecord) == 20);

// Whole pixel sizes, as the atlas keys glyphs.
float PixelSize(float size) { return std::max(1.0f, std::round(size)); }
} // namespace

WebTextEngine::~WebTextEngine()
{
    // A different engine may have become current meanwhile; it must stay.
    if (TextEngine::Current() == this)
        TextEngine::SetCurrent(nullptr);
}

FontId WebTextEngine::LoadFont(const std::string& path)
{
    const int id = studio_text_load(path.c_str());
    if (id < 0) {
        Log::Error("Text: \"{}\" is not one of the fonts the page loaded; add it to the site's fonts.", path);
        return kNoFont;
    }
    // Id 3 makes the count 4; loading id 1 afterwards leaves it at 4.
    fontCount = std::max(fontCount, id + 1);
    return id;
}

FontMetrics WebTextEngine::Metrics(FontId font, float pixelSize)
{
    if (font < 0 || font >= fontCount)
        return {};
    float m[3] = {};
    studio_text_metrics(font, PixelSize(pixelSize), m);
    return {m[0], m[1], m[2]};
}

std::vector<ShapedGlyph> WebTextEngine::Shape(FontId font, std::string_view utf8, float pixelSize)
{
    std::vector<ShapedGlyph> out;
    if (font < 0 || font >= fontCount || utf8.empty())
        return out;
    // A grapheme takes at least one byte, so the byte count bounds the glyph count.
    std::vector<GlyphRecord> records(utf8.size());
    const int n = studio_text_shape(font, utf8.data(), static_cast<int>(utf8.size()), PixelSize(pixelSize),
        records.data(), static_cast<int>(records.size()));
    // A negative n reserves nothing and skips the loop, so failure gives an empty result.
    out.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        const GlyphRecord& r = records[static_cast<size_t>(i)];
        out.push_back({r.glyph, r.cluster, r.advance, r.offsetX, r.offsetY});
    }
    return out;
}

bool WebTextEngine::Rasterize(FontId font, uint32_t glyph, float pixelSize, GlyphBitmap& out)
{
    if (font < 0 || font >= fontCount)
        return false;
    // The first call, without a buffer, returns the byte count and fills info; the second writes
    // the coverage.
    int info[4] = {};
    const float size = PixelSize(pixelSize);
    const int bytes = studio_text_rasterize(font, glyph, size, info, nullptr);
    if (bytes < 0)
        return false;
    out.width = info[0];
    out.height = info[1];
    out.left = info[2];
    out.top = info[3];
    // Zero bytes is still success: the glyph has its box and offsets but nothing to draw.
    out.coverage.assign(static_cast<size_t>(bytes), 0);
    if (bytes > 0)
        studio_text_rasterize(font, glyph, size, info, out.coverage.data());
    return true;
}

} // namespace studio
