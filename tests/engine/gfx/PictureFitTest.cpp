// Fitting outside pictures to the device: the texture side and the pixel budget, aspect kept.
#include "engine/gfx/PictureFit.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

TEST(PictureFit, SizesShrinkToTheSideAndTheBudgetKeepingTheirShape)
{
    struct Case {
        int w, h, side;
        uint64_t pixels;
        PictureSize expected;
    } cases[] = {
        {17000, 900, 16384, 0, {16384, 867}},             // a panorama past the texture side
        {900, 17000, 4096, 0, {217, 4096}},               // standing up, on a small GPU
        {8000, 6000, 16384, 16000000, {4618, 3464}},      // 48 MP past the budget
        {4000, 3000, 16384, 16000000, {4000, 3000}},      // a 12 MP photo fits as it is
        {1, 20000, 4096, 0, {1, 4096}},                   // never narrower than a pixel
        {30000, 30000, 16384, 16000000, {4000, 4000}},    // both at once: the tighter wins
        {500, 400, 0, 0, {500, 400}},                     // no limits, no change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " side " << c.side << " pixels " << c.pixels);
        const PictureSize got = FitPictureSize(c.w, c.h, {c.side, c.pixels});
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
        if (c.pixels) {
            EXPECT_LE(uint64_t(got.width) * got.height, c.pixels);
        }
    }
}

TEST(PictureFit, TheCallersSideAndTheDevicesCombine)
{
    const PictureLimits device {4096, 0};
    EXPECT_EQ(device.Side(-1), 4096);
    EXPECT_EQ(device.Side(1024), 1024);
    EXPECT_EQ(device.Side(8192), 4096);
    EXPECT_EQ(PictureLimits {}.Side(-1), -1);
}

TEST(PictureFit, ShrinkingAveragesAndKeepsTransparentColourOut)
{
    // 4 x 2 RGBA: left half opaque red but for one transparent green texel, right half blue.
    const std::vector<uint8_t> rgba = {
        255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255,
        255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255,
    };
    EXPECT_EQ(ShrinkPixels(rgba.data(), {4, 2}, {2, 1}, PixelFormat::RGBA32),
        (std::vector<uint8_t> {255, 0, 0, 191, 0, 0, 255, 255}));
    // RGB: a plain average, rows kept in their order.
    const std::vector<uint8_t> rgb = {10, 20, 30, 30, 40, 50, 200, 200, 200, 100, 100, 100};
    EXPECT_EQ(ShrinkPixels(rgb.data(), {2, 2}, {1, 2}, PixelFormat::RGB24),
        (std::vector<uint8_t> {20, 30, 40, 150, 150, 150}));
}

} // namespace
} // namespace studio
