#include "Scripts/PhotoImportFromGallery.h"

#include "Scripts/Ads/AdsManager.h"
#include "engine/core/Log.h"
#include "engine/services/Services.h"

namespace studio {

void PhotoImportFromGallery::PickImage(ImageCallback callback)
{
    // The app leaves the foreground while the picker is open; the ads coordinator reads this on
    // the way back so the return from the gallery shows no app-open advert.
    AdsManager::GoingToBackgroundForGallery = true;
    OnImageLoaded = std::move(callback);
    const Ref<PhotoImportFromGallery> self(this);
    // The permission answer is not examined: a refused picker replies with no path.
    Services::Gallery().PickImage(
        [self](std::optional<std::string> path) {
            // An importer on its way out (the scene is reloading) places nothing.
            PhotoImportFromGallery* importer = self.Get();
            if (importer && !importer->Object().IsBeingDestroyed())
                importer->OnPickReply(path);
        },
        "Select an image", "image/*");
}

void PhotoImportFromGallery::OnPickReply(const std::optional<std::string>& path)
{
    if (!path) {
        OnImageLoaded = nullptr;
        Services::Dialogs().ShowToastMessage("No image selected", false);
        return;
    }
    PictureLoadOptions options;
    options.maxSize = -1;
    options.readable = Readable::No;
    options.mips = MipChain::Full;
    options.linear = false;
    SetLoadingVisible(true);
    const Ref<PhotoImportFromGallery> self(this);
    Services::Gallery().LoadImageAtPathAsync(*path, options, [self, path = *path](std::unique_ptr<PixelImage> picture) {
        // A decode that finishes after the importer is gone (the scene reloaded) places nothing.
        PhotoImportFromGallery* importer = self.Get();
        if (importer && !importer->Object().IsBeingDestroyed())
            importer->OnPictureLoaded(path, std::move(picture));
    });
}

void PhotoImportFromGallery::SetLoadingVisible(bool visible)
{
    if (SceneObject* indicator = loadingIndicator.Get())
        indicator->SetActive(visible);
}

void PhotoImportFromGallery::OnPictureLoaded(const std::string& path, std::shared_ptr<PixelImage> picture)
{
    SetLoadingVisible(false);
    // Taken before the call, so a callback that starts a new pick keeps that pick's callback.
    ImageCallback callback = std::move(OnImageLoaded);
    OnImageLoaded = nullptr;
    if (!picture) {
        Log::Error("Couldn't load texture from " + path);
        Services::Dialogs().ShowToastMessage("Failed to load image", false);
        return;
    }
    if (callback)
        callback(std::move(picture));
}

} // namespace studio
