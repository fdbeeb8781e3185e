// The export menu: opens over the editor after a successful export, shows the saved picture,
// counts the completed edit, may ask for a rating, requests an interstitial, and shares the
// picture to WhatsApp, Facebook, Instagram, X, TikTok or any app.
//
// The menu's object is inactive at load. Opening (activation, then Set) runs, in this order:
// "complete_edits" raised and saved, the export event, the rating attempt (OnEnable), then the
// picture, the toast and the interstitial (Set). BackButton returns to the editor and releases
// the picture; DoneButton reloads the scene, which starts over at the main menu.
#pragma once

#include "engine/core/Component.h"
#include "engine/gfx/PixelImage.h"
#include "engine/services/ShareSheet.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace studio {

class EncodeJob;
class Image;
class RateUsPrompt;
class TextLabel;

inline constexpr const char* kShareText = "I just edited this photo with this app!";
// In the temporary cache folder; every share press writes it again.
inline constexpr const char* kShareFileName = "shared img.png";
// The same file as a JPEG, for the apps that take a smaller file (they re-encode as JPEG anyway).
inline constexpr const char* kShareJpegFileName = "shared img.jpg";

// One share button's target, as the buttons name it (exact, case-sensitive).
struct ShareTargetInfo {
    const char* target;
    // Android packages tried in order; none: the system share sheet with every app.
    std::vector<const char*> packages;
    // Shown when no package is installed.
    const char* notInstalledToast;
    // The app takes a JPEG better than a PNG: a photo-sized PNG is many times larger, and it
    // re-encodes what it is sent as JPEG anyway. The system sheet ("Other") gets the PNG.
    bool prefersJpeg = false;
};

// In the order Share compares them: "Other", "WhatsApp", "Facebook", "Instagram", "X", "Tiktok".
std::span<const ShareTargetInfo> ShareTargets();

class PhotoExportMenu : public Component {
public:
    // Set in the scene.
    Ref<Image> image;
    Ref<RateUsPrompt> rateUsPrompt;
    // The line that says where the picture was saved; optional.
    Ref<TextLabel> savedText;

    // Takes the exported picture (owned by the menu from now on) and shows it, or preview in its
    // place when one is given (the same picture at the size it is shown at, uploaded).
    void Set(std::shared_ptr<PixelImage> screenshot, std::shared_ptr<PixelImage> preview = nullptr);
    // Says where the picture went: `where` when the platform said (a browser download), else the
    // line as authored.
    void ShowSavedPlace(const std::string& where);
    // The picture's files as the export encodes them (after Set): the PNG it saved (may be empty)
    // and the job making the share JPEG (may be null). Shares write these bytes instead of
    // encoding a large picture again on the main thread.
    void SetEncoded(std::vector<uint8_t> png, std::shared_ptr<EncodeJob> jpeg);
    // The six share buttons' action; shareTarget is one of the ShareTargets() strings.
    void Share(const std::string& shareTarget);
    // Writes the picture as PNG to the temporary share file; its full path, or empty (with the
    // reason logged) when there is no picture or it could not be written.
    std::string PrepareShare();
    // The share file for a target: the JPEG ("shared img.jpg") when the target prefers one and it
    // is at hand, else PrepareShare's PNG. Its full path, or empty as PrepareShare says.
    std::string PrepareShareFor(const ShareTargetInfo& target);

    void ShareWhatsApp(const std::string& filePath);
    void ShareFacebook(const std::string& filePath);
    void ShareInstagram(const std::string& filePath);
    void ShareX(const std::string& filePath);
    void ShareTiktok(const std::string& filePath);
    void ShareOther(const std::string& filePath);

    void BackButton();
    void DoneButton();
    // The export size button: switches "export_resolution" between Best and Screen, remembered
    // for every later export, and shows the choice on exportSizeText.
    void ToggleExportResolution();
    // Shows the stored choice ("Size: Best").
    void ShowExportResolution();
    Ref<TextLabel> exportSizeText;

    const PixelImage* Screenshot() const { return screenshot.get(); }

protected:
    void Awake() override;
    void OnEnable() override;

private:
    // The common route of the named-app targets: the first installed package of the target's
    // list gets the request; none installed shows the target's toast.
    void ShareToApp(const ShareTargetInfo& target, const std::string& filePath);
    static void SendShare(const std::string& filePath, const std::string& package);

    // The share JPEG once made; empty until then, or when none could be.
    const std::vector<uint8_t>* ShareJpeg();

    std::shared_ptr<PixelImage> screenshot;
    std::shared_ptr<EncodeJob> jpegJob;
    std::vector<uint8_t> encodedJpeg;
    std::string authoredSavedText;
    bool savedTextRead = false;
    std::vector<uint8_t> encodedPng;
};

} // namespace studio
