// The native text engine on a real font: HarfBuzz shaping and FreeType coverage.
#include "backends/native/FontEngine.h"
#include "engine/core/Log.h"
#include "engine/gfx/TextLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace studio {
namespace {

// GoogleTest builds a new fixture for each test, so a fallback font added in one test does not
// reach the next. DejaVu Sans is the first font each engine loads, which the check on unknown
// names relies on.
class FontEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test's body from running, so the tests can use the font
        // without checking it again.
        ASSERT_TRUE(std::filesystem::exists(FontEngine::kDejaVuSans)) << "fonts-dejavu-core is not installed";
        font = engine.LoadFont("DejaVu Sans", FontEngine::kDejaVuSans);
        ASSERT_NE(font, kNoFont);
    }
    FontEngine engine;
    FontId font = kNoFont;
};

// Adds up the advances, where horizontal kerning shows: a pair that kerns gives a smaller sum than
// its letters shaped one at a time. No glyphs give 0.
float Width(const std::vector<ShapedGlyph>& glyphs)
{
    float w = 0;
    for (const ShapedGlyph& g : glyphs)
        w += g.advance;
    return w;
}

TEST_F(FontEngineTest, ShapesWithKerningAndByteClusters)
{
    // "AV" kerns tighter than its letters apart; "é" is two bytes, so the next cluster is 2.
    const float together = Width(engine.Shape(font, "AV", 40));
    const float apart = Width(engine.Shape(font, "A", 40)) + Width(engine.Shape(font, "V", 40));
    // The half-unit margin keeps a mere rounding difference from passing as kerning.
    EXPECT_LT(together, apart - 0.5f);
    const auto glyphs = engine.Shape(font, "éa", 40);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].cluster, 0u);
    EXPECT_EQ(glyphs[1].cluster, 2u);
    // Twice the size, twice the width.
    EXPECT_NEAR(Width(engine.Shape(font, "Hello", 80)), 2 * Width(engine.Shape(font, "Hello", 40)), 2.0f);
}

TEST_F(FontEngineTest, RasterisesCoverageAboveTheBaseline)
{
    const auto glyphs = engine.Shape(font, "H", 32);
    ASSERT_EQ(glyphs.size(), 1u);
    GlyphBitmap bitmap;
    ASSERT_TRUE(engine.Rasterize(font, glyphs[0].glyph, 32, bitmap));
    EXPECT_GT(bitmap.width, 10);
    // The top is measured up from the baseline, so a top equal to the height puts the lowest row
    // on the baseline. One pixel is allowed for rounding.
    EXPECT_NEAR(bitmap.top, bitmap.height, 1) << "a capital sits on the baseline";
    int solid = 0;
    for (uint8_t c : bitmap.coverage)
        solid += c == 255;
    EXPECT_GT(solid, 20);
    const FontMetrics m = engine.Metrics(font, 32);
    EXPECT_GT(m.ascender, 20);
    EXPECT_LT(m.descender, 0);
    // The descender is negative, so subtracting it adds its depth: 30 and -8 would give 38.
    EXPECT_NEAR(m.lineHeight, m.ascender - m.descender, 2);
    // A space has an advance and no ink.
    const auto space = engine.Shape(font, " ", 32);
    // The bitmap still holds the H from above, so the zero area below also shows that Rasterize
    // resets what it is given.
    ASSERT_TRUE(engine.Rasterize(font, space[0].glyph, 32, bitmap));
    EXPECT_GT(space[0].advance, 0);
    EXPECT_EQ(bitmap.width * bitmap.height, 0);
}

TEST_F(FontEngineTest, MissingCharactersComeFromTheFallbackFont)
{
    // DejaVu Sans has no U+2B50 (the rating dialog's star); Symbola has.
    const std::string text = "a\u2B50\u2B50b";
    // Shaped before the fallback is added, as the reference for the later comparison. Glyph 0 is
    // the font's own mark for a missing character.
    const auto alone = engine.Shape(font, text, 40);
    ASSERT_EQ(alone.size(), 4u);
    EXPECT_EQ(alone[1].glyph, 0u) << "the test needs a character the main font lacks";

    ASSERT_TRUE(std::filesystem::exists(FontEngine::kSymbola)) << "fonts-symbola is not installed";
    ASSERT_TRUE(engine.AddFallbackFont(FontEngine::kSymbola));
    const auto shaped = engine.Shape(font, text, 40);
    ASSERT_EQ(shaped.size(), 4u);
    EXPECT_EQ(shaped[0].glyph, alone[0].glyph) << "characters the font has stay its own";
    EXPECT_EQ(shaped[3].glyph, alone[3].glyph);
    // The "a" takes byte 0 and each star three bytes, so the stars begin at 1 and 4 and the "b" at
    // 1 + 3 + 3 = 7.
    EXPECT_EQ(shaped[3].cluster, 7u) << "clusters stay byte offsets in the whole text";
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_NE(shaped[i].glyph, 0u);
        EXPECT_EQ(shaped[i].cluster, 1u + 3u * (i - 1));
        GlyphBitmap bitmap;
        // The main font's id is passed although the star comes from the fallback, so the shaped
        // glyph number has to be enough for the engine to find the right font.
        ASSERT_TRUE(engine.Rasterize(font, shaped[i].glyph, 40, bitmap));
        EXPECT_GT(std::count_if(bitmap.coverage.begin(), bitmap.coverage.end(), [](uint8_t c) { return c > 128; }), 100)
            << "the star has ink";
    }
    EXPECT_FALSE(engine.AddFallbackFont("/no/such/font.ttf"));
}

TEST_F(FontEngineTest, BadFontFilesAreRefusedWithAMessage)
{
    LogCapture log;
    EXPECT_EQ(engine.LoadFont("/nonexistent/font.ttf"), kNoFont);
    // This source file exists but holds no font data, so it reaches a different failure from the
    // missing path above. Each of the two refusals must log exactly one line.
    EXPECT_EQ(engine.LoadFont(STUDIO_TEST_DATA "/../FontEngineTest.cpp"), kNoFont); // not a font
    EXPECT_EQ(log.Lines().size(), 2u);
    // Unknown names fall back to the first font; shaping an unknown id gives nothing.
    EXPECT_EQ(engine.FindFont("No Such Font"), font);
    // Only one font has loaded in this engine, so 99 is an id it never gave out.
    EXPECT_TRUE(engine.Shape(99, "a", 20).empty());
    GlyphBitmap bitmap;
    EXPECT_FALSE(engine.Rasterize(99, 1, 20, bitmap));
}

TEST_F(FontEngineTest, LongTextWrapsToTheBoxWidth)
{
    TextStyle style;
    style.font = font;
    style.size = 20;
    GlyphAtlas atlas(512);
    const TextLayout layout =
        LayOutText("The quick brown fox jumps over the lazy dog", style, {0, 0, 120, 400}, engine, atlas);
    EXPECT_GE(layout.lineCount, 3);
    // One unit of slack on each side of the 0 to 120 box leaves room for bearings and rounding at
    // the line ends.
    for (const LaidOutGlyph& g : layout.glyphs) {
        EXPECT_GE(g.rect.x, -1);
        EXPECT_LE(g.rect.x + g.rect.width, 121);
    }
}

// Where two laid-out glyphs both put ink, letters collide: a kerned pair pulls its glyphs close,
// so kerning counted twice, or a bearing added on top of the bitmap's own offset, shows here.
// Each glyph is drawn from the atlas into its own plane at its laid-out place.
TEST_F(FontEngineTest, KernedNeighboursNeverShareInk)
{
    const char* fonts[] = {FontEngine::kDejaVuSans, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/lato/Lato-Black.ttf"};
    for (const char* path : fonts) {
        // The pointer comparison works because path is copied from this same array. It reuses the
        // fixture's font for the first entry instead of loading that file twice.
        const FontId face = path == fonts[0] ? font : engine.LoadFont(path);
        ASSERT_NE(face, kNoFont) << path;
        for (const char* text : {"To", "Yes", "Text:", "AV", "Wa", "Tokyo"}) {
            for (float size : {12.0f, 24.0f, 64.0f}) {
                SCOPED_TRACE(std::string(path) + " \"" + text + "\" at " + std::to_string(size));
                // A new atlas for each of the 3 x 6 x 3 = 54 cases, so glyphs from earlier faces
                // and sizes cannot fill it up.
                GlyphAtlas atlas(512);
                TextStyle style;
                style.font = face;
                style.size = size;
                // Without wrapping the word stays on one line, so glyphs next to each other in the
                // list are also neighbours on the page.
                style.wrap = TextWrap::Overflow;
                const TextLayout layout = LayOutText(text, style, {0, 0, 600, 100}, engine, atlas);
                // The texts are ASCII, one byte a letter, so a ligature or a dropped glyph would
                // show here before it upset the pairing below.
                ASSERT_EQ(layout.glyphs.size(), std::string_view(text).size());
                constexpr int kWidth = 640, kHeight = 120;
                const PixelImage& image = atlas.Image();
                std::vector<std::vector<uint8_t>> planes;
                for (const LaidOutGlyph& g : layout.glyphs) {
                    std::vector<uint8_t> plane(kWidth * kHeight, 0);
                    // The uv is a fraction of the atlas size: 0.125 across a 512-wide image is
                    // texel 64. Rounding absorbs the float error that truncation would turn into a
                    // neighbouring texel.
                    const int u = static_cast<int>(std::lround(g.uv.x * image.Width()));
                    const int v = static_cast<int>(std::lround(g.uv.y * image.Height()));
                    // The shift of 8 and 10 keeps ink that starts slightly left of or above the
                    // box inside the plane. It is the same for every glyph, so it cannot create or
                    // hide an overlap.
                    const int x0 = static_cast<int>(std::lround(g.rect.x)) + 8, y0 = static_cast<int>(std::lround(g.rect.y)) + 10;
                    // Coverage is read from the fourth byte of each texel, the alpha. Pixels that
                    // fall outside the plane are dropped.
                    for (int y = 0; y < static_cast<int>(g.rect.height); ++y)
                        for (int x = 0; x < static_cast<int>(g.rect.width); ++x)
                            if (x0 + x >= 0 && x0 + x < kWidth && y0 + y >= 0 && y0 + y < kHeight)
                                plane[(y0 + y) * kWidth + x0 + x] = image.Data()[((v + y) * image.Width() + u + x) * 4 + 3];
                    planes.push_back(std::move(plane));
                }
                for (size_t i = 0; i + 1 < planes.size(); ++i) {
                    int shared = 0;
                    // Antialiased edges may meet in one pixel without the letters colliding, so a
                    // pixel counts only when both glyphs cover more than about half of it.
                    for (size_t p = 0; p < planes[i].size(); ++p)
                        shared += planes[i][p] > 128 && planes[i + 1][p] > 128;
                    EXPECT_EQ(shared, 0) << "glyphs " << i << " and " << i + 1;
                }
            }
        }
    }
}

} // namespace
} // namespace studio
