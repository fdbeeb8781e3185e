/*
 * Turns user actions into named analytics events: the Log methods build the parameters and hand
 * them to Send, which passes them to the analytics service. Share targets that arrive as text go
 * through LogShareEvent to the method for that target, and all of those end in LogShare. Awake
 * settles which copy is the live one, and only that copy runs the dependency check from Start.
 * FacebookInit is separate and deals only with the social SDK.
 */
#include "Scripts/FirebaseManager.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/services/Analytics.h"
#include "engine/services/Services.h"
#include "engine/services/SocialSdk.h"

namespace studio {

namespace {
void Send(const std::string& event, std::vector<AnalyticsParameter> parameters)
{
    Services::Analytics().LogEvent(event, parameters);
}
// Indexes are sent as text, so 3 becomes "index_3"; counts and stars go out as numbers.
std::string IndexText(int index) { return fmt::format("index_{}", index); }
} // namespace

void FirebaseManager::Awake()
{
    // An empty reference or one to this very component lets the registration go ahead.
    if (FirebaseManager* live = Instance.Get(); live && live != this) {
        GetScene().Destroy(this);
        return;
    }
    Instance = this;
    // Stays false on a copy that gave way above, so its Start, should it still run, does not
    // repeat the check.
    registered = true;
    GetScene().DontDestroyOnLoad(Object());
}

void FirebaseManager::Start()
{
    if (registered)
        StartRoutine(CheckDependencies());
}

Routine FirebaseManager::CheckDependencies()
{
    const DependencyStatus status = co_await Services::Analytics().CheckAndFixDependencies();
    // Only the presence of a value counts, as HasApp tests has_value; the 0 itself still means
    // available.
    if (status == DependencyStatus::Available)
        app = 0;
    else
        Log::Error("Could not resolve all Firebase dependencies: {}", DependencyStatusName(status));
}

void FirebaseManager::LogBGSelectEvent(int index, const std::string& groupName)
{
    Send("select_bg", {{"bg_group_name", groupName}, {"bg_select_index", IndexText(index)}});
}

void FirebaseManager::LogFGSelectEvent(int index, const std::string& groupName)
{
    Send("select_fg", {{"fg_group_name", groupName}, {"fg_select_index", IndexText(index)}});
}

void FirebaseManager::LogStickerSelectEvent(int index, const std::string& groupName)
{
    Send("select_sticker", {{"sticker_group_name", groupName}, {"sticker_select_index", IndexText(index)}});
}

void FirebaseManager::LogPicuteExportEvent(int64_t count)
{
    Send("picture_export", {{AnalyticsNames::kParameterQuantity, count}});
}

void FirebaseManager::LogShare(const char* content)
{
    Send(AnalyticsNames::kEventShare, {{AnalyticsNames::kParameterContent, content}});
}

void FirebaseManager::LogShareToWhatsAppEvent() { LogShare("WhatsApp"); }
void FirebaseManager::LogShareToFacebookEvent() { LogShare("Facebook"); }
void FirebaseManager::LogShareToXEvent() { LogShare("X"); }
void FirebaseManager::LogShareToInstagramEvent() { LogShare("Instagram"); }
void FirebaseManager::LogShareToTiktokEvent() { LogShare("Tiktok"); }
void FirebaseManager::LogShareToOtherEvent() { LogShare("Other"); }

void FirebaseManager::LogShareEvent(const std::string& shareTarget)
{
    if (shareTarget == "WhatsApp")
        LogShareToWhatsAppEvent();
    else if (shareTarget == "Facebook")
        LogShareToFacebookEvent();
    else if (shareTarget == "X")
        LogShareToXEvent();
    else if (shareTarget == "Instagram")
        LogShareToInstagramEvent();
    else if (shareTarget == "Tiktok")
        LogShareToTiktokEvent();
    else if (shareTarget == "Other")
        LogShareToOtherEvent();
}

void FirebaseManager::LogRateEvent(int64_t stars)
{
    Send("rate_stars", {{AnalyticsNames::kParameterContent, stars}});
}

void FirebaseManager::LogPromotionBoxClickedEvent(const std::string& url)
{
    Send(AnalyticsNames::kEventViewPromotion, {{"promoted_item", url}});
}

// An SDK that is already initialised, as after a scene reload, is activated at once; otherwise
// activation has to wait for the callback of Init. That callback captures nothing and fetches the
// service again, so it does not depend on this component still being alive.
void FacebookInit::Awake()
{
    SocialSdk& sdk = Services::Social();
    if (sdk.IsInitialized()) {
        sdk.ActivateApp();
        return;
    }
    sdk.Init([] { Services::Social().ActivateApp(); });
}

} // namespace studio
