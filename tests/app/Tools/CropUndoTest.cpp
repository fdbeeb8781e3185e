// Undoing a crop of the user photo: the step keeps only the tiles erasing changed (nothing for a
// photo never erased), not the old working copy, and every undo and redo gives back exactly the
// texels that were there.
#include "Scene/CropPanel.h"
#include "Scripts/EditHistory.h"
#include "Scripts/EraserTool.h"
#include "Scripts/ImageCrop/ImageCropper.h"
#include "Scripts/SetUserImage.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace studio {
namespace {

using test::UiFixture;

std::shared_ptr<PixelImage> Photo(int w, int h)
{
    auto image = std::make_shared<PixelImage>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->SetPixel(x, y, Color32{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y), 255});
    return image;
}

std::vector<uint8_t> TexelsOf(const PixelImage& image) { return {image.Data(), image.Data() + image.ByteSize()}; }

struct CropEditor {
    UiFixture ui{{1000, 1000}};
    EditHistory* history = nullptr;
    RawImage* photo = nullptr;
    EraserTool* eraser = nullptr;
    SetUserImage* placer = nullptr;
    ImageCropper* cropper = nullptr;
    CropPanel* panel = nullptr;

    CropEditor()
    {
        Scene& scene = ui.scene();
        history = &scene.CreateObject("EditHistory").AddComponent<EditHistory>();
        SceneObject& user = ui.CreateElement("UserImageContainer", {256, 192}, {0, 0});
        photo = &user.AddComponent<RawImage>();
        user.AddComponent<AspectRatioFitter>().aspectMode = AspectMode::WidthControlsHeight;
        SceneObject& controller = scene.CreateObject("UserImageController");
        placer = &controller.AddComponent<SetUserImage>();
        placer->userImage = photo;
        eraser = &controller.AddComponent<EraserTool>();
        eraser->imageToErase = photo;
        // Screen-sized copies would be 64 x 48: at Best the copy keeps the photo's own texels.
        eraser->scaleFactor = 4;
        history->eraserTool = eraser;
        // The sheet: a preview of the photo and a box over its middle quarter.
        SceneObject& sheet = scene.CreateObject("CropSheet");
        auto& preview = ui.CreateElement("CropPreview", {400, 300}, {0, 0}).AddComponent<RawImage>();
        auto& result = ui.CreateElement("CropResult", {10, 10}, {0, -400}).AddComponent<RawImage>();
        SceneObject& box = ui.CreateElement("CropBox", {200, 150}, {0, 0});
        cropper = &scene.CreateObject("Cropper").AddComponent<ImageCropper>();
        cropper->previewImage = &preview;
        cropper->rawImage = &result;
        cropper->cropArea = &box.Rect();
        panel = &sheet.AddComponent<CropPanel>();
        panel->panel = &sheet;
        panel->eraserTool = eraser;
        panel->userImage = photo;
        panel->preview = &preview;
        panel->cropper = cropper;
        ui.StepFrames(1);
    }
};

TEST(CropPanel, UndoingACropKeepsOnlyWhatErasingChangedAndGivesEveryTexelBack)
{
    struct Case {
        const char* name;
        int stamps;
    };
    for (const Case c : {Case{"never erased", 0}, Case{"erased", 3}}) {
        SCOPED_TRACE(c.name);
        CropEditor e;
        e.placer->SetImage(Photo(256, 192));
        e.eraser->Activate();
        for (int i = 0; i < c.stamps; ++i)
            e.eraser->EraseAt(40 + 60 * i, 60, 21);
        e.eraser->Deactivate();
        const std::shared_ptr<PixelImage> old = e.eraser->WorkingImage();
        ASSERT_TRUE(old);
        const std::vector<uint8_t> beforeCrop = TexelsOf(*old);
        const size_t heldBefore = e.history->Bytes();
        const size_t oldBytes = old->ByteSize();

        e.panel->Open();
        e.panel->Apply();
        ASSERT_EQ(e.history->UndoName(), "Crop");
        const std::shared_ptr<PixelImage> cut = e.eraser->WorkingImage();
        ASSERT_TRUE(cut && cut != old);
        EXPECT_EQ(cut->Width(), 128);
        EXPECT_EQ(cut->Height(), 96);
        const std::vector<uint8_t> afterCrop = TexelsOf(*cut);
        // The old copy is 192 KiB; the step holds the tiles the stamps touched at most.
        const size_t held = e.history->Bytes() - heldBefore;
        EXPECT_LT(held, oldBytes / 4) << held << " bytes kept for the crop";
        if (c.stamps == 0) {
            EXPECT_LT(held, size_t{1024}) << "nothing to keep for a photo never erased";
        }
        EXPECT_FALSE(e.cropper->PreviewTexture()) << "the sheet's copy goes with the sheet";

        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            e.history->Undo();
            ASSERT_EQ(e.eraser->WorkingImage(), old) << "the very picture the strokes before were made on";
            EXPECT_EQ(e.photo->texture, old);
            EXPECT_TRUE(TexelsOf(*old) == beforeCrop) << "undo gives the erased copy back texel for texel";
            if (c.stamps > 0) {
                // The strokes before the crop still walk back and forth on it.
                e.history->Undo();
                EXPECT_FALSE(TexelsOf(*old) == beforeCrop);
                e.history->Redo();
                EXPECT_TRUE(TexelsOf(*old) == beforeCrop);
            }
            e.history->Redo();
            EXPECT_EQ(e.eraser->WorkingImage(), cut);
            EXPECT_TRUE(TexelsOf(*cut) == afterCrop) << "redo gives the crop back";
        }
    }
}

} // namespace
} // namespace studio
