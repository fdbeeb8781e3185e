// The one place the app reaches the ad service through: starts it, shows an app-open advert
// when the app comes back to the foreground (but not on the return from the gallery picker),
// turns every third selection of a kind into an interstitial, and forwards the other requests.
//
// A singleton that outlives scene reloads: the first copy registers itself and survives; a
// later copy (each reload brings one) destroys its own object at creation. Its counters belong
// to the registered copy, so they count over one run of the app and are never stored.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/services/AdService.h"

#include <cstdint>
#include <functional>

namespace studio {

class AdsManager : public Component {
public:
    static inline Ref<AdsManager> Instance;
    // True means the next return to the foreground comes back from the gallery picker. The
    // photo import sets it before opening the picker; only the coordinator clears it.
    static inline bool GoingToBackgroundForGallery = false;

    void ShowInterstitial_FG() { AdvanceEveryThird(timesSelectFG); }
    void ShowInterstitial_BG() { AdvanceEveryThird(timesSelectBG); }
    void ShowInterstitial_Sticker() { AdvanceEveryThird(timesSelectSticker); }
    void ShowInterstitial_TextTool() { AdvanceEveryThird(timesSelectTextTool); }
    // An interstitial at once, without counting (after every completed export).
    void ShowInterstitial();
    // A banner at the bottom in the standard banner size.
    void ShowBanner();
    void HideBanner();
    // onComplete goes to the service unchanged.
    void ShowRewardedVideo(std::function<void(bool)> onComplete);
    bool CanShowAds();

    // Subscribed to the service's app-state notification; state is Background 0 or Foreground 1.
    void OnAppStateChanged(AppState state);

    int32_t TimesSelectFG() const { return timesSelectFG; }
    int32_t TimesSelectBG() const { return timesSelectBG; }
    int32_t TimesSelectSticker() const { return timesSelectSticker; }
    int32_t TimesSelectTextTool() const { return timesSelectTextTool; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // Counts one selection; the third in a row asks for an interstitial and starts over.
    void AdvanceEveryThird(int32_t& counter);

    int32_t timesSelectFG = 0;
    int32_t timesSelectBG = 0;
    int32_t timesSelectSticker = 0;
    int32_t timesSelectTextTool = 0;
    SubscriptionId appStateSubscription = 0;
    bool registered = false;
};

} // namespace studio
