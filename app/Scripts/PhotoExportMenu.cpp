/*
 * Shows a finished export and hands it to other apps. Enabling the menu's object counts the export
 * and may bring up the rating prompt; the exporter then gives it the saved place, the picture and
 * last the encoded bytes. A share first writes a JPEG or PNG into the temporary cache, then passes
 * that file's path to the share sheet, aimed at one app or at none. The picture, its two byte
 * buffers and the JPEG job describe one export, so they are replaced and dropped together.
 */
#include "Scripts/PhotoExportMenu.h"

#include "Scripts/Ads/AdsManager.h"
#include "Scripts/FirebaseManager.h"
#include "Scripts/MainMenu.h"
#include "Scripts/OutputResolution.h"
#include "Scripts/PhotoExport.h"
#include "Scripts/RateUs/RateUsPrompt.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/gfx/Picture.h"
#include "engine/gfx/BackgroundPngEncoder.h"
#include "engine/gfx/PngEncoder.h"
#include "engine/services/Services.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

#include <array>

namespace studio {

namespace {

// "Other" has to stay first, since Target falls back to entry 0. The names must match the strings
// Share compares with, case included. The closing true asks for the JPEG instead of the PNG.
const std::array<ShareTargetInfo, 6> kTargets = { {
    { "Other", {}, "" },
    { "WhatsApp", { "com.whatsapp" }, "WhatsApp is not installed", true },
    { "Facebook", { "com.facebook.katana" }, "Facebook is not installed", true },
    { "Instagram", { "com.instagram.android" }, "Instagram is not installed", true },
    { "X", { "com.twitter.android" }, "X (Twitter) is not installed", true },
    { "Tiktok", { "com.ss.android.ugc.trill", "com.zhiliaoapp.musically" }, "Tiktok is not installed", true },
} };

const ShareTargetInfo& Target(std::string_view name)
{
    for (const ShareTargetInfo& t : kTargets)
        if (name == t.target)
            return t;
    // Not a target: the system sheet's entry, whose file is the PNG.
    return kTargets[0];
}

void LogShareResult(ShareResult result, const std::string& chosenApp)
{
    Log::Info("Share result: {}, selected app: {}", ShareResultName(result), chosenApp);
}

} // namespace

std::span<const ShareTargetInfo> ShareTargets() { return kTargets; }

void PhotoExportMenu::Awake()
{
    RegisterMethod("Share", [this](const std::string& target) { Share(target); });
    RegisterMethod("BackButton", [this](const std::string&) { BackButton(); });
    RegisterMethod("DoneButton", [this](const std::string&) { DoneButton(); });
    RegisterMethod("ToggleExportResolution", [this](const std::string&) { ToggleExportResolution(); });
}

// The choice counts from the next export on, which reads the setting as it starts; the picture
// already in the menu stays as it is.
void PhotoExportMenu::ToggleExportResolution()
{
    const OutputResolution now = ReadOutputResolution(PrefsKeys::kExportResolution);
    WriteOutputResolution(PrefsKeys::kExportResolution,
        now == OutputResolution::Best ? OutputResolution::Screen : OutputResolution::Best);
    ShowExportResolution();
}

void PhotoExportMenu::ShowExportResolution()
{
    if (TextLabel* label = exportSizeText.Get())
        label->text = std::string("Size: ") + OutputResolutionName(ReadOutputResolution(PrefsKeys::kExportResolution));
}

void PhotoExportMenu::OnEnable()
{
    PrefsStore& prefs = Services::Prefs();
    // Counts openings of the menu, with a missing key as 0, so the first one stores and logs 1.
    // Enabling the object again for any other reason would count as well.
    prefs.SetInt(PrefsKeys::kCompleteEdits, prefs.GetInt(PrefsKeys::kCompleteEdits, 0) + 1);
    prefs.Save();
    const int completeEdits = prefs.GetInt(PrefsKeys::kCompleteEdits, 0);
    if (FirebaseManager* analytics = FirebaseManager::Instance.Get())
        analytics->LogPicuteExportEvent(completeEdits);
    else
        Log::Warning("The export was not logged: the scene has no FirebaseManager.");
    if (RateUsPrompt* prompt = rateUsPrompt.Get())
        prompt->AttemptShowPrompt();
    ShowExportResolution();
}

// Takes over a new export. Only the screen uses preview; sharing encodes from picture, so a small
// preview never lowers what is sent.
void PhotoExportMenu::Set(std::shared_ptr<PixelImage> picture, std::shared_ptr<PixelImage> preview)
{
    if (!picture) {
        Log::Warning("The export menu was given no picture to show.");
        return;
    }
    screenshot = std::move(picture);
    // Left in place, the last export's bytes would be shared as if they were this picture. This is
    // also why SetEncoded has to come after Set: the other way round, its bytes would be wiped
    // here.
    encodedPng.clear();
    encodedJpeg.clear();
    jpegJob.reset();
    if (Image* shown = image.Get())
        shown->picture = Picture::Whole(preview ? std::move(preview) : screenshot);
    Services::Dialogs().ShowToastMessage("Picture saved in gallery", false);
    if (AdsManager* ads = AdsManager::Instance.Get())
        ads->ShowInterstitial();
}

void PhotoExportMenu::ShowSavedPlace(const std::string& where)
{
    TextLabel* label = savedText.Get();
    if (!label)
        return;
    // The label's own text is read once, before the first overwrite. Read later, it could be the
    // place of an earlier export, and an empty where would then show that.
    if (!savedTextRead) {
        authoredSavedText = label->text;
        savedTextRead = true;
    }
    label->text = where.empty() ? authoredSavedText : where;
}

void PhotoExportMenu::SetEncoded(std::vector<uint8_t> png, std::shared_ptr<EncodeJob> jpeg)
{
    if (!screenshot)
        return;
    encodedPng = std::move(png);
    jpegJob = std::move(jpeg);
}

// Gives the JPEG from encodedJpeg, filling it on first use, or null while the job is still at work
// or when no JPEG could be made. The pointer leads to the member, so it must be used before Set or
// BackButton empties it.
const std::vector<uint8_t>* PhotoExportMenu::ShareJpeg()
{
    if (encodedJpeg.empty() && screenshot) {
        if (jpegJob) {
            if (!jpegJob->JpegDone())
                return nullptr;
            if (auto bytes = jpegJob->TakeJpeg())
                encodedJpeg = std::move(*bytes);
            // Dropped even if it gave no bytes: this call then returns null, and the next one
            // encodes the picture itself.
            jpegJob.reset();
        } else if (auto bytes = EncodeJpeg(*screenshot, kShareJpegQuality)) {
            // No export made one (a picture set by hand): made here, where the platform can.
            encodedJpeg = std::move(*bytes);
        }
    }
    return encodedJpeg.empty() ? nullptr : &encodedJpeg;
}

// Writes the file the target prefers and returns its path, empty on failure. It never waits for
// the JPEG: one that isn't ready means the PNG goes out. A JPEG that can't be written ends the
// share without trying the PNG.
std::string PhotoExportMenu::PrepareShareFor(const ShareTargetInfo& target)
{
    if (!target.prefersJpeg || !screenshot)
        return PrepareShare();
    const std::vector<uint8_t>* jpeg = ShareJpeg();
    if (!jpeg) {
        Log::Info("No JPEG of the picture is ready; the PNG is shared.");
        return PrepareShare();
    }
    Files& files = Services::Files();
    const std::string path = CombinePath(files.TemporaryCachePath(), kShareJpegFileName);
    if (!files.WriteAllBytes(path, *jpeg))
        return {};
    return path;
}

std::string PhotoExportMenu::PrepareShare()
{
    if (!screenshot) {
        Log::Warning("There is no exported picture to share.");
        return {};
    }
    // An empty encodedPng means the export supplied no bytes, as after a screen capture; the
    // picture is then encoded here, before the call returns.
    const auto png = encodedPng.empty() ? EncodePng(*screenshot) : std::optional<std::vector<uint8_t>>(encodedPng);
    if (!png) {
        Log::Error("The picture could not be encoded for sharing.");
        return {};
    }
    Files& files = Services::Files();
    const std::string path = CombinePath(files.TemporaryCachePath(), kShareFileName);
    // A failed write would hand the share sheet an old or missing file.
    if (!files.WriteAllBytes(path, *png))
        return {};
    return path;
}

void PhotoExportMenu::Share(const std::string& shareTarget)
{
    // Written first, whatever the target (an unknown one gets the PNG).
    const std::string path = PrepareShareFor(Target(shareTarget));
    // No file, so no sheet opens and no share event is logged.
    if (path.empty())
        return;
    if (shareTarget == "Other")
        ShareOther(path);
    else if (shareTarget == "WhatsApp")
        ShareWhatsApp(path);
    else if (shareTarget == "Facebook")
        ShareFacebook(path);
    else if (shareTarget == "Instagram")
        ShareInstagram(path);
    else if (shareTarget == "X")
        ShareX(path);
    else if (shareTarget == "Tiktok")
        ShareTiktok(path);
    else
        return;
    // Logged for every recognised target, also when the app was not installed.
    if (FirebaseManager* analytics = FirebaseManager::Instance.Get())
        analytics->LogShareEvent(shareTarget);
}

void PhotoExportMenu::SendShare(const std::string& filePath, const std::string& package)
{
    ShareRequest request;
    request.AddFile(filePath);
    if (!package.empty())
        request.AddTarget(package);
    request.SetText(kShareText).SetUrl(StorePageUrl).SetCallback(LogShareResult).Share();
}

void PhotoExportMenu::ShareToApp(const ShareTargetInfo& target, const std::string& filePath)
{
    ShareSheet& sheet = Services::Share();
    // The first installed package gets the file. For "Tiktok" the second is asked about only when
    // the first is absent, and the toast appears only when both are.
    for (const char* package : target.packages) {
        if (sheet.IsAppInstalled(package)) {
            SendShare(filePath, package);
            return;
        }
    }
    Services::Dialogs().ShowToastMessage(target.notInstalledToast, false);
}

void PhotoExportMenu::ShareWhatsApp(const std::string& filePath) { ShareToApp(Target("WhatsApp"), filePath); }
void PhotoExportMenu::ShareFacebook(const std::string& filePath) { ShareToApp(Target("Facebook"), filePath); }
void PhotoExportMenu::ShareInstagram(const std::string& filePath) { ShareToApp(Target("Instagram"), filePath); }
void PhotoExportMenu::ShareX(const std::string& filePath) { ShareToApp(Target("X"), filePath); }
void PhotoExportMenu::ShareTiktok(const std::string& filePath) { ShareToApp(Target("Tiktok"), filePath); }
void PhotoExportMenu::ShareOther(const std::string& filePath) { SendShare(filePath, {}); }

void PhotoExportMenu::BackButton()
{
    // The Image is emptied along with the members, so nothing of this export is left on show when
    // the menu opens again. The scene stays loaded, and editing can go on.
    if (Image* preview = image.Get())
        preview->picture = nullptr;
    screenshot.reset();
    encodedPng = {};
    encodedJpeg = {};
    jpegJob.reset();
    Object().SetActive(false);
}

// Loads the active scene anew, whereas BackButton merely closes the menu.
void PhotoExportMenu::DoneButton() { SceneManager::LoadScene(SceneManager::ActiveSceneIndex()); }

} // namespace studio
