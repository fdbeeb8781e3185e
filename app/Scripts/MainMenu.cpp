/*
 * Takes a picked photo from the gallery to the editor and serves the menu's link and share
 * buttons. The pick returns through a callback, which hides the menu canvas and hands the picture
 * to the placer.
 */
#include "Scripts/MainMenu.h"

#include "Scripts/PhotoImportFromGallery.h"
#include "Scripts/SetUserImage.h"
#include "engine/core/Log.h"
#include "engine/services/Services.h"

namespace studio {

void MainMenu::Awake()
{
    RegisterMethod("OnClicKGalleryButton", [this](const std::string&) { OnClicKGalleryButton(); });
    RegisterMethod("OpenURL", [this](const std::string& url) { OpenURL(url); });
    RegisterMethod("ShareApp", [this](const std::string&) { ShareApp(); });
}

void MainMenu::OnClicKGalleryButton()
{
    PhotoImportFromGallery* importer = photoImportFromGallery.Get();
    if (!importer) {
        Log::Warning("MainMenu has no PhotoImportFromGallery to pick with.");
        return;
    }
    // The callback holds a Ref instead of a bare this: if the menu is destroyed before the pick
    // ends, Get() gives null and the picture is dropped.
    const Ref<MainMenu> self(this);
    importer->PickImage([self](std::shared_ptr<PixelImage> picture) {
        if (MainMenu* menu = self.Get())
            menu->SetUserImage(std::move(picture));
    });
}

void MainMenu::SetUserImage(std::shared_ptr<PixelImage> picture)
{
    if (SceneObject* canvas = mainMenuCanvas.Get())
        canvas->SetActive(false);
    // Inside this class plain SetUserImage names the method, so the type needs its namespace.
    if (studio::SetUserImage* placer = setUserImage.Get())
        placer->SetImage(std::move(picture));
    else
        Log::Warning("MainMenu has no SetUserImage to place the picture with.");
}

void MainMenu::OpenURL(const std::string& url)
{
    // The opener itself refuses anything but http and https, with a warning.
    Services::Files().OpenUrl(url);
}

void MainMenu::ShareApp()
{
    ShareRequest()
        .SetText("Download Now!")
        .SetUrl(StorePageUrl)
        .SetCallback([](ShareResult result, const std::string&) {
            // Any other result passes without a message.
            if (result == ShareResult::Shared)
                Services::Dialogs().ShowToastMessage("Thank you so much for sharing!", false);
        })
        .Share();
}

} // namespace studio
