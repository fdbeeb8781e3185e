// Line breaking, alignment and truncation of text, on a monospace fake engine so every
// position is known exactly; and the glyph atlas's packing.
#include "engine/gfx/GlyphAtlas.h"
#include "engine/gfx/TextLayout.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

// Every character is one glyph (its byte), `size` wide; ink is 6/10 x 7/10 of the size,
// starting 1/10 right of the pen, its top at 7/10 above the baseline. Space has no ink.
class MonospaceEngine final : public TextEngine {
public:
    using TextEngine::LoadFont;
    FontId LoadFont(const std::string&) override { return 0; }
    FontMetrics Metrics(FontId, float size) override { return {0.8f * size, -0.2f * size, 1.2f * size}; }
    std::vector<ShapedGlyph> Shape(FontId, std::string_view text, float size) override
    {
        std::vector<ShapedGlyph> out;
        for (size_t i = 0; i < text.size(); ++i)
            out.push_back({static_cast<uint8_t>(text[i]), static_cast<uint32_t>(i), size, 0, 0});
        return out;
    }
    bool Rasterize(FontId, uint32_t glyph, float size, GlyphBitmap& out) override
    {
        ++rasterized;
        if (glyph == ' ')
            return true;
        out.width = static_cast<int>(size * 0.6f);
        out.height = static_cast<int>(size * 0.7f);
        out.left = static_cast<int>(size * 0.1f);
        out.top = out.height;
        out.coverage.assign(static_cast<size_t>(out.width) * out.height, 255);
        return true;
    }
    int rasterized = 0;
};

class TextLayoutTest : public ::testing::Test {
protected:
    TextLayout Lay(std::string_view text, Rect box, TextStyle style = {})
    {
        style.font = 0;
        if (style.size == 14)
            style.size = 10;
        return LayOutText(text, style, box, engine, atlas);
    }
    MonospaceEngine engine;
    GlyphAtlas atlas{256};
};

TEST_F(TextLayoutTest, WrapsAtTheLastSpaceThatFits)
{
    const TextLayout layout = Lay("aaa bbb ccc", {0, 0, 75, 100});
    ASSERT_EQ(layout.lineCount, 2);
    ASSERT_EQ(layout.glyphs.size(), 9u); // spaces draw nothing
    // "aaa bbb" on the first line, "ccc" starting at the left on the second.
    EXPECT_FLOAT_EQ(layout.glyphs[5].rect.x, 61);
    EXPECT_FLOAT_EQ(layout.glyphs[6].rect.x, 1);
    EXPECT_FLOAT_EQ(layout.glyphs[0].rect.y - layout.glyphs[6].rect.y, 12); // one line height down
    EXPECT_FLOAT_EQ(layout.bounds.width, 70);
}

TEST_F(TextLayoutTest, WordLongerThanTheBoxBreaksBetweenGlyphs)
{
    EXPECT_EQ(Lay("aaaaaaaaaa", {0, 0, 35, 100}).lineCount, 4);
    TextStyle overflow;
    overflow.wrap = TextWrap::Overflow;
    EXPECT_EQ(Lay("aaaaaaaaaa bb", {0, 0, 35, 100}, overflow).lineCount, 1);
    // Newlines always break, and an empty paragraph still takes a line.
    EXPECT_EQ(Lay("a\n\nb", {0, 0, 100, 100}).lineCount, 3);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheLinesInTheBox)
{
    // "ab" is 20 wide and 10 high (ascender 8, descender 2) in a 100 x 50 box.
    struct Case {
        HorizontalAlignment h;
        VerticalAlignment v;
        float left, top;
    } cases[] = {
        {HorizontalAlignment::Left, VerticalAlignment::Top, 0, 50},
        {HorizontalAlignment::Center, VerticalAlignment::Middle, 40, 30},
        {HorizontalAlignment::Right, VerticalAlignment::Bottom, 80, 10},
        {HorizontalAlignment::Right, VerticalAlignment::Top, 80, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.h) << "," << int(c.v));
        TextStyle style;
        style.horizontal = c.h;
        style.vertical = c.v;
        const TextLayout layout = Lay("ab", {0, 0, 100, 50}, style);
        EXPECT_FLOAT_EQ(layout.bounds.x, c.left);
        EXPECT_FLOAT_EQ(layout.bounds.y + layout.bounds.height, c.top);
        EXPECT_FLOAT_EQ(layout.bounds.width, 20);
    }
    // Trailing spaces do not push right-aligned text away from the edge.
    TextStyle right;
    right.horizontal = HorizontalAlignment::Right;
    const TextLayout spaced = Lay("ab  ", {0, 0, 100, 50}, right);
    EXPECT_FLOAT_EQ(spaced.glyphs.back().rect.x, 91);
}

TEST_F(TextLayoutTest, TruncateDropsLinesThatDoNotFit)
{
    TextStyle truncate;
    truncate.verticalClip = VerticalClip::Truncate;
    // Lines are 10 high, 12 apart: two need 22.
    EXPECT_EQ(Lay("a\nb\nc", {0, 0, 100, 21}, truncate).lineCount, 1);
    EXPECT_EQ(Lay("a\nb\nc", {0, 0, 100, 22}, truncate).glyphs.size(), 2u);
    EXPECT_EQ(Lay("a\nb\nc", {0, 0, 100, 5}, truncate).glyphs.size(), 0u);
    EXPECT_EQ(Lay("a\nb\nc", {0, 0, 100, 5}).lineCount, 3);
}

TEST_F(TextLayoutTest, RasterScaleKeepsLocalSizesAndSharpensGlyphs)
{
    TextStyle scaled;
    scaled.rasterScale = 3;
    const TextLayout plain = Lay("ab", {0, 0, 100, 50});
    const TextLayout sharp = Lay("ab", {0, 0, 100, 50}, scaled);
    ASSERT_EQ(sharp.glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(sharp.bounds.width, plain.bounds.width);
    // 30 px glyphs: 18 x 21 texels shown in 6 x 7 units.
    EXPECT_FLOAT_EQ(sharp.glyphs[0].rect.width, 6);
    EXPECT_NEAR(sharp.glyphs[0].uv.width * 256, 18, 1e-3);
}

TEST_F(TextLayoutTest, MeasureMatchesLayoutWithoutRasterising)
{
    TextStyle style;
    style.font = 0;
    style.size = 10;
    EXPECT_EQ(MeasureText("aaa bbb ccc", style, 75, engine), Vector2(70, 22));
    EXPECT_EQ(MeasureText("aaa bbb ccc", style, 0, engine), Vector2(110, 10));
    EXPECT_EQ(engine.rasterized, 0);
    style.font = kNoFont;
    EXPECT_EQ(MeasureText("a", style, 0, engine), Vector2(0, 0));
}

TEST_F(TextLayoutTest, AtlasPacksWithoutOverlapAndStartsOverWhenFull)
{
    // 6 x 7 glyphs, 7 x 8 with padding: a 256 atlas holds 36 x 32 of them.
    std::vector<Rect> placed;
    for (uint32_t g = 0; g < 2000; ++g) {
        const AtlasGlyph* a = atlas.Get(engine, 0, 1000 + g, 10);
        ASSERT_NE(a, nullptr);
        if (atlas.Generation() != 1)
            break;
        placed.push_back(a->uv);
    }
    EXPECT_EQ(atlas.Generation(), 2u);
    EXPECT_EQ(placed.size(), 36u * 32u);
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_GE(placed[i].x, 0);
        EXPECT_LE(placed[i].x + placed[i].width, 1);
        EXPECT_LE(placed[i].y + placed[i].height, 1);
        for (size_t j = i + 1; j < std::min(placed.size(), i + 40); ++j)
            ASSERT_FALSE(placed[i].Overlaps(placed[j])) << i << " and " << j;
    }
    // A layout caught by the restart is redone, so every glyph it returns is in the new atlas.
    const TextLayout layout = Lay("xyz", {0, 0, 100, 50});
    EXPECT_EQ(layout.atlasGeneration, atlas.Generation());
    EXPECT_EQ(layout.glyphs.size(), 3u);
}

TEST_F(TextLayoutTest, AtlasHoldsCoverageAsWhiteWithAlphaBottomRowFirst)
{
    class Gradient final : public TextEngine {
    public:
        using TextEngine::LoadFont;
        FontId LoadFont(const std::string&) override { return 0; }
        FontMetrics Metrics(FontId, float) override { return {}; }
        std::vector<ShapedGlyph> Shape(FontId, std::string_view, float) override { return {}; }
        bool Rasterize(FontId, uint32_t, float, GlyphBitmap& out) override
        {
            out = {1, 2, 0, 2, {200, 50}}; // top row 200, bottom row 50
            return true;
        }
    } gradient;
    const AtlasGlyph* a = atlas.Get(gradient, 0, 1, 10);
    ASSERT_NE(a, nullptr);
    const int x = static_cast<int>(a->uv.x * 256), y = static_cast<int>(a->uv.y * 256);
    EXPECT_EQ(atlas.Image().GetPixel(x, y), (Color32{255, 255, 255, 50}));
    EXPECT_EQ(atlas.Image().GetPixel(x, y + 1), (Color32{255, 255, 255, 200}));
}

} // namespace
} // namespace studio
