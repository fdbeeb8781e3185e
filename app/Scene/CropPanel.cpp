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
#include "engine/gfx/Graphics.h"
#include "engine/gfx/GraphicsDevice.h"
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

// The source drawn at out's size as the eraser draws its working copies, read back into its CPU pixels
// (straight alpha); without a GPU, the texels at the centres. The same inputs always give the
// same texels, which is what lets a crop step rebuild what it let go.
bool DrawInto(const Texture& source, PixelImage& out)
{
    const int w = out.Width(), h = out.Height();
    if (GraphicsDevice::Current()) {
        RenderTarget target(w, h, PixelFormat::RGBA32, DepthBuffer::None);
        Graphics::Blit(source, &target);
        RenderTarget* previous = RenderTarget::Active();
        RenderTarget::SetActive(&target);
        out.ReadPixels({0, 0, w, h}, 0, 0);
        RenderTarget::SetActive(previous);
        return true;
    }
    const auto* pixels = dynamic_cast<const PixelImage*>(&source);
    if (!pixels || pixels->Width() <= 0 || pixels->Height() <= 0)
        return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.SetPixel(x, y, pixels->GetPixel(static_cast<int>(int64_t(x) * pixels->Width() / w),
                                               static_cast<int>(int64_t(y) * pixels->Height() / h)));
    return true;
}

std::unique_ptr<PixelImage> DrawnAt(const Texture& source, int w, int h)
{
    auto out = std::make_unique<PixelImage>(w, h, PixelFormat::RGBA32, MipChain::None, Readable::Yes);
    return DrawInto(source, *out) ? std::move(out) : nullptr;
}

// A crop as an undoable step that does not keep the old working copy whole while the crop is
// done. The old copy is the placed photo drawn at the copy's size plus what erasing changed:
// the step keeps only the 16 x 16 tiles where the two differ (none for a photo never erased)
// and lets the copy's pixels go, on the CPU and the GPU. The picture object itself stays, empty,
// because the erase steps before the crop swap tiles on that very object; undoing the crop
// draws the photo again, puts the tiles back and so makes it exactly what it was.
class CropStep final : public EditStep {
public:
    CropStep(SetUserImage& placer, UserPhotoState before, UserPhotoState after, std::shared_ptr<PixelImage> old,
        std::shared_ptr<const Texture> from, TileDelta tiles)
        : EditStep("Crop"), owner(&placer), was(std::move(before)), now(std::move(after)), parked(std::move(old)),
          source(std::move(from)), delta(std::move(tiles)), width(parked->Width()), height(parked->Height())
    {
        Park();
    }
    void Undo() override
    {
        Unpark();
        if (SetUserImage* placer = owner.Get())
            placer->ApplyState(was);
    }
    void Redo() override
    {
        if (SetUserImage* placer = owner.Get())
            placer->ApplyState(now);
        Park();
    }
    size_t Bytes() const override { return sizeof(*this) + delta.Bytes(); }

private:
    void Park()
    {
        // Every redo comes back to the state the crop was made in, so the copy holds the same
        // texels as when the tiles were first taken.
        if (!tilesHoldCopy) {
            delta.Swap(*parked);
            tilesHoldCopy = true;
        }
        parked->Reinitialize(0, 0, PixelFormat::RGBA32);
        if (GraphicsDevice* device = GraphicsDevice::Current())
            device->Release(*parked);
    }
    void Unpark()
    {
        parked->Reinitialize(width, height, PixelFormat::RGBA32);
        DrawInto(*source, *parked);
        delta.Swap(*parked);
        tilesHoldCopy = false;
        parked->Apply();
    }

    Ref<SetUserImage> owner;
    UserPhotoState was, now;
    std::shared_ptr<PixelImage> parked;
    std::shared_ptr<const Texture> source;
    TileDelta delta;
    int width, height;
    // Whether the tiles hold the working copy's texels (so far parked) or the drawn photo's (the
    // copy is back, and they are what a later park swaps out again).
    bool tilesHoldCopy = true;
};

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
    // A copy never erased is still only on the GPU: it is drawn into the sheet's picture there,
    // so it gets no CPU pixels of its own (and stays known as the photo, texel for texel).
    std::shared_ptr<PixelImage> copy;
    if (!working->HasCpuPixels() && GraphicsDevice::Current())
        copy = DrawnAt(*working, working->Width(), working->Height());
    if (!copy) {
        copy = std::make_shared<PixelImage>(working->Width(), working->Height(), PixelFormat::RGBA32, MipChain::None,
                                            Readable::Yes);
        std::memcpy(copy->Data(), working->Data(), copy->ByteSize());
    }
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
    // The sheet's picture is a whole copy of the photo: it goes with the sheet.
    if (ImageCropper* crop = cropper.Get())
        crop->SetImage(nullptr);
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
    const std::shared_ptr<const Texture> untouchedFrom = eraser ? eraser->UneditedCopyOf() : nullptr;
    photo->texture = std::move(cut);
    SetUserImage::UpdateAspectRatioFitter(*photo);
    if (eraser)
        eraser->InitializeTexture();
    crop->rawImage->texture.reset();
    crop->SetImage(nullptr);
    if (placer)
        RecordCrop(*placer, before, untouchedFrom);
    if (SceneObject* sheet = panel.Get())
        sheet->SetActive(false);
}

void CropPanel::RecordCrop(SetUserImage& placer, const UserPhotoState& before, const std::shared_ptr<const Texture>& untouchedFrom)
{
    EditHistory* history = EditHistory::Current();
    if (!history || !history->IsRecording())
        return;
    const std::shared_ptr<PixelImage>& old = before.workingCopy;
    const std::shared_ptr<const Texture> photo = before.placed;
    const UserPhotoState after = placer.CaptureState();
    // The old working copy is kept whole where it cannot be rebuilt from the placed photo: no
    // placed photo, the copy is the photo itself (it stays anyway), or still shown.
    const bool rebuildable = old && photo && old != photo && old->Format() == PixelFormat::RGBA32 &&
                             old->Width() > 0 && old->Height() > 0 && after.workingCopy != old && after.shown != old;
    if (rebuildable) {
        TileDelta tiles(old->Width(), old->Height());
        bool worth = untouchedFrom == photo; // drawn from it and never changed: no tiles at all
        if (!worth) {
            if (std::unique_ptr<PixelImage> base = DrawnAt(*photo, old->Width(), old->Height())) {
                tiles = TileDelta::Between(*old, *base);
                tiles.Compact();
                // Past half the copy, the tiles save too little to be worth the rebuild.
                worth = tiles.Bytes() <= old->ByteSize() / 2;
            }
        }
        if (worth) {
            history->Record(std::make_unique<CropStep>(placer, before, after, old, photo, std::move(tiles)));
            return;
        }
    }
    placer.RecordChange("Crop", before);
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
