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
    if (auto* controller = GetComponent<TouchImageController>())
        controller->ResetRotation();
    image->texture = std::move(picture);
    UiRect& rect = image->Rect();
    rect.anchoredPosition = {0, 0};
    rect.localScale.x = 1;
    rect.localScale.y = 1;
    UpdateAspectRatioFitter(*image);
    // Also undoes a flip of the previous photo, which is a half turn about x or y.
    rect.SetLocalEulerAngles({0, 0, 0});
    if (auto* eraser = GetComponent<EraserTool>())
        eraser->InitializeTexture();
    onImagePlaced.Invoke();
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
