/*
 * Runs the premium wall in a small engine scene against a scripted ad service. Apart from the enum
 * check, the tests choose how the rewarded video ends, press unlock, advance frames, then read
 * whether the wall object is still active and which toasts were captured. The answer arrives on a
 * later frame, so nothing may be judged straight after the click except that the wall is still
 * there.
 */
#include "Scripts/Ads/AdsManager.h"
#include "Scripts/PremiumSelectWall.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/scripted/ScriptedServices.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

class PremiumSelectWallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log::SetConsoleEnabled(false);
        services.Install();
        // Instance is static and outlives a test, so it is cleared before this scene creates its
        // own manager.
        AdsManager::Instance.Reset();
        // The builder runs on each load of scene 0, so wall is pointed at the newest copy after a
        // reload.
        engine.RegisterScene(0, "editor", [this](Scene& scene) {
            scene.CreateObject("AdsManager").AddComponent<AdsManager>();
            wall = &scene.CreateObject("PremiumWall").AddComponent<PremiumSelectWall>();
            wall->premiumType = PremiumType::Backgrounds;
        });
        engine.LoadSceneNow(0);
        Frames(2);
    }
    void TearDown() override
    {
        Services::Reset();
        Log::SetConsoleEnabled(true);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.Frame(1.0f / 60);
    }
    size_t Count(const std::string& kind, const std::string& key, const std::string& value) const
    {
        size_t n = 0;
        // The key is tested before the lookup because captured calls need not carry the same
        // fields; each match adds 1.
        for (const auto& call : calls.OfKind(kind))
            n += call.fields.contains(key) && call.fields[key] == value;
        return n;
    }

    ScriptedServices services;
    ServiceCallCapture calls;
    Engine engine;
    PremiumSelectWall* wall = nullptr;
};

TEST_F(PremiumSelectWallTest, TheTypesKeepTheirValues)
{
    EXPECT_EQ(static_cast<int32_t>(PremiumType::Suits), 0);
    EXPECT_EQ(static_cast<int32_t>(PremiumType::Backgrounds), 1);
    EXPECT_EQ(static_cast<int32_t>(PremiumType::Stickers), 2);
}

TEST_F(PremiumSelectWallTest, AVideoWatchedToTheEndHidesTheWall)
{
    services.ads->rewarded = "complete";
    wall->OnClickUnlock();
    EXPECT_TRUE(wall->Object().ActiveSelf()) << "the request returns at once; the answer comes later";
    Frames(2);
    EXPECT_FALSE(wall->Object().ActiveSelf());
    EXPECT_TRUE(calls.OfKind("toast").empty());
}

TEST_F(PremiumSelectWallTest, AVideoClosedEarlyLeavesTheWallAndSaysSo)
{
    services.ads->rewarded = "closed";
    wall->OnClickUnlock();
    Frames(2);
    EXPECT_TRUE(wall->Object().ActiveSelf());
    const auto toasts = calls.OfKind("toast");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].fields["text"], "You did not watch complete video");
    EXPECT_EQ(toasts[0].fields["long"], false);

    // Pressing again starts a new request; watched through this time, it unlocks.
    services.ads->rewarded = "complete";
    wall->OnClickUnlock();
    Frames(2);
    // One request from the closed video and one from the retry.
    EXPECT_EQ(Count("ad", "op", "rewarded"), 2u);
    EXPECT_FALSE(wall->Object().ActiveSelf());
}

TEST_F(PremiumSelectWallTest, NoVideoLoadedChangesNothing)
{
    services.ads->rewarded = "none";
    wall->OnClickUnlock();
    Frames(3);
    EXPECT_TRUE(wall->Object().ActiveSelf());
    EXPECT_TRUE(calls.OfKind("toast").empty());
}

TEST_F(PremiumSelectWallTest, AnAnswerAfterTheSceneReloadedFindsNoWallAndTheNewWallStays)
{
    services.ads->rewarded = "complete";
    wall->OnClickUnlock();
    // Taken before the reload, because the builder overwrites wall; the Ref can still report that
    // the old component is gone.
    const Ref<PremiumSelectWall> before(wall);
    engine.LoadSceneNow(0);
    ASSERT_FALSE(before.IsAlive());
    Frames(3);
    EXPECT_TRUE(wall->Object().ActiveSelf()) << "the reward belonged to the wall of the old scene";
}

} // namespace
} // namespace studio
