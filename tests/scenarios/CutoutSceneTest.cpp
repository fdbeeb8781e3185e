// The eraser's cut-out tools on the app scene: two fingers zoom the view and erase nothing, Fit
// and closing the eraser bring the whole composition back; Restore paints the photo back texel
// for texel under a hard disc; a soft edge leaves a band of partial alpha where a hard one cuts.
#include "ScenarioFixture.h"

#include <cmath>
#include <cstdlib>

namespace studio {
namespace {

using testing::Play;

int Difference(Color32 a, Color32 b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Pixels of a box (screen pixels, y up) that differ between two captures.
int Differing(const PixelImage& a, const PixelImage& b, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += Difference(a.GetPixel(x, y), b.GetPixel(x, y)) > 0 ? 1 : 0;
    return n;
}

// Across a horizontal stroke at height y, how many rows are partly changed: between 15 % and 85 %
// of the change at the stroke's centre, averaged over a few columns.
int PartialRows(const PixelImage& before, const PixelImage& after, int y)
{
    int partial = 0;
    for (int x = 500; x < 600; x += 20) {
        const int full = Difference(before.GetPixel(x, y), after.GetPixel(x, y));
        if (full < 60)
            continue;
        for (int dy = -38; dy <= 38; ++dy) {
            const int d = Difference(before.GetPixel(x, y + dy), after.GetPixel(x, y + dy));
            partial += d > full * 0.15f && d < full * 0.85f ? 1 : 0;
        }
    }
    return partial;
}

TEST(CutoutScenario, TwoFingersZoomTheViewAndEraseNothing)
{
    auto played = Play("cutout-zoom.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto view = played.Probes("Composition");
    ASSERT_EQ(view.size(), 4u);
    EXPECT_FLOAT_EQ(view[0]["localScale"][0].get<float>(), 1.0f);
    // A pinch from 200 to 600 pixels apart: three times closer.
    EXPECT_NEAR(view[1]["localScale"][0].get<float>(), 3.0f, 0.15f);
    EXPECT_FLOAT_EQ(view[2]["localScale"][0].get<float>(), 1.0f) << "Fit";
    EXPECT_EQ(view[2]["screenRect"], view[0]["screenRect"]);
    EXPECT_FLOAT_EQ(view[3]["localScale"][0].get<float>(), 1.0f) << "closing the eraser";
    EXPECT_EQ(view[3]["screenRect"], view[0]["screenRect"]);

    // Nothing was erased by the two-finger gestures: once closed, the editor shows what it showed.
    auto before = played.Capture("before");
    auto after = played.Capture("after");
    ASSERT_TRUE(before && after);
    // Below the magnifier's corner, which is not the view's to clear.
    EXPECT_EQ(Differing(*before, *after, 0, 0, before->Width(), before->Height() - 320), 0);
}

TEST(CutoutScenario, RestoreBringsTheOriginalBackAndASoftEdgeFades)
{
    // The scenario sets a plain grey backdrop and a clear frame from the gallery, so the edges it
    // measures are the brush's, not the catalogue art's.
    auto played = Play("cutout-brush.json");
    ASSERT_EQ(played.exitCode, 0);
    auto before = played.Capture("before");
    auto erased = played.Capture("erased");
    auto restored = played.Capture("restored");
    auto strokes = played.Capture("soft-and-hard");
    ASSERT_TRUE(before && erased && restored && strokes);

    // The stroke took the photo out, and a wider hard Restore along it put back every pixel.
    EXPECT_GT(Differing(*before, *erased, 300, 1280, 800, 1320), 15000);
    EXPECT_EQ(Differing(*before, *restored, 0, 0, before->Width(), before->Height() - 320), 0);

    // The soft stroke (hardness 50) fades over many rows; the hard one cuts in a row or two.
    const int soft = PartialRows(*restored, *strokes, 1220);
    const int hard = PartialRows(*restored, *strokes, 1140);
    // A hard cut still shows a pixel or two of blend where the picture is sampled on the screen.
    EXPECT_GE(soft, 2 * hard) << "soft " << soft << ", hard " << hard;
    EXPECT_GE(soft, 5 * 2 * 10) << "at least 10 partial rows on each side, in each of 5 columns";
}

} // namespace
} // namespace studio
