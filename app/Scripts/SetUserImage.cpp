#include "Scripts/SetUserImage.h"

#include "Scripts/EraserTool.h"
#include "Scripts/PhotoImportFromGallery.h"
#include "Scripts/TouchImageController.h"
#include "engine/core/Log.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/RawImage.h"

namespace studio {

void SetUserImage::Awake()
{
    RegisterMethod("Select", [this](const std::string&) { Select(); });
}

void SetUserImage::Select()
{
    PhotoImportFromGallery* importer = photoImportFromGallery.Get();
    if (!importer) {
        Log::Warning("SetUserImage has no PhotoImportFromGallery to pick with.");
        return;
    }
    const Ref<SetUserImage> self(this);
    importer->PickImage([self](std::shared_ptr<PixelImage> picture) {
        if (SetUserImage* placer = self.Get())
            placer->SetImage(std::move(picture));
    });
}

void SetUserImage::SetImage(std::shared_ptr<Texture> picture)
{
    RawImage* image = userImage.Get();
    if (!image) {
        Log::Warning("SetUserImage has no user image to place the picture in.");
        return;
    }
    EraserTool* eraser = GetComponent<EraserTool>();
    // Strokes of an open eraser belong to the photo they were made on.
    if (eraser && eraser->IsActive())
        eraser->FlushStrokes();
    UserPhotoState before = CaptureState();
    // Undoing a replacement needs the old photo kept. Past the history's photo budget it is let
    // go before the new one is made (so two large photos are never held at once), and the
    // history starts again with the new photo.
    EditHistory* history = EditHistory::Current();
    const bool keepOld = history && history->IsRecording() && RetainedBytes(before) <= history->maxPhotoBytes;
    if (history && history->IsRecording() && !keepOld && before.shown) {
        Log::Info("The replaced photo is too large to keep for undo; the history starts again.");
        before = {};
        history->Clear();
    }
    if (auto* controller = GetComponent<TouchImageController>())
        controller->ResetRotation();
    placedPicture = picture;
    image->texture = std::move(picture);
    UiRect& rect = image->Rect();
    rect.anchoredPosition = {0, 0};
    rect.localScale.x = 1;
    rect.localScale.y = 1;
    UpdateAspectRatioFitter(*image);
    // Also undoes a flip of the previous photo, which is a half turn about x or y.
    rect.SetLocalEulerAngles({0, 0, 0});
    if (eraser)
        eraser->InitializeTexture();
    if (keepOld)
        RecordChange(before.shown ? "Replace photo" : "Place photo", before);
    onImagePlaced.Invoke();
}

UserPhotoState SetUserImage::CaptureState() const
{
    UserPhotoState state;
    state.placed = placedPicture;
    if (const RawImage* image = userImage.Get()) {
        state.shown = image->texture;
        state.enabled = image->Enabled();
        state.transform = LayerTransform::Of(image->Rect());
        if (const auto* fitter = image->Object().GetComponent<AspectRatioFitter>())
            state.aspectRatio = fitter->aspectRatio;
    }
    if (const auto* eraser = GetComponent<EraserTool>())
        state.workingCopy = eraser->WorkingImage();
    if (const auto* controller = GetComponent<TouchImageController>())
        state.rotationReverse = controller->RotationReverse();
    return state;
}

void SetUserImage::ApplyState(const UserPhotoState& state)
{
    RawImage* image = userImage.Get();
    if (!image)
        return;
    if (auto* eraser = GetComponent<EraserTool>())
        eraser->AdoptWorkingImage(state.workingCopy, state.placed);
    placedPicture = state.placed;
    image->texture = state.shown;
    image->SetEnabled(state.enabled);
    if (auto* fitter = image->Object().GetComponent<AspectRatioFitter>()) {
        fitter->aspectRatio = state.aspectRatio;
        fitter->Apply();
    }
    state.transform.ApplyTo(image->Rect());
    if (auto* controller = GetComponent<TouchImageController>())
        controller->SetRotationReverse(state.rotationReverse);
}

size_t SetUserImage::RetainedBytes(const UserPhotoState& state)
{
    const auto bytesOf = [](const Texture* t) { return t ? static_cast<size_t>(t->Width()) * static_cast<size_t>(t->Height()) * 4 : 0; };
    size_t bytes = bytesOf(state.shown.get());
    if (state.placed != state.shown)
        bytes += bytesOf(state.placed.get());
    if (state.workingCopy != state.shown)
        bytes += bytesOf(state.workingCopy.get());
    return bytes;
}

void SetUserImage::RecordChange(std::string name, const UserPhotoState& before)
{
    EditHistory* history = EditHistory::Current();
    if (!history || !history->IsRecording())
        return;
    UserPhotoState after = CaptureState();
    // The pictures are shared with the composition, not copied: a step holds what the other side
    // shows, which only it keeps alive.
    const size_t bytes = RetainedBytes(before);
    const Ref<SetUserImage> self(this);
    history->Record(std::move(name),
        [self, before] {
            if (SetUserImage* placer = self.Get())
                placer->ApplyState(before);
        },
        [self, after] {
            if (SetUserImage* placer = self.Get())
                placer->ApplyState(after);
        },
        bytes);
}

void SetUserImage::UpdateAspectRatioFitter(RawImage& rawImage)
{
    if (!rawImage.texture)
        return;
    auto* fitter = rawImage.Object().GetComponent<AspectRatioFitter>();
    if (!fitter)
        return;
    fitter->aspectRatio = static_cast<float>(rawImage.texture->Width()) / static_cast<float>(rawImage.texture->Height());
    // At once rather than at the next layout pass: the eraser reads the fitted rectangle right
    // after this to size its working copy.
    fitter->Apply();
}

void SetUserImage::UpdateAspectRatio(RawImage& rawImage)
{
    if (!rawImage.texture)
        return;
    const float r = static_cast<float>(rawImage.texture->Width()) / static_cast<float>(rawImage.texture->Height());
    UiRect& rect = rawImage.Rect();
    const Vector2 size = rect.Size();
    if (r > size.x / size.y)
        rect.sizeDelta = {size.x, size.x / r};
    else
        rect.sizeDelta = {r * size.y, size.y};
}

} // namespace studio
