/*
 * Answers platform service calls from settings held in memory and reports them to ServiceLog.
 * ScriptedServices::Configure copies a scenario's JSON into the doubles and Install puts those
 * same objects into the Services registry, so the two may run in either order. Simple questions
 * are answered at once, while results that a real platform delivers later go through Later to the
 * main thread. Those answers are chosen when the call is made, so changing a setting afterwards
 * does not alter a pending result.
 */
#include "engine/services/scripted/ScriptedServices.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/services/Files.h"
#include "engine/services/ServiceLog.h"
#include "engine/gfx/PngEncoder.h"

#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace studio {

namespace {

// Delayed results are posted rather than called directly, so a caller has returned from its
// request, and holds its Async, before the result arrives.
void Later(std::function<void()> work) { MainThread::Post(std::move(work)); }

ServiceFields ValueToJson(const AndroidValue& v)
{
    struct Visitor {
        ServiceFields operator()(std::monostate) const { return nullptr; }
        ServiceFields operator()(bool b) const { return b; }
        ServiceFields operator()(int32_t i) const { return i; }
        ServiceFields operator()(int64_t i) const { return i; }
        ServiceFields operator()(const std::string& s) const { return s; }
        // Wrapped in an object so that handle 7 logs as {"object": 7} and cannot be confused with
        // the integer argument 7.
        ServiceFields operator()(AndroidObject o) const { return ServiceFields { { "object", o.id } }; }
    };
    return std::visit(Visitor {}, v);
}

ServiceFields ArgsToJson(const std::vector<AndroidValue>& args)
{
    // Starting from an explicit array makes an empty argument list log as [] instead of null.
    ServiceFields out = ServiceFields::array();
    for (const auto& a : args)
        out.push_back(ValueToJson(a));
    return out;
}

std::string ResolvePath(const std::string& path, const std::string& baseDir)
{
    // With baseDir "/scn", "web/a.json" becomes "/scn/web/a.json" while "/tmp/a.json" is kept.
    // Without a baseDir a relative path stays relative to the working directory.
    if (path.empty() || path.front() == '/' || baseDir.empty())
        return path;
    return CombinePath(baseDir, path);
}

} // namespace

// ---- Adverts ----

void ScriptedAds::Configure(const nlohmann::json& ads)
{
    if (!ads.is_object())
        return;
    // Settings of the wrong type keep their defaults (the scenario parser reports them).
    const auto flag = [&ads](const char* key, bool current) {
        const auto it = ads.find(key);
        return it != ads.end() && it->is_boolean() ? it->get<bool>() : current;
    };
    // The present value is the fallback, so a key left out keeps what an earlier Configure or a
    // test has set.
    ready = flag("ready", ready);
    appOpen = flag("appOpen", appOpen);
    interstitial = flag("interstitial", interstitial);
    banner = flag("banner", banner);
    canShowAds = flag("canShowAds", canShowAds);
    if (ads.contains("rewarded")) {
        const auto& r = ads["rewarded"];
        // A string is stored unchecked; ShowRewardedVideo treats everything but "complete" and
        // "closed" as no advert loaded. The boolean form is shorthand: true means "complete",
        // false means "none".
        if (r.is_string())
            rewarded = r.get<std::string>();
        else if (r.is_boolean())
            rewarded = r.get<bool>() ? "complete" : "none";
    }
}

void ScriptedAds::Start()
{
    ServiceLog::Record("ad", { { "op", "start" }, { "ready", ready } });
    started = true;
}

bool ScriptedAds::IsAppOpenAdAvailable()
{
    // canShowAds is left out of this answer but needed by ShowAppOpenAd, so "available" can be
    // followed by a record with shown false.
    const bool answer = IsReady() && appOpen;
    ServiceLog::Record("ad", { { "op", "appOpenAvailable" }, { "answer", answer } });
    return answer;
}

void ScriptedAds::ShowAppOpenAd()
{
    const bool shown = IsReady() && appOpen && canShowAds;
    ServiceLog::Record("ad", { { "op", "appOpen" }, { "shown", shown } });
}

void ScriptedAds::ShowInterstitial()
{
    const bool shown = IsReady() && interstitial && canShowAds;
    ServiceLog::Record("ad", { { "op", "interstitial" }, { "shown", shown } });
}

void ScriptedAds::ShowBanner(BannerPosition position, BannerSize size)
{
    const bool shown = IsReady() && banner && canShowAds;
    ServiceLog::Record("ad",
        { { "op", "banner" }, { "position", static_cast<int>(position) }, { "size", static_cast<int>(size) },
            { "shown", shown } });
    // A refused call leaves the flag alone, so a banner shown earlier still counts as shown.
    if (shown)
        bannerShown = true;
}

void ScriptedAds::HideBanner()
{
    // Recorded before the flag is cleared, so wasShown tells whether there was a banner to hide.
    ServiceLog::Record("ad", { { "op", "hideBanner" }, { "wasShown", bannerShown } });
    bannerShown = false;
}

void ScriptedAds::ShowRewardedVideo(std::function<void(bool)> onComplete)
{
    // Both "complete" and "closed" mean that the advert plays; they differ in whether the reward
    // is earned. canShowAds plays no part here.
    const bool loaded = IsReady() && (rewarded == "complete" || rewarded == "closed");
    ServiceLog::Record("ad", { { "op", "rewarded" }, { "shown", loaded }, { "outcome", loaded ? rewarded : "none" } });
    // When nothing is loaded the callback is never run, so a caller must not wait for it to learn
    // that no advert was shown.
    if (!loaded || !onComplete)
        return;
    const bool earned = rewarded == "complete";
    Later([onComplete = std::move(onComplete), earned] {
        ServiceLog::Record("ad", { { "op", "rewardedClosed" }, { "earned", earned } });
        onComplete(earned);
    });
}

bool ScriptedAds::CanShowAds()
{
    ServiceLog::Record("ad", { { "op", "canShowAds" }, { "answer", canShowAds } });
    return canShowAds;
}

// ---- Gallery ----

GalleryPermission ScriptedGallery::PickImage(
    std::function<void(std::optional<std::string>)> callback, const std::string& title, const std::string& mimeType)
{
    std::optional<std::string> answer;
    // One queued answer is used up per call, even when the permission below turns the pick down.
    // An empty queue leaves answer without a value, just like a queued nullopt.
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    ServiceLog::Record("gallery",
        { { "op", "pick" }, { "title", title }, { "mimeType", mimeType },
            { "permission", GalleryPermissionName(pickPermission) },
            { "answer", answer ? ServiceFields(*answer) : ServiceFields(nullptr) } });
    // Without permission the returned value is the whole answer: the callback is dropped and never
    // runs.
    if (pickPermission != GalleryPermission::Granted)
        return pickPermission;
    Later([callback = std::move(callback), answer] {
        if (callback)
            callback(answer);
    });
    return pickPermission;
}

std::unique_ptr<PixelImage> ScriptedGallery::LoadImageAtPath(const std::string& path, const PictureLoadOptions& options)
{
    // This text is reported when no loader is set. It also stays in place if a loader returns null
    // without writing its own reason.
    std::string error = "no picture loader is installed";
    std::unique_ptr<PixelImage> image = loader ? loader(path, options, error) : nullptr;
    ServiceFields fields { { "op", "load" }, { "path", path }, { "maxSize", options.maxSize },
        { "readable", options.readable == Readable::Yes }, { "mipmaps", options.mips == MipChain::Full },
        { "linear", options.linear }, { "loaded", image != nullptr } };
    // The record carries either the picture's size or an error, never both.
    if (image) {
        fields["width"] = image->Width();
        fields["height"] = image->Height();
    } else {
        fields["error"] = error;
    }
    ServiceLog::Record("gallery", std::move(fields));
    return image;
}

GallerySaveResult ScriptedGallery::SaveImageToGallery(
    const PixelImage& image, const std::string& album, const std::string& fileName)
{
    GallerySaveResult result = Store(image.Width(), image.Height(), album, fileName);
    // Store has already settled the name and logged the save, so writing a file is an extra that
    // needs a saveFolder and a .png name. A .jpg save is granted and logged, but no file is
    // written for it.
    if (result.permission == GalleryPermission::Granted && !saveFolder.empty()
        && PictureFileTypeOf(fileName) == PictureFileType::Png)
        if (auto png = EncodePng(image))
            WriteSaved(result.fileName, *png);
    return result;
}

void ScriptedGallery::WriteSaved(const std::string& name, std::span<const uint8_t> bytes) const
{
    // The error code is not examined, because a folder that could not be made shows up as a failed
    // fopen just below.
    std::error_code ec;
    std::filesystem::create_directories(saveFolder, ec);
    const std::string path = (std::filesystem::path(saveFolder) / name).string();
    FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first in the condition so that the file is closed after a short write as well.
    // Its result matters because buffered bytes may reach the disk only at that point. A failure
    // is only logged, and the caller's save result stays granted.
    if ((out && std::fclose(out) != 0) || !written)
        Log::Warning("The gallery double could not write {} into {}.", name, saveFolder);
}

GallerySaveResult ScriptedGallery::SaveEncodedToGallery(std::span<const uint8_t> file, int width, int height,
    const std::string& album, const std::string& fileName)
{
    GallerySaveResult result = Store(width, height, album, fileName);
    // The bytes are already encoded, so they are kept and written as given for every accepted file
    // type, without the .png limit of SaveImageToGallery.
    if (result.permission == GalleryPermission::Granted) {
        lastEncoded.assign(file.begin(), file.end());
        if (!saveFolder.empty())
            WriteSaved(result.fileName, file);
    }
    return result;
}

GallerySaveResult ScriptedGallery::Store(int width, int height, const std::string& album, const std::string& fileName)
{
    GallerySaveResult result;
    result.permission = saveAnswer;
    // A name that fails these checks overrides saveAnswer, so the result is Denied even when the
    // double is set to grant saves.
    if (!IsPlainFileName(album) || !IsPlainFileName(fileName)
        || PictureFileTypeOf(fileName) == PictureFileType::Unknown) {
        Log::Error("Refused to save \"{}\" into \"{}\": give a plain file name ending in .png, .jpg or .jpeg.",
            fileName, album);
        result.permission = GalleryPermission::Denied;
    }
    if (result.permission == GalleryPermission::Granted) {
        // Names are tracked per album, so the same file name in two albums is no clash. Each try
        // numbers the original fileName, not the previous try, so suffixes do not pile up: a
        // second "cat.png" gets NumberedFileName("cat.png", 1), a third gets number 2.
        auto& names = albums[album];
        std::string name = fileName;
        for (int n = 1; names.count(name); ++n)
            name = NumberedFileName(fileName, n);
        names.insert(name);
        result.fileName = name;
        result.path = album + "/" + name;
        result.where = saveWhere;
    }
    // Refused saves are logged as well; their savedAs was never filled in, while fileName shows
    // what was asked for.
    ServiceLog::Record("gallery",
        { { "op", "save" }, { "album", album }, { "fileName", fileName }, { "width", width },
            { "height", height }, { "permission", GalleryPermissionName(result.permission) },
            { "savedAs", result.fileName } });
    return result;
}

// ---- Share sheet ----

bool ScriptedShareSheet::IsAppInstalled(const std::string& package)
{
    const bool answer = installed.count(package) != 0;
    ServiceLog::Record("share", { { "op", "isInstalled" }, { "package", package }, { "answer", answer } });
    return answer;
}

void ScriptedShareSheet::Share(ShareRequest request)
{
    ServiceLog::Record("share",
        { { "op", "share" }, { "file", request.file }, { "target", request.targetPackage }, { "text", request.text },
            { "link", request.link }, { "subject", request.subject }, { "sharedText", request.SharedText() } });
    // An empty chosenApp means that the user is taken to have picked the app the request was aimed
    // at; the name stays empty if there was no target either.
    const std::string app = chosenApp.empty() ? request.targetPackage : chosenApp;
    const ShareResult answer = result;
    Later([callback = std::move(request.callback), answer, app] {
        // Logged ahead of the callback, so the result stands in the log before anything the
        // callback itself records.
        ServiceLog::Record("share", { { "op", "result" }, { "result", ShareResultName(answer) }, { "app", app } });
        if (callback)
            callback(answer, app);
    });
}

// ---- Android bridge ----

AndroidObject RecordingAndroidBridge::Next() { return isAndroid ? AndroidObject { nextObject++ } : AndroidObject {}; }

bool RecordingAndroidBridge::HasUserAuthorizedPermission(const std::string& permission)
{
    // Off Android the answer is false whatever grantedPermissions contains.
    const bool answer = isAndroid && grantedPermissions.count(permission) != 0;
    ServiceLog::Record("android", { { "op", "hasPermission" }, { "permission", permission }, { "answer", answer } });
    return answer;
}

void RecordingAndroidBridge::RequestUserPermission(const std::string& permission)
{
    // Asking grants nothing: grantedPermissions is left as it is, so a later
    // HasUserAuthorizedPermission answers as before.
    ServiceLog::Record("android", { { "op", "requestPermission" }, { "permission", permission } });
}

AndroidObject RecordingAndroidBridge::NewObject(
    const std::string& className, const std::vector<AndroidValue>& arguments)
{
    // On Android, NewObject, CallStatic and CurrentActivity draw ids from the same counter, so an
    // id in the log points to one object.
    const AndroidObject o = Next();
    ServiceLog::Record(
        "android", { { "op", "new" }, { "class", className }, { "args", ArgsToJson(arguments) }, { "object", o.id } });
    return o;
}

AndroidValue RecordingAndroidBridge::GetStatic(const std::string& className, const std::string& field)
{
    // Off Android there is nothing to read; on a recorded "device" the field answers with its
    // own qualified name, so later calls show which constant they were given.
    AndroidValue value = isAndroid ? AndroidValue(className + "." + field) : AndroidValue();
    ServiceLog::Record("android", { { "op", "getStatic" }, { "class", className }, { "field", field } });
    return value;
}

AndroidValue RecordingAndroidBridge::CallStatic(
    const std::string& className, const std::string& method, const std::vector<AndroidValue>& arguments)
{
    // The id is taken here but not written to this record; it appears in the log only once the
    // object is passed to a later call.
    const AndroidObject o = Next();
    ServiceLog::Record("android",
        { { "op", "callStatic" }, { "class", className }, { "method", method }, { "args", ArgsToJson(arguments) } });
    return o ? AndroidValue(o) : AndroidValue();
}

AndroidValue RecordingAndroidBridge::Call(
    AndroidObject object, const std::string& method, const std::vector<AndroidValue>& arguments)
{
    ServiceLog::Record("android",
        { { "op", "call" }, { "object", object.id }, { "method", method }, { "args", ArgsToJson(arguments) } });
    // Instance calls always give the default value, so callers must cope with an answer that holds
    // no object.
    return {};
}

AndroidObject RecordingAndroidBridge::CurrentActivity()
{
    // Each call hands out a new id, so two requests for the activity give handles with different
    // numbers.
    const AndroidObject o = Next();
    ServiceLog::Record("android", { { "op", "currentActivity" }, { "object", o.id } });
    return o;
}

// ---- Web requests ----

void ScriptedWebRequests::Configure(const nlohmann::json& web, const std::string& baseDir)
{
    if (!web.is_object())
        return;
    for (const auto& item : web.items()) {
        const std::string& url = item.key();
        const nlohmann::json& spec = item.value();
        Response r;
        // A plain string is shorthand for an answer with that body. A value that is neither string
        // nor object still registers the address, with a default Response.
        if (spec.is_string()) {
            r.body = spec.get<std::string>();
        } else if (spec.is_object()) {
            const auto text = [&spec](const char* key) {
                const auto it = spec.find(key);
                return it != spec.end() && it->is_string() ? it->get<std::string>() : std::string();
            };
            const auto status = spec.find("status");
            // A missing or non-integer status counts as 200, so { "body": "ok" } alone describes a
            // successful answer.
            r.status = status != spec.end() && status->is_number_integer() ? status->get<int>() : 200;
            r.body = text("body");
            r.error = text("error");
            if (spec.contains("file") && spec["file"].is_string()) {
                const std::string path = ResolvePath(spec["file"].get<std::string>(), baseDir);
                // Only a regular file of a bounded size: a device such as /dev/zero has no end.
                constexpr size_t kMaxAnswerBytes = 16u << 20;
                // The limit, 16u << 20, is 16,777,216 bytes (16 MiB). A readable file replaces
                // "body"; an unreadable one replaces "error", which makes the request fail. An
                // "error" given next to a readable file stays in force.
                if (std::optional<std::string> bytes = ReadWholeFile(path, kMaxAnswerBytes)) {
                    r.body = std::move(*bytes);
                } else {
                    Log::Error("The scenario's web answer for {} names a file that cannot be read: {}", url, path);
                    r.error = "Cannot read " + path;
                }
            }
        }
        // Configuring the same address again replaces its earlier answer.
        responses[url] = std::move(r);
    }
}

ScriptedWebRequests::Response ScriptedWebRequests::Lookup(const std::string& url) const
{
    // Addresses are matched whole, query string included; there is no prefix or pattern matching.
    const auto it = responses.find(url);
    if (it != responses.end())
        return it->second;
    // An address without a scripted answer behaves like an unreachable host, so a forgotten entry
    // shows up as a failed request.
    Response none;
    none.status = 0;
    none.error = "Cannot connect to destination host";
    return none;
}

Async<WebTextResponse> ScriptedWebRequests::GetText(const std::string& url)
{
    ServiceLog::Record("web", { { "op", "getText" }, { "url", url } });
    AsyncSource<WebTextResponse> source;
    // The answer is copied now and the lambda does not capture the double, so it can be
    // reconfigured or replaced before the result is delivered.
    const Response r = Lookup(url);
    Later([source, r, url] {
        WebTextResponse answer;
        // A scripted error stands for no HTTP answer at all and outranks the status: status 503
        // with error "timeout" reports 0 and "timeout". Without the error, 503 is reported with
        // its HTTP text, and the scripted body is dropped.
        answer.status = r.error.empty() ? r.status : 0;
        if (!r.error.empty())
            answer.error = r.error;
        else if (r.status < 200 || r.status >= 300)
            answer.error = HttpErrorText(r.status);
        else {
            answer.success = true;
            answer.body = r.body;
        }
        // The record has to come before Resolve, which moves answer away.
        ServiceLog::Record("web",
            { { "op", "response" }, { "url", url }, { "status", answer.status }, { "success", answer.success },
                { "bytes", answer.body.size() }, { "error", answer.error } });
        source.Resolve(std::move(answer));
    });
    return source.GetAsync();
}

Async<WebImageResponse> ScriptedWebRequests::GetImage(const std::string& url)
{
    ServiceLog::Record("web", { { "op", "getImage" }, { "url", url } });
    AsyncSource<WebImageResponse> source;
    const Response r = Lookup(url);
    // The decoder is copied along with the answer, so one installed after this call applies only
    // to later requests.
    Later([source, r, url, decode = decoder] {
        WebImageResponse answer;
        answer.status = r.error.empty() ? r.status : 0;
        if (!r.error.empty()) {
            answer.error = r.error;
        } else if (r.status < 200 || r.status >= 300) {
            answer.error = HttpErrorText(r.status);
        } else {
            std::string error = "no picture decoder is installed";
            const auto* data = reinterpret_cast<const uint8_t*>(r.body.data());
            // A failed decode keeps the HTTP status: a 200 whose body is no picture gives status
            // 200 with success false and the decoder's error, or the text above if there is no
            // decoder.
            std::unique_ptr<PixelImage> image = decode ? decode({ data, r.body.size() }, error) : nullptr;
            if (image) {
                answer.success = true;
                answer.image = std::move(image);
            } else {
                answer.error = error;
            }
        }
        ServiceLog::Record("web",
            { { "op", "response" }, { "url", url }, { "status", answer.status }, { "success", answer.success },
                { "error", answer.error } });
        source.Resolve(std::move(answer));
    });
    return source.GetAsync();
}

// ---- Settings store ----

int MemoryPrefsStore::GetInt(const std::string& key, int defaultValue)
{
    // Integers and strings live in separate maps, so a key written with SetString is still missing
    // here. find is used because operator[] would store a zero for a key that was only read.
    const auto it = values.find(key);
    const int value = it == values.end() ? defaultValue : it->second;
    ServiceLog::Record("prefs", { { "op", "get" }, { "key", key }, { "default", defaultValue }, { "value", value } });
    return value;
}

void MemoryPrefsStore::SetInt(const std::string& key, int value)
{
    ServiceLog::Record("prefs", { { "op", "set" }, { "key", key }, { "value", value } });
    values[key] = value;
}

std::string MemoryPrefsStore::GetString(const std::string& key, const std::string& defaultValue)
{
    const auto it = texts.find(key);
    const std::string value = it == texts.end() ? defaultValue : it->second;
    ServiceLog::Record("prefs", { { "op", "getString" }, { "key", key }, { "default", defaultValue }, { "value", value } });
    return value;
}

void MemoryPrefsStore::SetString(const std::string& key, const std::string& value)
{
    ServiceLog::Record("prefs", { { "op", "setString" }, { "key", key }, { "value", value } });
    texts[key] = value;
}

void MemoryPrefsStore::Save()
{
    ServiceLog::Record("prefs", { { "op", "save" } });
    // Copies the integers as they are now, so saved can be compared with values to see whether a
    // SetInt was followed by a Save.
    saved = values;
}

// ---- Analytics ----

Async<DependencyStatus> RecordingAnalytics::CheckAndFixDependencies()
{
    ServiceLog::Record("analytics", { { "op", "checkDependencies" } });
    AsyncSource<DependencyStatus> source;
    // Copied so that the posted lambda delivers the status set at the time of the call. Nothing is
    // checked or repaired; the setting is the answer.
    const DependencyStatus answer = status;
    Later([source, answer] {
        ServiceLog::Record("analytics",
            { { "op", "dependencies" }, { "status", static_cast<int>(answer) },
                { "name", DependencyStatusName(answer) } });
        source.Resolve(answer);
    });
    return source.GetAsync();
}

void RecordingAnalytics::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters)
{
    // Uses the shared helper, so events are logged with "event" and "params" and not with the "op"
    // field of the dependency records.
    RecordAnalyticsEvent(name, parameters);
}

// ---- Social-network SDK ----

bool RecordingSocialSdk::IsInitialized()
{
    ServiceLog::Record("social", { { "op", "isInitialized" }, { "answer", initialized } });
    return initialized;
}

void RecordingSocialSdk::Init(std::function<void()> onComplete)
{
    ServiceLog::Record("social", { { "op", "init" } });
    Later([this, onComplete = std::move(onComplete)] {
        // IsInitialized keeps answering false between Init and this point. The flag is set before
        // onComplete so that a callback which asks again, or goes on to activate the app, finds
        // the SDK initialised.
        initialized = true;
        ServiceLog::Record("social", { { "op", "initialized" } });
        if (onComplete)
            onComplete();
    });
}

void RecordingSocialSdk::ActivateApp()
{
    // Counts every call, before or after Init has completed, and logs the running total.
    ++activations;
    ServiceLog::Record("social", { { "op", "activateApp" }, { "count", activations } });
}

// ---- In-app review ----

Async<ReviewRequestResult> ScriptedReview::RequestReviewFlow()
{
    ServiceLog::Record("review", { { "op", "request" } });
    AsyncSource<ReviewRequestResult> source;
    // Id 0 marks a failed request, and LaunchReviewFlow refuses it. Only a successful request
    // advances nextInfo, so failures leave no gaps in the ids.
    ReviewRequestResult answer { requestAnswer, { requestAnswer == ReviewErrorCode::NoError ? nextInfo++ : 0 } };
    Later([source, answer] {
        ServiceLog::Record("review", { { "op", "requested" }, { "error", ReviewErrorCodeName(answer.error) } });
        source.Resolve(answer);
    });
    return source.GetAsync();
}

Async<ReviewErrorCode> ScriptedReview::LaunchReviewFlow(const ReviewInfo& info)
{
    ServiceLog::Record("review", { { "op", "launch" }, { "info", info.id } });
    AsyncSource<ReviewErrorCode> source;
    // An info from a failed request gives ErrorLaunchingFlow whatever launchAnswer says; other ids
    // are accepted without checking that they were handed out.
    const ReviewErrorCode answer = info.id == 0 ? ReviewErrorCode::ErrorLaunchingFlow : launchAnswer;
    Later([source, answer] {
        ServiceLog::Record("review", { { "op", "launched" }, { "error", ReviewErrorCodeName(answer) } });
        source.Resolve(answer);
    });
    return source.GetAsync();
}

// ---- Haptics ----

void RecordingHaptics::Vibrate() { ServiceLog::Record("haptic", { { "op", "vibrate" } }); }

void RecordingHaptics::UtilityVibrate() { ServiceLog::Record("haptic", { { "op", "utilityVibrate" } }); }

void RecordingHaptics::Haptic(HapticType type, bool defaultToRegularVibrate)
{
    // Logs the enumerator's number beside its name, so a value that HapticTypeName does not know
    // can still be told from None.
    ServiceLog::Record("haptic",
        { { "op", "haptic" }, { "type", HapticTypeName(type) }, { "code", static_cast<int>(type) },
            { "defaultToRegularVibrate", defaultToRegularVibrate } });
}

// ---- Files ----

RecordingFiles::RecordingFiles(std::string folder)
    : root(std::move(folder))
{
}

std::string RecordingFiles::Folder(const char* name)
{
    // Without a folder from the constructor, a root is made on first use and kept for later calls.
    // An unset or empty TMPDIR falls back to /tmp.
    if (root.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp && *tmp ? tmp : "/tmp";
        std::string pattern = CombinePath(base, "studio-files-XXXXXX");
        // mkdtemp replaces the six X characters in pattern itself, which is why pattern then holds
        // the real name. If it fails, the process id makes the name: process 4321 gets
        // "studio-files-4321".
        if (mkdtemp(pattern.data()))
            root = pattern;
        else
            root = CombinePath(base, "studio-files-" + std::to_string(getpid()));
        madeRoot = true;
    }
    ::mkdir(root.c_str(), 0755);
    // The folders are made on every call and an existing one is no error, so a folder deleted in
    // the meantime comes back. mkdir creates one level only, so the parent of root must already
    // exist.
    const std::string path = CombinePath(root, name);
    ::mkdir(path.c_str(), 0755);
    return path;
}

RecordingFiles::~RecordingFiles()
{
    // Only a root chosen by Folder is deleted with its contents; a folder passed to the
    // constructor belongs to the caller and stays on disk.
    if (madeRoot) {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
}

std::string RecordingFiles::TemporaryCachePath() { return Folder("cache"); }
std::string RecordingFiles::PersistentDataPath() { return Folder("data"); }
std::string RecordingFiles::DesktopPath() { return Folder("desktop"); }

bool RecordingFiles::WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes)
{
    return WriteAllBytesRecorded(path, bytes);
}

bool RecordingFiles::OpenUrl(const std::string& url)
{
    // Nothing is really opened: the answer is the check's verdict. Refused addresses are logged
    // with opened false but are not added to the opened list.
    const bool allowed = AllowUrlToOpen(url);
    ServiceLog::Record("url", { { "url", url }, { "opened", allowed } });
    if (allowed)
        opened.push_back(url);
    return allowed;
}

// ---- All together ----

void ScriptedServices::Install() const
{
    // The registry shares ownership of the doubles, so settings changed on this object after
    // Install still affect what components see.
    Services::SetDialogs(dialogs);
    Services::SetAds(ads);
    Services::SetGallery(gallery);
    Services::SetShare(share);
    Services::SetAndroid(android);
    Services::SetWeb(web);
    Services::SetPrefs(prefs);
    Services::SetAnalytics(analytics);
    Services::SetSocial(social);
    Services::SetReview(review);
    Services::SetHaptics(haptics);
    Services::SetFiles(files);
}

void ScriptedServices::Configure(const nlohmann::json& scenario, const std::string& baseDir)
{
    if (!scenario.is_object())
        return;
    if (auto it = scenario.find("prefs"); it != scenario.end() && it->is_object())
        for (const auto& [key, value] : it->items()) {
            // Values are written straight into the maps, so preparing the store leaves no "prefs"
            // records. Other types, such as true or 1.5, are skipped.
            if (value.is_number_integer())
                prefs->values[key] = value.get<int>();
            else if (value.is_string())
                prefs->texts[key] = value.get<std::string>();
        }
    // Each entry answers one PickImage call, in order. A string is a path resolved against
    // baseDir; anything else, such as null, is a pick that yields no picture. Entries are
    // appended, so configuring twice lengthens the queue.
    if (auto it = scenario.find("gallery"); it != scenario.end() && it->is_array())
        for (const auto& answer : *it)
            gallery->answers.push_back(answer.is_string()
                    ? std::optional<std::string>(ResolvePath(answer.get<std::string>(), baseDir))
                    : std::nullopt);
    // No type test is needed for "ads" and "web", because both Configure functions ignore a value
    // that is not an object.
    if (auto it = scenario.find("ads"); it != scenario.end())
        ads->Configure(*it);
    if (auto it = scenario.find("web"); it != scenario.end())
        web->Configure(*it, baseDir);
    // Adds to the installed packages without removing earlier ones; entries that are not strings
    // are passed over.
    if (auto it = scenario.find("apps"); it != scenario.end() && it->is_array())
        for (const auto& app : *it)
            if (app.is_string())
                share->installed.insert(app.get<std::string>());
}

} // namespace studio
