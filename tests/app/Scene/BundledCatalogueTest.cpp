#include "Scene/BundledCatalogue.h"
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

size_t Opaque(const PixelImage& image)
{
    size_t n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            n += image.GetPixel(x, y).a > 0;
    return n;
}

// Start-up does not wait for the catalogue: its pictures come at their size, empty, and are
// painted after the first frame; later copies come painted at once.
TEST(BundledCatalogue, PicturesArePaintedAfterTheFirstFrameAndOncePerProcess)
{
    PaintPendingCataloguePictures(); // whatever earlier tests left waiting
    Engine engine;
    engine.GetScene().CreateObject("Painter").AddComponent<CataloguePainting>();
    const auto stickers = BundledStickers();
    const PixelImage& first = *stickers->ImageGroups[0].Images[0]->image;
    ASSERT_GT(first.Width(), 0);
    // Another test run in the same process may have painted them (CTest runs each on its own).
    const bool alreadyPainted = Opaque(first) > 0;

    engine.Frame(1.0f / 60);
    if (!alreadyPainted) {
        EXPECT_EQ(Opaque(first), 0u) << "nothing painted in the first frame";
    }
    engine.Frame(1.0f / 60);
    for (const ImageGroup& group : stickers->ImageGroups)
        for (const auto& picture : group.Images) {
            EXPECT_GT(Opaque(*picture->image), 0u) << group.GroupName;
            EXPECT_EQ(picture->region.width, static_cast<float>(picture->image->Width()));
        }
    EXPECT_EQ(PaintPendingCataloguePictures(), 0);

    const auto again = BundledStickers();
    EXPECT_GT(Opaque(*again->ImageGroups[0].Images[0]->image), 0u) << "painted once per process";
    EXPECT_NE(again->ImageGroups[0].Images[0]->image, stickers->ImageGroups[0].Images[0]->image)
        << "each call owns its own pictures";
    EXPECT_EQ(PaintPendingCataloguePictures(), 0);
}

} // namespace
} // namespace studio
