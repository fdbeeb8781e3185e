#include "ScenarioFixture.h"

#include <unistd.h>

namespace studio {
namespace {

using testing::Play;

TEST(DemoScenario, DragMovesThePictureByTheDraggedPixels)
{
    auto played = Play("demo-drag.json", "demo");
    ASSERT_EQ(played.exitCode, 0);
    auto probes = played.Probes("FrontPicture");
    ASSERT_EQ(probes.size(), 2u);
    const auto before = probes[0]["position"], after = probes[1]["position"];
    // The drag went 100 pixels right and 100 down on the screen.
    EXPECT_NEAR(after[0].get<float>() - before[0].get<float>(), 100, 0.01);
    EXPECT_NEAR(after[1].get<float>() - before[1].get<float>(), -100, 0.01);

    // The capture agrees: the opaque centre of the front picture moved with it.
    auto first = played.Capture("before"), second = played.Capture("after");
    ASSERT_TRUE(first && second);
    const int x0 = static_cast<int>(before[0].get<float>()), y0 = static_cast<int>(before[1].get<float>());
    const Color32 centreBefore = first->GetPixel(x0, y0);
    const Color32 movedCentre = second->GetPixel(x0 + 100, y0 - 100);
    EXPECT_EQ(centreBefore, movedCentre);
    EXPECT_GT(movedCentre.r, 200) << "the front picture is red to yellow";
    // Where the centre was now shows the dark background, not the red picture.
    EXPECT_LT(second->GetPixel(x0, y0 + 120).r, 60);
}

TEST(DemoScenario, TapReachesTheButton)
{
    auto played = Play("demo-drag.json", "demo");
    ASSERT_EQ(played.exitCode, 0);
    bool tapped = false;
    for (const auto& line : played.OfKind("log"))
        tapped = tapped || line["text"] == "Demo button tapped 1 times";
    EXPECT_TRUE(tapped);
    EXPECT_EQ(played.Probes("DemoButtonLabel").back()["text"], "Tapped 1");
}

TEST(DemoScenario, BadStepStopsWithTheStepNamed)
{
    auto played = Play("bad-step.json", "demo");
    EXPECT_NE(played.exitCode, 0);
    auto errors = played.OfKind("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["step"], 2);
    EXPECT_NE(errors[0]["text"].get<std::string>().find("NoSuchObject"), std::string::npos);
}

} // namespace
} // namespace studio

namespace studio {
namespace {

bool Logged(const testing::Played& played, const std::string& text)
{
    for (const auto& line : played.OfKind("log"))
        if (line["text"] == text)
            return true;
    return false;
}

TEST(DemoScenario, ToastDialogReplyAndRewardReachTheApp)
{
    auto played = Play("demo-services.json", "demo");
    ASSERT_EQ(played.exitCode, 0);
    auto toasts = played.OfKind("toast");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]["text"], "Saved to the gallery");
    auto dialogs = played.OfKind("dialog");
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs[0]["theme"], "android:Theme.DeviceDefault.Light.Dialog.Alert");
    EXPECT_TRUE(Logged(played, "Demo dialog answered yes")) << "the reply reaches OnAnswer by name";
    EXPECT_TRUE(Logged(played, "Demo reward earned: false")) << "a video closed early earns nothing";

    // The dialog is drawn by the engine over the scene: the capture's centre is not the
    // dark background any more.
    auto capture = played.Capture("dialog");
    ASSERT_TRUE(capture);
    const Color32 centre = capture->GetPixel(270, 480);
    EXPECT_GT(int(centre.r) + centre.g + centre.b, 3 * 60);
}

TEST(DemoScenario, RewardWatchedToTheEndIsEarned)
{
    auto played = Play("demo-reward-complete.json", "demo");
    ASSERT_EQ(played.exitCode, 0);
    EXPECT_TRUE(Logged(played, "Demo reward earned: true"));
}

} // namespace
} // namespace studio
