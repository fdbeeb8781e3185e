// Without a graphics device everything keeps its CPU side and no GPU call is made.
#include "engine/gfx/Graphics.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Renderer.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

TEST(CpuFallback, PicturesTargetsAndDrawingWorkWithoutDevice)
{
    // An assert, not an expectation: with a device present, the checks below would say nothing
    // about the fallback.
    ASSERT_EQ(GraphicsDevice::Current(), nullptr);
    PixelImage image(3, 2);
    image.SetPixel(1, 1, {1, 2, 3, 4});
    image.Apply();
    image.ApplyRegion({0, 0, 1, 1});
    // With no screen to read from, this must leave the pixels as they are; the check that follows
    // still finds the one set earlier.
    image.ReadPixels({0, 0, 3, 2}, 0, 0);
    EXPECT_EQ(image.GetPixel(1, 1), (Color32{1, 2, 3, 4}));
    EXPECT_EQ(image.GpuTexture(), 0u);

    RenderTarget target(4, 4);
    EXPECT_EQ(target.GpuTexture(), 0u);
    Graphics::Blit(image, &target);
    Graphics::Blit(target, &target);

    // The capture has the requested size and is filled with opaque black.
    auto shot = Graphics::CaptureScreen({0, 0, 5, 6});
    EXPECT_EQ(shot->Width(), 5);
    EXPECT_EQ(shot->Height(), 6);
    EXPECT_EQ(shot->GetPixel(2, 2), (Color32{0, 0, 0, 255}));

    Renderer renderer;
    renderer.Begin(nullptr, Color::Black());
    renderer.Add({});
    // Quads are collected even without a device, and Flush must still empty the list, or it would
    // grow with each frame.
    EXPECT_EQ(renderer.Quads().size(), 1u);
    renderer.Flush();
    EXPECT_TRUE(renderer.Quads().empty());
}

TEST(CpuFallback, RectIntIntersect)
{
    struct Case {
        // Rectangles are x, y, width, height. In the second case x overlaps from 0 to 3 and y from
        // 2 to 5, giving {0, 2, 3, 3}.
        RectInt a, b, expected;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {-5, 2, 8, 3}, {0, 2, 3, 3}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 0}}, // touching edges share nothing
        {{0, 0, 10, 10}, {2, 2, 3, 3}, {2, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        const RectInt r = RectInt::Intersect(c.a, c.b);
        EXPECT_EQ(r.IsEmpty(), c.expected.IsEmpty());
        // For an empty result only the emptiness counts, not where the rectangle lies.
        if (!c.expected.IsEmpty()) {
            EXPECT_EQ(r, c.expected);
        }
    }
}

TEST(CpuFallback, TemporaryTargetsAreReusedBySize)
{
    auto first = RenderTarget::GetTemporary(8, 8);
    // Kept only to compare addresses; ownership moves to the pool on release.
    RenderTarget* raw = first.get();
    RenderTarget::ReleaseTemporary(std::move(first));
    auto other = RenderTarget::GetTemporary(4, 8);
    EXPECT_NE(other.get(), raw);
    auto again = RenderTarget::GetTemporary(8, 8);
    EXPECT_EQ(again.get(), raw);
    // The pool outlives this test, so it is emptied here.
    RenderTarget::ClearTemporaryPool();
}

} // namespace
} // namespace studio
