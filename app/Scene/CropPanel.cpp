#include "Scene/CropPanel.h"

#include "Scripts/EraserTool.h"
#include "Scripts/Eraser/EraserShader.h"
#include "Scripts/Eraser/EraserTool2.h"
#include "Scripts/ImageCrop/CropSelection.h"
#include "Scripts/ImageCrop/ImageCropper.h"
#include "Scripts/ImageFlip/ImageFlipperWithPixels.h"
#include "Scripts/SetUserImage.h"
#include "Scripts/ToolsPanel.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/gfx/RenderTarget.h"
#include "engine/services/Services.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextLabel.h"

#include <cstring>

namespace studio {

namespace {

constexpr const char* kSoftEraseOff = "Soft erase";
constexpr const char* kSoftEraseOn = "Erasing";

} // namespace

void CropPanel::Awake()
{
    RegisterMethod("Open", [this](const std::string&) { Open(); });
    RegisterMethod("Cancel", [this](const std::string&) { Cancel(); });
    RegisterMethod("Apply", [this](const std::string&) { Apply(); });
    RegisterMethod("MirrorHorizontal", [this](const std::string&) { MirrorHorizontal(); });
    RegisterMethod("MirrorVertical", [this](const std::string&) { MirrorVertical(); });
    RegisterMethod("ToggleSoftErase", [this](const std::string&) { ToggleSoftErase(); });
}

void CropPanel::Open()
{
    EraserTool* eraser = eraserTool.Get();
    const std::shared_ptr<PixelImage> working = eraser ? eraser->WorkingImage() : nullptr;
    if (!working || working->Width() <= 0 || working->Height() <= 0) {
        Services::Dialogs().ShowToastMessage("You have not selected any image yet", false);
        return;
    }
    // The crop works on the photo as it looks now; erasing pauses while the sheet is open.
    if (ToolsPanel* tools = ToolsPanel::Instance.Get())
        tools->CloseEraser();
    auto copy = std::make_shared<PixelImage>(working->Width(), working->Height(), PixelFormat::RGBA32, MipChain::None,
                                             Readable::Yes);
    std::memcpy(copy->Data(), working->Data(), copy->ByteSize());
    copy->Apply();
    if (SceneObject* sheet = panel.Get())
        sheet->SetActive(true);
    Show(std::move(copy), true);
}

void CropPanel::Show(std::shared_ptr<PixelImage> picture, bool resetBox)
{
    ImageCropper* crop = cropper.Get();
    RawImage* view = preview.Get();
    if (!crop || !view || !picture)
        return;
    const float ratio = static_cast<float>(picture->Width()) / static_cast<float>(picture->Height());
    crop->SetImage(std::move(picture));
    SceneObject* frame = view->Object().Parent();
    if (auto* fitter = frame ? frame->GetComponent<AspectRatioFitter>() : nullptr) {
        fitter->aspectRatio = ratio;
        fitter->Apply();
    }
    CropSelection* select = selection.Get();
    UiRect* box = select ? select->cropSelectionBox.Get() : nullptr;
    if (resetBox && box && frame) {
        const Vector2 size = frame->Rect().Size();
        box->anchoredPosition = {0, 0};
        box->SetSizeWithCurrentAnchors(Axis::Horizontal, size.x * 0.8f);
        box->SetSizeWithCurrentAnchors(Axis::Vertical, size.y * 0.8f);
    }
}

void CropPanel::Cancel()
{
    EndSoftErase(false);
    if (SceneObject* sheet = panel.Get())
        sheet->SetActive(false);
}

void CropPanel::Apply()
{
    EndSoftErase(true);
    ImageCropper* crop = cropper.Get();
    RawImage* photo = userImage.Get();
    if (!crop || !photo || !crop->rawImage.Get())
        return;
    crop->CropImage();
    std::shared_ptr<Texture> cut = crop->rawImage->texture;
    if (!cut) {
        Log::Warning("The crop made no picture; the photo stays as it was.");
        return;
    }
    // In place of the photo where it stands: position, scale, turn and flips are kept.
    EraserTool* eraser = eraserTool.Get();
    SetUserImage* placer = eraser ? eraser->GetComponent<SetUserImage>() : nullptr;
    const UserPhotoState before = placer ? placer->CaptureState() : UserPhotoState{};
    photo->texture = std::move(cut);
    SetUserImage::UpdateAspectRatioFitter(*photo);
    if (eraser)
        eraser->InitializeTexture();
    if (placer)
        placer->RecordChange("Crop", before);
    crop->rawImage->texture.reset();
    if (SceneObject* sheet = panel.Get())
        sheet->SetActive(false);
}

void CropPanel::MirrorHorizontal()
{
    EndSoftErase(true);
    if (ImageFlipperWithPixels* flip = flipper.Get())
        flip->FlipTextureHorizontally();
    if (RawImage* view = preview.Get())
        Show(std::dynamic_pointer_cast<PixelImage>(view->texture), false);
}

void CropPanel::MirrorVertical()
{
    EndSoftErase(true);
    if (ImageFlipperWithPixels* flip = flipper.Get())
        flip->FlipTextureVertically();
    if (RawImage* view = preview.Get())
        Show(std::dynamic_pointer_cast<PixelImage>(view->texture), false);
}

void CropPanel::ToggleSoftErase()
{
    if (IsSoftErasing()) {
        EndSoftErase(true);
        return;
    }
    SceneObject* holder = softEraserHolder.Get();
    RawImage* view = preview.Get();
    if (!holder || !view || !view->texture)
        return;
    // While rubbing out, fingers belong to the brush, not to the crop box.
    if (CropSelection* select = selection.Get()) {
        select->SetEnabled(false);
        if (UiRect* box = select->cropSelectionBox.Get())
            box->Object().SetActive(false);
    }
    // A new eraser each time: it takes the preview's picture on its first frame.
    auto& eraser = holder->AddComponent<EraserTool2>();
    eraser.rawImage = view;
    eraser.eraserShader = MakeEraserShader();
    eraser.brushSize = 0.06f;
    softEraser = &eraser;
    if (TextLabel* caption = softEraseCaption.Get())
        caption->text = kSoftEraseOn;
}

void CropPanel::EndSoftErase(bool keep)
{
    EraserTool2* eraser = softEraser.Get();
    if (!eraser)
        return;
    RawImage* view = preview.Get();
    const std::shared_ptr<RenderTarget>& target = eraser->WorkingTarget();
    if (view) {
        view->material.reset();
        if (keep && target && target->Width() > 0 && target->Height() > 0) {
            auto erased = std::make_shared<PixelImage>(target->Width(), target->Height(), PixelFormat::RGBA32,
                                                       MipChain::None, Readable::Yes);
            RenderTarget* previous = RenderTarget::Active();
            RenderTarget::SetActive(target.get());
            erased->ReadPixels({0, 0, target->Width(), target->Height()}, 0, 0);
            RenderTarget::SetActive(previous);
            erased->Apply();
            Show(std::move(erased), false);
        } else if (ImageCropper* crop = cropper.Get()) {
            view->texture = crop->PreviewTexture();
        }
    }
    GetScene().Destroy(eraser);
    softEraser.Reset();
    if (CropSelection* select = selection.Get()) {
        select->SetEnabled(true);
        if (UiRect* box = select->cropSelectionBox.Get())
            box->Object().SetActive(true);
    }
    if (TextLabel* caption = softEraseCaption.Get())
        caption->text = kSoftEraseOff;
}

} // namespace studio
