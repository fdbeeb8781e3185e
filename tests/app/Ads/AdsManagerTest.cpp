/*
 * Runs the advert coordinator inside a real engine and scene with scripted services, and judges it
 * by the recorded "ad" calls, the log and its own counters. Each test either calls the coordinator
 * or sends an app state through the scripted ad service, then counts calls by their "op" field.
 * The coordinator's instance and gallery flag are static and outlive a test, so the fixture sets
 * both back, after installing the services and before loading the scene.
 */
#include "Scripts/Ads/AdsManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/scripted/ScriptedServices.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

// A scene holding one coordinator, as the app's scene does; reloads bring a new copy.
class AdsManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log::SetConsoleEnabled(false);
        services.Install();
        AdsManager::Instance.Reset();
        AdsManager::GoingToBackgroundForGallery = false;
        engine.RegisterScene(0, "editor", [](Scene& scene) { scene.CreateObject("AdsManager").AddComponent<AdsManager>(); });
        engine.LoadSceneNow(0);
        engine.Frame(1.0f / 60);
    }
    void TearDown() override
    {
        Services::Reset();
        Log::SetConsoleEnabled(true);
    }
    size_t Interstitials() const
    {
        size_t n = 0;
        for (const auto& call : calls.OfKind("ad"))
            n += call.fields.value("op", "") == "interstitial";
        return n;
    }
    void Reload()
    {
        // The frames after the request let the load happen and the surplus copy go; the checks
        // that follow a reload expect a single coordinator.
        SceneManager::LoadScene(0);
        engine.Frame(1.0f / 60);
        engine.Frame(1.0f / 60);
    }

    // Members are destroyed in reverse order, so the engine and its scene go before the capture
    // and the scripted services.
    ScriptedServices services;
    ServiceCallCapture calls;
    Engine engine;
};

TEST_F(AdsManagerTest, EveryThirdSelectionOfAKindRequestsAnInterstitial)
{
    AdsManager& ads = *AdsManager::Instance;
    struct Step {
        char kind; // F, B or S
        size_t interstitialsAfter;
        int32_t fg, bg, sticker;
    };
    // The advert count is a running total, while each kind has its own counter that returns to 0
    // at its third selection. The third F takes fg from 2 to 0 and the total to 1, and leaves bg
    // at 1.
    const Step steps[] = {
        {'F', 0, 1, 0, 0},
        {'F', 0, 2, 0, 0},
        {'B', 0, 2, 1, 0},
        {'F', 1, 0, 1, 0},
        {'S', 1, 0, 1, 1},
        {'B', 1, 0, 2, 1},
        {'B', 2, 0, 0, 1},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        switch (steps[i].kind) {
        case 'F': ads.ShowInterstitial_FG(); break;
        case 'B': ads.ShowInterstitial_BG(); break;
        default: ads.ShowInterstitial_Sticker(); break;
        }
        EXPECT_EQ(Interstitials(), steps[i].interstitialsAfter);
        EXPECT_EQ(ads.TimesSelectFG(), steps[i].fg);
        EXPECT_EQ(ads.TimesSelectBG(), steps[i].bg);
        EXPECT_EQ(ads.TimesSelectSticker(), steps[i].sticker);
    }
}

TEST_F(AdsManagerTest, CountersAndServiceSurviveReloadsWhileTheNewCopyRemovesItself)
{
    AdsManager* first = AdsManager::Instance.Get();
    // The third of these gives the one advert and the last two leave the counter at 2. Had the
    // reload lost it, the next selection would make it 1 and show nothing.
    for (int i = 0; i < 5; ++i)
        first->ShowInterstitial_FG();
    EXPECT_EQ(Interstitials(), 1u);
    Reload();
    EXPECT_EQ(AdsManager::Instance.Get(), first);
    EXPECT_EQ(engine.GetScene().FindObjectsOfType<AdsManager>().size(), 1u);
    AdsManager::Instance->ShowInterstitial_FG();
    EXPECT_EQ(Interstitials(), 2u) << "the sixth selection, after the reload, is a third one";
    size_t starts = 0;
    for (const auto& call : calls.OfKind("ad"))
        starts += call.fields.value("op", "") == "start";
    EXPECT_EQ(starts, 1u) << "the service starts once per run";
}

TEST_F(AdsManagerTest, ReturnFromTheGalleryShowsNoAppOpenAdvertButTheNextReturnDoes)
{
    LogCapture log;
    // An "appOpen" call counts only when it is marked as shown.
    auto appOpenShown = [&] {
        size_t n = 0;
        for (const auto& call : calls.OfKind("ad"))
            n += call.fields.value("op", "") == "appOpen" && call.fields.value("shown", false);
        return n;
    };
    AdsManager::GoingToBackgroundForGallery = true;
    services.ads->NotifyAppState(AppState::Background);
    EXPECT_TRUE(AdsManager::GoingToBackgroundForGallery) << "going to the background does nothing";
    services.ads->NotifyAppState(AppState::Foreground);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "AppOpen should not display"));
    EXPECT_FALSE(AdsManager::GoingToBackgroundForGallery);
    EXPECT_EQ(appOpenShown(), 0u);

    services.ads->NotifyAppState(AppState::Foreground);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Showing AppOpen Ad"));
    EXPECT_EQ(appOpenShown(), 1u);

    // Without a loaded app-open advert nothing is shown and nothing is logged.
    log.Clear();
    // The shown count is a total for the whole test, so staying at 1 means no new advert.
    services.ads->appOpen = false;
    services.ads->NotifyAppState(AppState::Foreground);
    EXPECT_EQ(appOpenShown(), 1u);
    EXPECT_FALSE(log.Contains(LogLevel::Info, "Showing AppOpen Ad"));
}

TEST_F(AdsManagerTest, DestroyedCoordinatorNoLongerHearsAppStates)
{
    engine.GetScene().Destroy(&AdsManager::Instance->Object());
    engine.Frame(1.0f / 60);
    EXPECT_FALSE(AdsManager::Instance);
    // Drops the calls made while the coordinator lived. The notification records an "ad" call of
    // its own, "appState", so that one is still expected.
    calls.Clear();
    services.ads->NotifyAppState(AppState::Foreground);
    for (const auto& call : calls.OfKind("ad"))
        EXPECT_EQ(call.fields.value("op", ""), "appState") << "only the notification itself";
}

} // namespace
} // namespace studio
