// The mobile ad service: an app-open advert, interstitials, a banner and rewarded videos.
//
// All calls come on the main thread and return at once. Until the service is ready after
// Start, show requests are dropped and the app-open query answers false. While CanShowAds()
// answers false, app-open, interstitial and banner requests are dropped; rewarded videos are not
// affected. A request that cannot be served is dropped silently (and recorded as an "ad" call
// with "dropped": true).
//
// App-state changes come from the backend: it calls NotifyAppState when the whole app goes to
// the background or comes back, and every subscribed handler is called once.
#pragma once

#include "engine/core/Event.h"

#include <functional>

namespace studio {

enum class AppState { Background = 0, Foreground = 1 };
// Banner position and size codes as the app passes them.
enum class BannerPosition { Bottom = 0, Top = 1 };
enum class BannerSize { Banner = 0, LargeBanner = 1, MediumRectangle = 2 };

const char* AppStateName(AppState state);

class AdService {
public:
    virtual ~AdService() = default;

    virtual void Start() = 0;
    virtual bool IsAppOpenAdAvailable() = 0;
    virtual void ShowAppOpenAd() = 0;
    virtual void ShowInterstitial() = 0;
    virtual void ShowBanner(BannerPosition position, BannerSize size) = 0;
    virtual void HideBanner() = 0;
    // onComplete is called once after the video closes: true when watched to the end, false
    // when closed early. Never called when nothing was shown.
    virtual void ShowRewardedVideo(std::function<void(bool)> onComplete) = 0;
    virtual bool CanShowAds() = 0;

    SubscriptionId SubscribeAppState(std::function<void(AppState)> handler);
    void UnsubscribeAppState(SubscriptionId id);
    // Called by the backend on the main thread.
    void NotifyAppState(AppState state);

private:
    Event<AppState> appStateChanged;
};

} // namespace studio
