/*
 * Passes advert requests on to the ad service and decides when two of them happen by themselves:
 * the interstitial on every third selection and the app-open advert on return. Awake settles which
 * copy stays, Start subscribes that copy to app-state changes, and OnDestroy ends the
 * subscription.
 */
#include "Scripts/Ads/AdsManager.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/services/Services.h"

namespace studio {

void AdsManager::Awake()
{
    if (AdsManager* live = Instance.Get(); live && live != this) {
        GetScene().Destroy(&Object());
        return;
    }
    Instance = this;
    registered = true;
    GetScene().DontDestroyOnLoad(Object());
    RegisterMethod("ShowInterstitial_TextTool", [this](const std::string&) { ShowInterstitial_TextTool(); });
    RegisterMethod("ShowBanner", [this](const std::string&) { ShowBanner(); });
    RegisterMethod("HideBanner", [this](const std::string&) { HideBanner(); });
    RegisterMethod("ShowInterstitial", [this](const std::string&) { ShowInterstitial(); });
}

void AdsManager::Start()
{
    // A copy that removed itself at creation never gets here: its object is gone by then.
    if (!registered)
        return;
    AdService& ads = Services::Ads();
    ads.Start();
    // The service keeps this callback, so it holds a Ref and does nothing once the component is
    // gone.
    appStateSubscription = ads.SubscribeAppState([ref = Ref<AdsManager>(this)](AppState state) {
        if (AdsManager* self = ref.Get())
            self->OnAppStateChanged(state);
    });
}

void AdsManager::OnDestroy()
{
    // 0 stands for no subscription, so a copy that never subscribed leaves the service alone.
    if (appStateSubscription != 0) {
        Services::Ads().UnsubscribeAppState(appStateSubscription);
        appStateSubscription = 0;
    }
}

void AdsManager::AdvanceEveryThird(int32_t& counter)
{
    // The counter goes 0, 1, 2 and back to 0: the call that finds 2 is the third.
    const int32_t before = counter;
    counter = before + 1;
    if (before == 2) {
        counter = 0;
        Services::Ads().ShowInterstitial();
    }
}

void AdsManager::ShowInterstitial() { Services::Ads().ShowInterstitial(); }

void AdsManager::ShowBanner() { Services::Ads().ShowBanner(BannerPosition::Bottom, BannerSize::Banner); }

void AdsManager::HideBanner() { Services::Ads().HideBanner(); }

void AdsManager::ShowRewardedVideo(std::function<void(bool)> onComplete)
{
    Services::Ads().ShowRewardedVideo(std::move(onComplete));
}

bool AdsManager::CanShowAds() { return Services::Ads().CanShowAds(); }

void AdsManager::OnAppStateChanged(AppState state)
{
    // Going to the background returns here, so the gallery flag survives until the app comes back.
    if (state != AppState::Foreground)
        return;
    if (GoingToBackgroundForGallery) {
        Log::Info("AppOpen should not display");
        // Cleared after one use, so only a single return skips the advert.
        GoingToBackgroundForGallery = false;
        return;
    }
    AdService& ads = Services::Ads();
    if (ads.IsAppOpenAdAvailable()) {
        Log::Info("Showing AppOpen Ad");
        ads.ShowAppOpenAd();
    }
}

} // namespace studio
