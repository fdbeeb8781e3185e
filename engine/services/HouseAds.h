// The ad service as house adverts drawn by the engine, for every target.
//
// Start makes the service ready after readyDelay seconds. App-open adverts and interstitials
// are a full-screen panel with a close button; the banner is a strip at the bottom or the top;
// a rewarded "video" is a full-screen panel with a countdown whose completion is true only when
// the countdown ran to the end before it was closed, and false when it was closed earlier. One
// full-screen advert shows at a time: a request while one is open is dropped, as are requests
// before the service is ready and, except for rewarded videos, while adverts may not be shown.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/services/AdService.h"
#include "engine/services/ServiceOverlay.h"

#include <functional>
#include <string>

namespace studio {

class Engine;
class SceneObject;
class TextLabel;

struct HouseAdsSettings {
    float readyDelay = 0.5f;
    float rewardedSeconds = 5.0f;
    bool canShowAds = true;
    std::string advertText = "Montage Studio\nMake more montages, share them everywhere";
};

class HouseAds final : public AdService {
public:
    static constexpr int kSortingOrder = 32000;
    enum class Showing { Nothing, AppOpen, Interstitial, Rewarded };

    HouseAds(Engine& engine, HouseAdsSettings settings = {});
    ~HouseAds() override;

    void Start() override;
    bool IsAppOpenAdAvailable() override;
    void ShowAppOpenAd() override;
    void ShowInterstitial() override;
    void ShowBanner(BannerPosition position, BannerSize size) override;
    void HideBanner() override;
    void ShowRewardedVideo(std::function<void(bool)> onComplete) override;
    bool CanShowAds() override;

    void SetCanShowAds(bool value) { settings.canShowAds = value; }
    bool IsReady() const { return ready; }
    Showing CurrentlyShowing() const { return showing; }
    bool IsBannerShown() const { return banner.IsAlive(); }
    // Seconds of the rewarded countdown still to run; 0 once it ran to the end.
    float RewardSecondsLeft() const;
    // The full-screen advert's close button.
    void CloseAdvert();

    // Readiness and the countdown; the frame hook calls it.
    void Tick();

    SceneObject* AdvertObject() const { return advert.Get(); }

private:
    bool Dropped(const char* op, const char* why);
    void OpenFullScreen(Showing kind);

    Engine* engine;
    HouseAdsSettings settings;
    SubscriptionId hook = 0;
    ServiceOverlay overlay { "ServiceAdverts", kSortingOrder };
    bool started = false;
    bool ready = false;
    double startedAt = 0;
    Showing showing = Showing::Nothing;
    double openedAt = 0;
    std::function<void(bool)> rewardedComplete;
    Ref<SceneObject> advert;
    Ref<TextLabel> countdown;
    Ref<SceneObject> banner;
};

} // namespace studio
