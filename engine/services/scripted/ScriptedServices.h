// Recording doubles of every platform service, for tests and scenarios.
//
// Each double answers as its settings say (set by a test, or from a scenario's "prefs",
// "gallery", "ads", "web" and "apps") and records every call through ServiceLog, in order.
// Asynchronous answers arrive on a later frame, through MainThread::Post, as the real services'
// do.
#pragma once

#include "engine/services/ModelDialogs.h"
#include "engine/services/Services.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace studio {

using ScriptedDialogs = ModelDialogs;

class ScriptedAds : public AdService {
public:
    // What the scenario's "ads" object sets.
    bool ready = true; // ready as soon as started
    bool appOpen = true; // an app-open advert is loaded
    bool interstitial = true; // an interstitial is loaded
    bool banner = true;
    // "complete": watched to the end; "closed": closed early; "none": no video loaded.
    std::string rewarded = "complete";
    bool canShowAds = true;

    // Reads {"ready", "appOpen", "interstitial", "banner", "rewarded", "canShowAds"}.
    void Configure(const nlohmann::json& ads);

    void Start() override;
    bool IsAppOpenAdAvailable() override;
    void ShowAppOpenAd() override;
    void ShowInterstitial() override;
    void ShowBanner(BannerPosition position, BannerSize size) override;
    void HideBanner() override;
    void ShowRewardedVideo(std::function<void(bool)> onComplete) override;
    bool CanShowAds() override;

    bool IsStarted() const { return started; }
    bool IsBannerShown() const { return bannerShown; }

private:
    bool IsReady() const { return started && ready; }
    bool started = false;
    bool bannerShown = false;
};

class ScriptedGallery : public Gallery {
public:
    // Loads a picture file; set by the runner to the platform's decoder. Without one, loads fail.
    using Loader = std::function<std::unique_ptr<PixelImage>(
        const std::string& path, const PictureLoadOptions& options, std::string& error)>;
    Loader loader;
    // Answers to picks, in order; none = cancelled. An empty queue answers none.
    std::deque<std::optional<std::string>> answers;
    GalleryPermission pickPermission = GalleryPermission::Granted;
    GalleryPermission saveAnswer = GalleryPermission::Granted;
    // Where a granted save says the picture went; empty: the gallery.
    std::string saveWhere;
    // When set, every granted save also writes the file there (PNG for pictures), so a person
    // can look at what was exported.
    std::string saveFolder;

    GalleryPermission PickImage(std::function<void(std::optional<std::string>)> callback, const std::string& title,
        const std::string& mimeType) override;
    std::unique_ptr<PixelImage> LoadImageAtPath(const std::string& path, const PictureLoadOptions& options) override;
    GallerySaveResult SaveImageToGallery(
        const PixelImage& image, const std::string& album, const std::string& fileName) override;
    GallerySaveResult SaveEncodedToGallery(std::span<const uint8_t> file, int width, int height,
        const std::string& album, const std::string& fileName) override;
    // The bytes of the last encoded file saved.
    const std::vector<uint8_t>& LastEncodedFile() const { return lastEncoded; }

    // The names saved so far in each album; a repeated name gets a suffix as on the device.
    const std::map<std::string, std::set<std::string>>& Albums() const { return albums; }

private:
    GallerySaveResult Store(int width, int height, const std::string& album, const std::string& fileName);
    void WriteSaved(const std::string& name, std::span<const uint8_t> bytes) const;
    std::map<std::string, std::set<std::string>> albums;
    std::vector<uint8_t> lastEncoded;
};

class ScriptedShareSheet : public ShareSheet {
public:
    std::set<std::string> installed;
    ShareResult result = ShareResult::Shared;
    // The app the person picks; empty: the request's target package.
    std::string chosenApp;

    bool IsAppInstalled(const std::string& package) override;
    void Share(ShareRequest request) override;
};

class RecordingAndroidBridge : public AndroidBridge {
public:
    bool isAndroid = false;
    std::string applicationId { ApplicationId };
    std::set<std::string> grantedPermissions;

    bool IsAndroid() const override { return isAndroid; }
    bool HasUserAuthorizedPermission(const std::string& permission) override;
    void RequestUserPermission(const std::string& permission) override;
    AndroidObject NewObject(const std::string& className, const std::vector<AndroidValue>& arguments) override;
    AndroidValue GetStatic(const std::string& className, const std::string& field) override;
    AndroidValue CallStatic(
        const std::string& className, const std::string& method, const std::vector<AndroidValue>& arguments) override;
    AndroidValue Call(
        AndroidObject object, const std::string& method, const std::vector<AndroidValue>& arguments) override;
    AndroidObject CurrentActivity() override;
    std::string ApplicationIdentifier() const override { return applicationId; }

private:
    AndroidObject Next();
    uint64_t nextObject = 1;
};

class ScriptedWebRequests : public WebRequests {
public:
    struct Response {
        int status = 200;
        std::string body;
        // A transport failure (no answer at all): the request fails with this text.
        std::string error;
    };
    std::map<std::string, Response> responses;
    // Decodes a picture body; set by the runner to the platform's decoder.
    using Decoder = std::function<std::unique_ptr<PixelImage>(std::span<const uint8_t> bytes, std::string& error)>;
    Decoder decoder;

    // Reads {"URL": {"status", "body" | "file", "error"}}; files are read now, relative to baseDir.
    void Configure(const nlohmann::json& web, const std::string& baseDir);

    Async<WebTextResponse> GetText(const std::string& url) override;
    Async<WebImageResponse> GetImage(const std::string& url) override;

private:
    // A copy of the answer for url: a failed connection when nothing is set.
    Response Lookup(const std::string& url) const;
};

class MemoryPrefsStore : public PrefsStore {
public:
    std::map<std::string, int> values;
    std::map<std::string, std::string> texts;

    int GetInt(const std::string& key, int defaultValue) override;
    void SetInt(const std::string& key, int value) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    void SetString(const std::string& key, const std::string& value) override;
    void Save() override;
    // The values as of the last Save.
    const std::map<std::string, int>& Saved() const { return saved; }

private:
    std::map<std::string, int> saved;
};

class RecordingAnalytics : public Analytics {
public:
    DependencyStatus status = DependencyStatus::Available;

    Async<DependencyStatus> CheckAndFixDependencies() override;
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;
};

class RecordingSocialSdk : public SocialSdk {
public:
    bool IsInitialized() override;
    void Init(std::function<void()> onComplete) override;
    void ActivateApp() override;
    int Activations() const { return activations; }

private:
    bool initialized = false;
    int activations = 0;
};

class ScriptedReview : public InAppReview {
public:
    ReviewErrorCode requestAnswer = ReviewErrorCode::NoError;
    ReviewErrorCode launchAnswer = ReviewErrorCode::NoError;

    Async<ReviewRequestResult> RequestReviewFlow() override;
    Async<ReviewErrorCode> LaunchReviewFlow(const ReviewInfo& info) override;

private:
    uint64_t nextInfo = 1;
};

class RecordingHaptics : public HapticFeedback {
public:
    void Vibrate() override;
    void UtilityVibrate() override;
    void Haptic(HapticType type, bool defaultToRegularVibrate) override;
};

// Writes for real, into folders a test chooses (by default fresh ones under the system's
// temporary folder, removed with everything in them when this goes), so that what is written
// can be read back; URLs are only recorded.
class RecordingFiles : public Files {
public:
    // root/cache, root/data and root/desktop; made on first use.
    explicit RecordingFiles(std::string root = {});
    ~RecordingFiles() override;
    RecordingFiles(const RecordingFiles&) = delete;
    RecordingFiles& operator=(const RecordingFiles&) = delete;

    std::string TemporaryCachePath() override;
    std::string PersistentDataPath() override;
    std::string DesktopPath() override;
    bool WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes) override;
    bool OpenUrl(const std::string& url) override;

    const std::vector<std::string>& OpenedUrls() const { return opened; }
    const std::string& Root() const { return root; }

private:
    std::string Folder(const char* name);
    std::string root;
    bool madeRoot = false;
    std::vector<std::string> opened;
};

// One double of each service, installed together.
struct ScriptedServices {
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<ScriptedAds> ads = std::make_shared<ScriptedAds>();
    std::shared_ptr<ScriptedGallery> gallery = std::make_shared<ScriptedGallery>();
    std::shared_ptr<ScriptedShareSheet> share = std::make_shared<ScriptedShareSheet>();
    std::shared_ptr<RecordingAndroidBridge> android = std::make_shared<RecordingAndroidBridge>();
    std::shared_ptr<ScriptedWebRequests> web = std::make_shared<ScriptedWebRequests>();
    std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<RecordingSocialSdk> social = std::make_shared<RecordingSocialSdk>();
    std::shared_ptr<ScriptedReview> review = std::make_shared<ScriptedReview>();
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    std::shared_ptr<RecordingFiles> files = std::make_shared<RecordingFiles>();

    // Puts every double into the Services registry.
    void Install() const;
    // Applies a scenario's settings: "prefs" (key: integer), "gallery" (paths or null, relative
    // to baseDir), "ads", "web", "apps" (installed packages). Missing keys keep the defaults.
    void Configure(const nlohmann::json& scenario, const std::string& baseDir = {});
};

} // namespace studio
