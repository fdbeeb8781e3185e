// The registry through which components reach the platform services.
//
// The backend installs its implementations at start-up; tests install the recording doubles
// (ScriptedServices). A service nobody installed is a recording double made on first use, so a
// component never finds a hole, and every call still shows in the service log. Main thread only.
#pragma once

#include "engine/services/AdService.h"
#include "engine/services/Analytics.h"
#include "engine/services/AndroidBridge.h"
#include "engine/services/Files.h"
#include "engine/services/Gallery.h"
#include "engine/services/HapticFeedback.h"
#include "engine/services/InAppReview.h"
#include "engine/services/NativeDialogs.h"
#include "engine/services/PrefsStore.h"
#include "engine/services/ShareSheet.h"
#include "engine/services/SocialSdk.h"
#include "engine/services/WebRequests.h"

#include <memory>

namespace studio {

class Services {
public:
    static NativeDialogs& Dialogs();
    static AdService& Ads();
    static studio::Gallery& Gallery();
    static ShareSheet& Share();
    static AndroidBridge& Android();
    static WebRequests& Web();
    static PrefsStore& Prefs();
    static studio::Analytics& Analytics();
    static SocialSdk& Social();
    static InAppReview& Review();
    static HapticFeedback& Haptics();
    static studio::Files& Files();

    static void SetDialogs(std::shared_ptr<NativeDialogs> service);
    static void SetAds(std::shared_ptr<AdService> service);
    static void SetGallery(std::shared_ptr<studio::Gallery> service);
    static void SetShare(std::shared_ptr<ShareSheet> service);
    static void SetAndroid(std::shared_ptr<AndroidBridge> service);
    static void SetWeb(std::shared_ptr<WebRequests> service);
    static void SetPrefs(std::shared_ptr<PrefsStore> service);
    static void SetAnalytics(std::shared_ptr<studio::Analytics> service);
    static void SetSocial(std::shared_ptr<SocialSdk> service);
    static void SetReview(std::shared_ptr<InAppReview> service);
    static void SetHaptics(std::shared_ptr<HapticFeedback> service);
    static void SetFiles(std::shared_ptr<studio::Files> service);

    // Drops every installed service (tests, shutdown); the next use makes doubles again.
    static void Reset();
};

} // namespace studio
