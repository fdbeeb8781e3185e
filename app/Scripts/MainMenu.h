// The main menu's buttons: pick the first photo, recommend the app, open the menu's links.
//
// The first photo placed from here hides the menu canvas for good; only a scene reload (the
// editor's back button) shows it again.
#pragma once

#include "engine/core/Component.h"
#include "engine/gfx/PixelImage.h"
#include "engine/services/AndroidBridge.h"

#include <memory>
#include <string>

namespace studio {

class PhotoImportFromGallery;
class SetUserImage;

// The address of the app's own page in the app store (for its one package identifier): the link
// of every share text. A scene setting; the scene may replace it before any share.
inline std::string StorePageUrl = "https://play.google.com/store/apps/details?id=" + std::string(ApplicationId);

class MainMenu : public Component {
public:
    // Set in the scene.
    Ref<SceneObject> mainMenuCanvas;
    Ref<studio::SetUserImage> setUserImage;
    Ref<PhotoImportFromGallery> photoImportFromGallery;

    void OnClicKGalleryButton();
    // Reached only as the pick's callback: hides the menu, then places the picture.
    void SetUserImage(std::shared_ptr<PixelImage> picture);
    // Opens an http or https address in the system's browser or store.
    void OpenURL(const std::string& url);
    // Recommends the app through the share sheet and thanks the user when it went through.
    void ShareApp();

protected:
    void Awake() override;
};

} // namespace studio
