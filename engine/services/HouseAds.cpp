/*
 * Draws full-screen adverts and a banner on one service overlay and runs their timing from a frame
 * hook. Start begins a delay, and Tick, called by the hook, turns the service ready once it has
 * passed and keeps the reward countdown's text current. The full-screen requests pass through
 * OpenFullScreen and end in CloseAdvert, with showing as the shared state that admits one at a
 * time. The banner has its own reference and does not touch showing. Requests, refusals and
 * closings go to the service log as "ad" records.
 */
#include "engine/services/HouseAds.h"

#include "engine/core/Engine.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"
#include "engine/services/ServiceLog.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <cmath>

namespace studio {

namespace {

const char* ShowingName(HouseAds::Showing s)
{
    switch (s) {
    case HouseAds::Showing::AppOpen:
        return "appOpen";
    case HouseAds::Showing::Interstitial:
        return "interstitial";
    case HouseAds::Showing::Rewarded:
        return "rewarded";
    case HouseAds::Showing::Nothing:
        break;
    }
    return "nothing";
}

} // namespace

HouseAds::HouseAds(Engine& e, HouseAdsSettings s)
    : engine(&e)
    , settings(std::move(s))
{
    // The hook captures this, so it must not outlive the object; the destructor takes it out.
    hook = engine->AddHook(FramePhase::AfterRoutines, [this] { Tick(); });
}

HouseAds::~HouseAds()
{
    // Compares the pointer before using it: the hook is removed only while the engine it was added
    // to is still the current one.
    if (Engine::Current() == engine)
        engine->RemoveHook(FramePhase::AfterRoutines, hook);
}

void HouseAds::Start()
{
    // Repeated calls are recorded too, but they return before startedAt is set, so they cannot
    // push readiness further away.
    ServiceLog::Record("ad", { { "op", "start" }, { "alreadyStarted", started } });
    if (started)
        return;
    started = true;
    startedAt = Time::time();
}

bool HouseAds::Dropped(const char* op, const char* why)
{
    ServiceLog::Record("ad", { { "op", op }, { "shown", false }, { "dropped", why } });
    return true;
}

// An open banner does not affect the answer; only a full-screen advert does.
bool HouseAds::IsAppOpenAdAvailable()
{
    // House adverts never run out: one is there whenever the service is ready and free.
    const bool answer = ready && settings.canShowAds && showing == Showing::Nothing;
    ServiceLog::Record("ad", { { "op", "appOpenAvailable" }, { "answer", answer } });
    return answer;
}

void HouseAds::ShowAppOpenAd()
{
    // The order of the tests decides which reason is recorded when several apply: "not ready"
    // comes before the others.
    if (!ready)
        Dropped("appOpen", "not ready");
    else if (!settings.canShowAds)
        Dropped("appOpen", "adverts may not be shown");
    else if (showing != Showing::Nothing)
        Dropped("appOpen", "another advert is open");
    else
        OpenFullScreen(Showing::AppOpen);
}

void HouseAds::ShowInterstitial()
{
    if (!ready)
        Dropped("interstitial", "not ready");
    else if (!settings.canShowAds)
        Dropped("interstitial", "adverts may not be shown");
    else if (showing != Showing::Nothing)
        Dropped("interstitial", "another advert is open");
    else
        OpenFullScreen(Showing::Interstitial);
}

// canShowAds is not consulted here. A dropped request returns before its callback is stored, so
// onComplete is not called and the callback of a video already open is not overwritten.
void HouseAds::ShowRewardedVideo(std::function<void(bool)> onComplete)
{
    if (!ready) {
        Dropped("rewarded", "not ready");
        return;
    }
    if (showing != Showing::Nothing) {
        Dropped("rewarded", "another advert is open");
        return;
    }
    rewardedComplete = std::move(onComplete);
    OpenFullScreen(Showing::Rewarded);
}

void HouseAds::ShowBanner(BannerPosition position, BannerSize size)
{
    if (!ready || !settings.canShowAds) {
        ServiceLog::Record("ad",
            { { "op", "banner" }, { "position", static_cast<int>(position) }, { "size", static_cast<int>(size) },
                { "shown", false }, { "dropped", ready ? "adverts may not be shown" : "not ready" } });
        return;
    }
    // Takes away the previous strip, so a repeated call replaces the banner instead of stacking a
    // second one. A refused request has already returned and leaves the existing banner alone.
    ServiceOverlay::Remove(banner);
    Scene& scene = engine->GetScene();
    SceneObject& root = overlay.Root(scene);
    // Standard 320 x 50, large 320 x 100, medium rectangle 300 x 250 (density-independent units,
    // three canvas units each on the reference screen).
    Vector2 dims { 1080, 150 };
    if (size == BannerSize::LargeBanner)
        dims = { 1080, 300 };
    else if (size == BannerSize::MediumRectangle)
        dims = { 900, 750 };
    // The strip is anchored to the middle of the chosen edge and moved inwards by half its height:
    // a standard banner 150 units high gets -75 at the top and 75 at the bottom.
    const bool top = position == BannerPosition::Top;
    SceneObject& strip = ServiceOverlay::Panel(scene, root, "Banner", Color(0.12f, 0.12f, 0.16f, 1), dims,
        { 0.5f, top ? 1.0f : 0.0f }, { 0, top ? -dims.y / 2 : dims.y / 2 });
    ServiceOverlay::Label(scene, strip, "BannerText", "Montage Studio \u2014 house advert", 40, Color::White(), dims);
    banner = &strip;
    ServiceLog::Record("ad",
        { { "op", "banner" }, { "position", static_cast<int>(position) }, { "size", static_cast<int>(size) },
            { "shown", true } });
}

void HouseAds::HideBanner()
{
    // wasShown has to be read before the removal below.
    ServiceLog::Record("ad", { { "op", "hideBanner" }, { "wasShown", banner.IsAlive() } });
    ServiceOverlay::Remove(banner);
}

bool HouseAds::CanShowAds()
{
    ServiceLog::Record("ad", { { "op", "canShowAds" }, { "answer", settings.canShowAds } });
    return settings.canShowAds;
}

float HouseAds::RewardSecondsLeft() const
{
    // Zero also means that no rewarded video is open, so a caller that wants to know whether a
    // reward was earned must check showing as well.
    if (showing != Showing::Rewarded)
        return 0;
    // With 5 rewarded seconds and an opening at time 10, time 12 gives 3 and time 16 gives 0, not
    // -1.
    return std::max(0.0f, settings.rewardedSeconds - static_cast<float>(Time::time() - openedAt));
}

void HouseAds::OpenFullScreen(Showing kind)
{
    // showing and openedAt must be set before the Tick at the end, which computes the countdown
    // from both.
    showing = kind;
    openedAt = Time::time();
    ServiceLog::Record("ad", { { "op", ShowingName(kind) }, { "shown", true } });

    Scene& scene = engine->GetScene();
    SceneObject& root = overlay.Root(scene);
    SceneObject& panel = ServiceOverlay::Blocker(scene, root, "Advert", Color(0.08f, 0.1f, 0.2f, 1));
    advert = &panel;
    const char* heading = kind == Showing::Rewarded ? "Rewarded video" : "Advertisement";
    // Held from the top edge, not the centre: on a landscape or desktop screen the overlay is
    // shorter than 1400 units and a centred offset put the heading above the screen.
    TextLabel& headingLabel = ServiceOverlay::Label(
        scene, panel, "AdvertHeading", heading, 44, Color(0.7f, 0.75f, 0.9f, 1), { 1000, 100 }, { 0, -260 });
    headingLabel.Rect().anchorMin = headingLabel.Rect().anchorMax = { 0.5f, 1 };
    ServiceOverlay::Label(scene, panel, "AdvertText", settings.advertText, 64, Color::White(), { 1000, 400 });
    // Other kinds leave countdown empty, which is how Tick knows there is no text to update.
    if (kind == Showing::Rewarded)
        countdown = &ServiceOverlay::Label(
            scene, panel, "AdvertCountdown", "", 48, Color::White(), { 1000, 100 }, { 0, -400 });
    Button& close = ServiceOverlay::MakeButton(
        scene, panel, "AdvertClose", "\u2715", { 130, 130 }, { 0, 0 }, [this] { CloseAdvert(); }, Color(0, 0, 0, 0.6f));
    // Moves the button from the panel's centre to its top right corner; the negative offset then
    // brings it back inside.
    close.Rect().anchorMin = close.Rect().anchorMax = { 1, 1 };
    close.Rect().anchoredPosition = { -100, -100 };
    // Fills in the countdown at once, so the label does not stay empty until the next frame hook.
    Tick();
}

void HouseAds::CloseAdvert()
{
    // A second close finds nothing open and does nothing, so the reward callback cannot be posted
    // twice.
    if (showing == Showing::Nothing)
        return;
    const Showing was = showing;
    // Must be worked out while showing still says Rewarded. After the reset below
    // RewardSecondsLeft returns 0, and a video closed early would count as earned.
    const bool earned = was == Showing::Rewarded && RewardSecondsLeft() <= 0;
    showing = Showing::Nothing;
    ServiceOverlay::Remove(advert);
    // The label belongs to the panel just removed, so Tick must no longer write to it.
    countdown.Reset();
    ServiceFields fields { { "op", "closed" }, { "advert", ShowingName(was) } };
    if (was == Showing::Rewarded)
        fields["earned"] = earned;
    ServiceLog::Record("ad", std::move(fields));
    if (was == Showing::Rewarded && rewardedComplete) {
        // Called once, after the video has closed, on a later frame as a real service does.
        MainThread::Post([complete = std::move(rewardedComplete), earned] { complete(earned); });
        // A moved-from std::function has an unspecified state; clearing it makes the test above
        // reliable for the next video.
        rewardedComplete = nullptr;
    }
}

void HouseAds::Tick()
{
    // With a start at time 2 and a delay of 0.5, the first tick at 2.5 or later makes the service
    // ready. Nothing sets ready back to false, so this is recorded once.
    if (started && !ready && Time::time() - startedAt >= settings.readyDelay) {
        ready = true;
        ServiceLog::Record("ad", { { "op", "ready" } });
    }
    if (TextLabel* label = countdown.Get()) {
        const float left = RewardSecondsLeft();
        // Rounding up shows 4.2 seconds as 5 and 0.1 as 1, so the text does not reach zero before
        // the reward is earned.
        label->text = left > 0 ? fmt::format("Reward in {} s", static_cast<int>(std::ceil(left)))
                               : std::string("Reward earned \u2014 close to continue");
    }
}

} // namespace studio
