#include "Scene/AppPictures.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

TEST(AppPictures, ControlShapesOfOneSizeShareTheirPixelsButNotTheirPicture)
{
    auto a = PaintRoundedRect(40, 20, 6);
    auto b = PaintRoundedRect(40, 20, 6);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b); // a caller may move its own picture's pivot
    EXPECT_EQ(a->image, b->image);
    b->pivot = {0, 0};
    EXPECT_FLOAT_EQ(a->pivot.x, 0.5f);
    EXPECT_NE(PaintRoundedRect(40, 20, 8)->image, a->image);
    EXPECT_NE(PaintRoundedRect(40, 21, 6)->image, a->image);
    EXPECT_NE(PaintDisc(40)->image, PaintDisc(40, 4)->image);

    // The shape itself: opaque white inside, clear beyond the rounded corner.
    EXPECT_EQ(a->image->GetPixel(20, 10), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(a->image->GetPixel(0, 0).a, 0);
    auto ring = PaintDisc(40, 4);
    EXPECT_EQ(ring->image->GetPixel(20, 20).a, 0); // a ring is hollow
    EXPECT_GT(ring->image->GetPixel(20, 2).a, 200);
    EXPECT_EQ(PaintDisc(40)->image->GetPixel(20, 20).a, 255);
}

TEST(AppPictures, ShapePixelsGoWithTheirLastPicture)
{
    std::weak_ptr<PixelImage> pixels = PaintRoundedRect(33, 17, 5)->image;
    EXPECT_TRUE(pixels.expired());
    auto again = PaintRoundedRect(33, 17, 5);
    EXPECT_EQ(again->image->GetPixel(16, 8).a, 255); // painted anew
}

} // namespace
} // namespace studio
