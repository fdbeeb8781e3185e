#include "Scripts/PhotoImportFromGallery.h"

#include "Scripts/Ads/AdsManager.h"
#include "Scripts/EraserTool.h"
#include "Scripts/MainMenu.h"
#include "Scripts/ToolsPanel.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/services/Services.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace studio {

namespace {

bool IsHeifFileName(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string extension(path.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return char(std::tolower(c)); });
    return extension == "heic" || extension == "heif" || extension == "hif";
}

} // namespace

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

void PhotoImportFromGallery::PlacePictureFile(const std::string& path)
{
    const Ref<PhotoImportFromGallery> self(this);
    OnImageLoaded = [self](std::shared_ptr<PixelImage> picture) {
        PhotoImportFromGallery* importer = self.Get();
        if (!importer)
            return;
        // The eraser edits the photo it opened with: it closes before the photo changes.
        if (ToolsPanel* panel = ToolsPanel::Instance.Get();
            panel && panel->eraserTool.Get() && panel->eraserTool.Get()->IsActive())
            panel->CloseEraser();
        if (MainMenu* menu = importer->GetScene().FindObjectOfType<MainMenu>(IncludeInactive::Yes))
            menu->SetUserImage(std::move(picture));
        else
            Log::Warning("A picture arrived but this scene has no main menu to place it with.");
    };
    OnPickReply(path);
}

void PhotoImportFromGallery::Update()
{
    for (const std::string& path : Input::pictureFiles())
        PlacePictureFile(path);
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
        // Browsers other than Safari cannot decode an iPhone's HEIC photos: say what to do.
        if (IsHeifFileName(path))
            Services::Dialogs().ShowToastMessage(heifNotOpened, true);
        return;
    }
    if (callback)
        callback(std::move(picture));
}

} // namespace studio
