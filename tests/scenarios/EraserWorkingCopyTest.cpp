// The eraser's working copy on a real GPU: a placed photo at Best is shared, not copied, until the
// eraser opens; strokes then change the copy only, and the editor history's steps keep working
// on the very picture that is shown.
#include "Scripts/EditHistory.h"
#include "Scripts/EraserTool.h"
#include "Scripts/SetUserImage.h"
#include "engine/core/Log.h"
#include "engine/gfx/Graphics.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/RawImage.h"
#include "tests/engine/ui/UiFixture.h"

#include "GpuTest.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

// A texel as the GPU holds it, drawn texel for texel into a target and read back.
Color32 GpuTexel(const Texture& texture, int x, int y)
{
    RenderTarget target(texture.Width(), texture.Height());
    Graphics::Blit(texture, &target);
    PixelImage seen(1, 1);
    RenderTarget::SetActive(&target);
    seen.ReadPixels({x, y, 1, 1}, 0, 0);
    RenderTarget::SetActive(nullptr);
    return seen.GetPixel(0, 0);
}

Color32 PatternAt(int x, int y) { return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 90, 255}; }

using EraserWorkingCopy = testing::GpuTest;

TEST_F(EraserWorkingCopy, AnUntouchedCopySharesThePhotoAndTheHistoryFollowsTheCopyWhenItGetsItsOwn)
{
    {
        test::UiFixture ui({400, 600});
        Scene& scene = ui.scene();
        auto& history = scene.CreateObject("EditHistory").AddComponent<EditHistory>();
        SceneObject& user = scene.CreateObject("UserImageContainer", ui.canvasObject);
        user.Rect().sizeDelta = {120, 90};
        auto& element = user.AddComponent<RawImage>();
        user.AddComponent<AspectRatioFitter>().aspectMode = AspectMode::WidthControlsHeight;
        SceneObject& controller = scene.CreateObject("UserImageController");
        auto& placer = controller.AddComponent<SetUserImage>();
        placer.userImage = &element;
        auto& eraser = controller.AddComponent<EraserTool>();
        eraser.imageToErase = &element;
        eraser.scaleFactor = 1;
        history.eraserTool = &eraser;
        ui.StepFrames(1);

        // Larger than its place on the screen, with its mip chain, on the GPU: at Best the working
        // copy is the photo's own size.
        auto photo = std::make_shared<PixelImage>(240, 180, PixelFormat::RGBA32, MipChain::Full, Readable::No);
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 240; ++x)
                photo->SetPixel(x, y, PatternAt(x, y));
        photo->Apply();
        placer.SetImage(photo);
        const std::shared_ptr<PixelImage> working = eraser.WorkingImage();
        ASSERT_TRUE(working);
        EXPECT_EQ(working->TexelSource(), photo.get()) << "one texture for the photo and its untouched copy";
        EXPECT_EQ(working->GpuTexture(), photo->GpuTexture());
        EXPECT_EQ(element.texture, working);
        EXPECT_EQ(history.UndoName(), "Place photo");
        EXPECT_EQ(working->GetPixel(200, 20), PatternAt(200, 20)) << "read through the photo's texels";
        ui.StepFrames(1);

        eraser.Activate();
        EXPECT_EQ(working->TexelSource(), nullptr) << "opening the eraser gives the copy its own texels";
        EXPECT_NE(working->GpuTexture(), photo->GpuTexture());
        eraser.SaveCurrentState();
        eraser.EraseAt(120, 90, 21);
        eraser.Deactivate();
        ui.StepFrames(1);
        EXPECT_EQ(working->GetPixel(120, 90).a, 0);
        EXPECT_EQ(GpuTexel(*working, 120, 90).a, 0);
        EXPECT_EQ(GpuTexel(*photo, 120, 90), PatternAt(120, 90)) << "the photo stays as it was placed";
        EXPECT_EQ(GpuTexel(*working, 200, 20), PatternAt(200, 20)) << "the copy's own texels are the photo's";

        // Undone back to the empty editor and redone: the stroke is on the shown picture again.
        ASSERT_EQ(history.UndoName(), "Erase");
        history.Undo();
        EXPECT_EQ(GpuTexel(*working, 120, 90), PatternAt(120, 90));
        history.Undo();
        EXPECT_NE(element.texture, working);
        history.Redo();
        history.Redo();
        EXPECT_EQ(element.texture, working);
        EXPECT_EQ(eraser.WorkingImage(), working);
        EXPECT_EQ(GpuTexel(*working, 120, 90).a, 0);

        // Restore brings the photo's texels back from the photo itself.
        eraser.RestorePlaced();
        EXPECT_EQ(working->GetPixel(120, 90), PatternAt(120, 90));
        EXPECT_EQ(GpuTexel(*working, 120, 90), PatternAt(120, 90));
    }
    RenderTarget::ClearTemporaryPool();
}

} // namespace
} // namespace studio
