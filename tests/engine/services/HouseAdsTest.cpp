/*
 * Runs the built-in adverts in a real engine and checks when they may show, how they close and
 * what they report. After Start the service needs engine time to become ready, and requests made
 * earlier are dropped, not kept for later. One full-screen advert shows at a time, and a rewarded
 * video reports through its callback on a frame after it is closed. The fixture tests step time in
 * frames of 1/60 second, while the layout test builds its own scene for several screen sizes.
 */
#include "engine/services/HouseAds.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/services/ServiceLog.h"
#include "engine/ui/Button.h"
#include "tests/engine/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

class HouseAdsTest : public ::testing::Test {
protected:
    // Posted work is shared by the whole process, so leftovers from an earlier test must not run
    // in this one's frames.
    HouseAdsTest() { MainThread::Drain(); }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.Frame(1.0f / 60);
    }
    // The extra frame makes sure the time has really passed: 0.5 seconds becomes 30 + 1 = 31
    // frames.
    void Seconds(float s) { Frames(static_cast<int>(s * 60) + 1); }
    // A failed ASSERT returns from this helper only, and the calling test goes on.
    void PressClose()
    {
        SceneObject* close = engine.GetScene().FindObject("AdvertClose");
        ASSERT_NE(close, nullptr);
        close->GetComponent<Button>()->Press();
    }

    Engine engine;
    // The first number is the delay before the service is ready and the second the length of a
    // rewarded video, both in seconds. The waits in the tests below depend on them.
    HouseAds ads { engine, HouseAdsSettings { 0.5f, 5.0f, true, "advert" } };
};

// Requests are made both before Start and between Start and ready. None may be queued, or an
// advert would pop up later when the player no longer expects it.
TEST_F(HouseAdsTest, RequestsBeforeTheServiceIsReadyAreDropped)
{
    int completions = 0;
    ads.ShowInterstitial();
    ads.ShowRewardedVideo([&](bool) { ++completions; });
    EXPECT_FALSE(ads.IsAppOpenAdAvailable());
    ads.Start();
    Frames(2);
    EXPECT_FALSE(ads.IsReady());
    ads.ShowInterstitial();
    EXPECT_EQ(ads.CurrentlyShowing(), HouseAds::Showing::Nothing);
    Seconds(0.5f);
    EXPECT_TRUE(ads.IsReady());
    EXPECT_TRUE(ads.IsAppOpenAdAvailable());
    // These frames would reveal a completion posted late.
    Frames(2);
    EXPECT_EQ(completions, 0) << "a dropped rewarded video never completes";
}

TEST_F(HouseAdsTest, RewardedVideoClosedEarlyReportsFalseAndWatchedToTheEndTrue)
{
    ads.Start();
    // 0.6 seconds is past the 0.5 second delay, so the request that follows is not dropped.
    Seconds(0.6f);
    std::vector<bool> results;

    ads.ShowRewardedVideo([&](bool earned) { results.push_back(earned); });
    ASSERT_EQ(ads.CurrentlyShowing(), HouseAds::Showing::Rewarded);
    // About 2 of the 5 seconds are watched, so closing now must report false.
    Seconds(2);
    EXPECT_GT(ads.RewardSecondsLeft(), 0);
    PressClose();
    EXPECT_TRUE(results.empty()) << "the completion comes on a later frame";
    Frames(1);
    ASSERT_EQ(results, std::vector<bool> { false });
    Frames(1);

    ads.ShowRewardedVideo([&](bool earned) { results.push_back(earned); });
    // 301 frames take the video just past its 5 seconds. The reward is earned by then, but the
    // callback still waits for the close.
    Seconds(5);
    EXPECT_EQ(ads.RewardSecondsLeft(), 0);
    PressClose();
    Frames(1);
    EXPECT_EQ(results, (std::vector<bool> { false, true }));
    Frames(3);
    EXPECT_EQ(results.size(), 2u) << "each completion is called once";
}

// The switch stops the interstitial, the app-open advert and the banner, but not the rewarded
// video.
TEST_F(HouseAdsTest, WhileAdvertsMayNotBeShownOnlyRewardedVideosPlay)
{
    ads.Start();
    Seconds(0.6f);
    ads.SetCanShowAds(false);
    ServiceCallCapture calls;
    ads.ShowInterstitial();
    ads.ShowAppOpenAd();
    ads.ShowBanner(BannerPosition::Bottom, BannerSize::Banner);
    EXPECT_EQ(ads.CurrentlyShowing(), HouseAds::Showing::Nothing);
    EXPECT_FALSE(ads.IsBannerShown());
    EXPECT_FALSE(ads.IsAppOpenAdAvailable());
    ads.ShowRewardedVideo([](bool) {});
    EXPECT_EQ(ads.CurrentlyShowing(), HouseAds::Showing::Rewarded);
    int dropped = 0;
    // A refused request is still logged, with a \"dropped\" field. The three blocked calls carry
    // one and the rewarded video does not, hence 3.
    for (const auto& c : calls.OfKind("ad"))
        dropped += c.fields.contains("dropped") ? 1 : 0;
    EXPECT_EQ(dropped, 3);

    // Allowing adverts again must not let the interstitial replace the video that is still on
    // screen.
    ads.SetCanShowAds(true);
    ads.ShowInterstitial();
    EXPECT_EQ(ads.CurrentlyShowing(), HouseAds::Showing::Rewarded) << "one full-screen advert at a time";
}

TEST_F(HouseAdsTest, AppStateReachesEverySubscriberOnceUntilUnsubscribed)
{
    std::vector<AppState> a, b;
    // The id is kept because it is the only handle for unsubscribing. The second subscriber
    // ignores its own and so stays on to get both states.
    const auto ida = ads.SubscribeAppState([&](AppState s) { a.push_back(s); });
    ads.SubscribeAppState([&](AppState s) { b.push_back(s); });
    ads.NotifyAppState(AppState::Background);
    ads.UnsubscribeAppState(ida);
    ads.NotifyAppState(AppState::Foreground);
    EXPECT_EQ(a, std::vector<AppState> { AppState::Background });
    EXPECT_EQ(b, (std::vector<AppState> { AppState::Background, AppState::Foreground }));
}

// The full-screen advert names itself and can be closed on every screen shape: the heading lies
// inside the screen, apart from the close button and above the advert's text.
TEST(HouseAdsLayout, TheHeadingIsOnScreenAtEveryShape)
{
    struct Box {
        float x0, y0, x1, y1;
    };
    // Corners 0 and 2 lie diagonally opposite, lower left and upper right, so they are enough to
    // describe an upright box. y grows upwards.
    const auto boxOf = [](const SceneObject& o) {
        const auto c = o.Rect().WorldCorners();
        return Box { c[0].x, c[0].y, c[2].x, c[2].y };
    };
    for (const Vector2 screen : { Vector2 { 1080, 1920 }, Vector2 { 1170, 2532 }, Vector2 { 2532, 1170 },
             Vector2 { 1440, 900 }, Vector2 { 1280, 720 }, Vector2 { 2560, 1600 } }) {
        SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
        test::UiFixture ui(screen);
        // With a delay of 0 the service is ready within the two frames stepped below.
        HouseAds ads { ui.engine, HouseAdsSettings { 0.0f, 5.0f, true, "advert" } };
        ads.Start();
        ui.StepFrames(2);
        ads.ShowInterstitial();
        ui.StepFrames(2);
        // The corners are read after this layout pass, so they belong to the advert just shown at
        // this screen size.
        ui.Layout();
        const SceneObject* heading = ui.scene().FindObject("AdvertHeading");
        const SceneObject* close = ui.scene().FindObject("AdvertClose");
        const SceneObject* text = ui.scene().FindObject("AdvertText");
        ASSERT_TRUE(heading && close && text);
        const Box h = boxOf(*heading), c = boxOf(*close), t = boxOf(*text);
        // Its box may be wider than a narrow phone; the word is centred in it.
        EXPECT_NEAR((h.x0 + h.x1) / 2, screen.x / 2, 1);
        EXPECT_GE(h.y0, 0);
        EXPECT_LE(h.y1, screen.y);
        // Two boxes are apart as soon as there is a gap on one axis, so any one of these four
        // conditions is enough.
        EXPECT_TRUE(h.x1 <= c.x0 || c.x1 <= h.x0 || h.y1 <= c.y0 || c.y1 <= h.y0) << "the heading meets the close button";
        // The limit is the middle of the text box, not its top, so the two boxes may overlap a
        // little at the upper edge.
        EXPECT_GT(h.y0, (t.y0 + t.y1) / 2) << "the heading is above the advert's text";
    }
}

} // namespace
} // namespace studio
