#include "Scripts/PremiumSelectWall.h"

#include "Scripts/Ads/AdsManager.h"
#include "engine/core/Log.h"
#include "engine/services/Services.h"

namespace studio {

PremiumSelectWall::PremiumSelectWall()
{
    RegisterMethod("OnClickUnlock", [this](const std::string&) { OnClickUnlock(); });
}

void PremiumSelectWall::OnClickUnlock()
{
    AdsManager* ads = AdsManager::Instance.Get();
    if (!ads) {
        Log::Warning("No AdsManager is registered; the premium wall cannot play a rewarded video.");
        return;
    }
    // The video closes on a later frame; a wall gone by then (the scene reloaded) takes no answer.
    ads->ShowRewardedVideo([self = Ref<PremiumSelectWall>(this)](bool earned) {
        PremiumSelectWall* wall = self.Get();
        if (wall && !wall->Object().IsBeingDestroyed())
            wall->OnRewardedVideoClosed(earned);
    });
}

void PremiumSelectWall::OnRewardedVideoClosed(bool earned)
{
    if (earned)
        Object().SetActive(false);
    else
        Services::Dialogs().ShowToastMessage("You did not watch complete video", false);
}

} // namespace studio
