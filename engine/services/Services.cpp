/*
 * Holds one shared pointer per platform service in a single static registry. The Set functions
 * replace a slot, and the getters return what the slot holds, first filling an empty one with a
 * scripted or recording double. Because that double is stored, later calls reach the same object
 * and the state it has gathered. Nothing here locks, so installing and fetching belong on one
 * thread.
 */
#include "engine/services/Services.h"

#include "engine/services/scripted/ScriptedServices.h"

namespace studio {

namespace {

struct Registry {
    std::shared_ptr<NativeDialogs> dialogs;
    std::shared_ptr<AdService> ads;
    std::shared_ptr<Gallery> gallery;
    std::shared_ptr<ShareSheet> share;
    std::shared_ptr<AndroidBridge> android;
    std::shared_ptr<WebRequests> web;
    std::shared_ptr<PrefsStore> prefs;
    std::shared_ptr<Analytics> analytics;
    std::shared_ptr<SocialSdk> social;
    std::shared_ptr<InAppReview> review;
    std::shared_ptr<HapticFeedback> haptics;
    std::shared_ptr<Files> files;
};

Registry& TheRegistry()
{
    static Registry r;
    return r;
}

// Double is named by the caller and T is deduced from the slot: OrDouble<ScriptedAds>(ads) has T =
// AdService, so Double must derive from T and be default constructible.
template <typename Double, typename T> T& OrDouble(std::shared_ptr<T>& slot)
{
    if (!slot)
        slot = std::make_shared<Double>();
    return *slot;
}

} // namespace

// The getters lend a reference without sharing ownership. A later Set or Reset can destroy the
// object behind it, so fetch the service again instead of storing the reference.
NativeDialogs& Services::Dialogs() { return OrDouble<ScriptedDialogs>(TheRegistry().dialogs); }
AdService& Services::Ads() { return OrDouble<ScriptedAds>(TheRegistry().ads); }
Gallery& Services::Gallery() { return OrDouble<ScriptedGallery>(TheRegistry().gallery); }
ShareSheet& Services::Share() { return OrDouble<ScriptedShareSheet>(TheRegistry().share); }
AndroidBridge& Services::Android() { return OrDouble<RecordingAndroidBridge>(TheRegistry().android); }
WebRequests& Services::Web() { return OrDouble<ScriptedWebRequests>(TheRegistry().web); }
PrefsStore& Services::Prefs() { return OrDouble<MemoryPrefsStore>(TheRegistry().prefs); }
Analytics& Services::Analytics() { return OrDouble<RecordingAnalytics>(TheRegistry().analytics); }
SocialSdk& Services::Social() { return OrDouble<RecordingSocialSdk>(TheRegistry().social); }
InAppReview& Services::Review() { return OrDouble<ScriptedReview>(TheRegistry().review); }
HapticFeedback& Services::Haptics() { return OrDouble<RecordingHaptics>(TheRegistry().haptics); }
Files& Services::Files() { return OrDouble<RecordingFiles>(TheRegistry().files); }

// Passing null empties the slot, and the next getter call then makes a new double.
void Services::SetDialogs(std::shared_ptr<NativeDialogs> s) { TheRegistry().dialogs = std::move(s); }
void Services::SetAds(std::shared_ptr<AdService> s) { TheRegistry().ads = std::move(s); }
void Services::SetGallery(std::shared_ptr<studio::Gallery> s) { TheRegistry().gallery = std::move(s); }
void Services::SetShare(std::shared_ptr<ShareSheet> s) { TheRegistry().share = std::move(s); }
void Services::SetAndroid(std::shared_ptr<AndroidBridge> s) { TheRegistry().android = std::move(s); }
void Services::SetWeb(std::shared_ptr<WebRequests> s) { TheRegistry().web = std::move(s); }
void Services::SetPrefs(std::shared_ptr<PrefsStore> s) { TheRegistry().prefs = std::move(s); }
void Services::SetAnalytics(std::shared_ptr<studio::Analytics> s) { TheRegistry().analytics = std::move(s); }
void Services::SetSocial(std::shared_ptr<SocialSdk> s) { TheRegistry().social = std::move(s); }
void Services::SetReview(std::shared_ptr<InAppReview> s) { TheRegistry().review = std::move(s); }
void Services::SetHaptics(std::shared_ptr<HapticFeedback> s) { TheRegistry().haptics = std::move(s); }
void Services::SetFiles(std::shared_ptr<studio::Files> s) { TheRegistry().files = std::move(s); }

// Only the registry's own shares are released; a service that someone else also holds, such as a
// double kept by ScriptedServices, lives on.
void Services::Reset() { TheRegistry() = Registry {}; }

} // namespace studio
