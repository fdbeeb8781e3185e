#include "Scene/AppPictures.h"
#include "Scene/PicturePainter.h"

#include <gtest/gtest.h>

#include <functional>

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

// Convex shapes measure only the soft ends of each row's run: the pixels are Shape's, to the bit,
// over a painted backdrop, at a grid scale that is not the pixels', and cut by the picture's edge.
TEST(AppPictures, ConvexShapesPaintTheSamePixelsAsMeasuringEveryOne)
{
    using Distance = std::function<float(float, float)>;
    const struct {
        const char* what;
        float x0, y0, x1, y1;
        Distance distance;
    } shapes[] = {
        {"a pill whose radius is half its height", 2, 5, 58, 35,
            [](float x, float y) { return PicturePainter::RoundBox(x, y, 30, 20, 28, 15, 15); }},
        {"a box with small corners", 3, 3, 50, 30,
            [](float x, float y) { return PicturePainter::RoundBox(x, y, 26.5f, 16.5f, 23.5f, 13.5f, 2); }},
        {"a circle wider than the picture", -20, -10, 80, 90, [](float x, float y) { return std::hypot(x - 30, y - 40) - 50; }},
        {"a thin slanted ellipse", 5, 12, 55, 28,
            [](float x, float y) { return PicturePainter::EllipseDistance(x, y, 30, 20, 25, 8); }},
        {"a stroke thinner than a pixel", 0, 0, 60, 40,
            [](float x, float y) {
                const float t = std::clamp((x * 50 + y * 30) / (50.0f * 50 + 30 * 30), 0.0f, 1.0f);
                return std::hypot(x - 50 * t, y - 30 * t) - 0.3f;
            }},
    };
    for (const auto& shape : shapes)
        for (const float grid : {0.0f, 47.0f}) {
            PicturePainter measured(60, 40, grid), convex(60, 40, grid);
            const auto backdrop = [](float, float y) { return Rgba{0.2f, 0.4f, 0.6f, y / 40}; };
            measured.Fill(backdrop);
            convex.Fill(backdrop);
            const Rgba colour{0.9f, 0.3f, 0.1f, 0.7f};
            measured.Shape(shape.x0, shape.y0, shape.x1, shape.y1, colour, shape.distance);
            convex.ConvexShape(shape.x0, shape.y0, shape.x1, shape.y1, colour, shape.distance);
            const auto a = measured.ToPicture(), b = convex.ToPicture();
            ASSERT_EQ(a->image->ByteSize(), b->image->ByteSize());
            EXPECT_TRUE(std::equal(a->image->Data(), a->image->Data() + a->image->ByteSize(), b->image->Data()))
                << shape.what << (grid > 0 ? ", on a coarser grid" : "");
        }
}

// The start screen's backdrop says it is opaque, so the editor under it is not drawn: it must be.
TEST(AppPictures, TheMenuBackdropIsOpaque)
{
    const auto backdrop = PaintMenuBackdropPicture();
    ASSERT_TRUE(backdrop && backdrop->image);
    EXPECT_TRUE(backdrop->opaque);
    for (int y = 0; y < backdrop->image->Height(); ++y)
        for (int x = 0; x < backdrop->image->Width(); ++x)
            ASSERT_EQ(backdrop->image->GetPixel(x, y).a, 255) << x << ", " << y;
}

} // namespace
} // namespace studio
