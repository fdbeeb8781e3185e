// The rating prompt's dialog and reply, and the in-app review it leads to.
#include "Scripts/RateUs/RateUs.h"
#include "Scripts/FirebaseManager.h"
#include "Scripts/RateUs/RateUsPrompt.h"

#include "engine/services/ServiceLog.h"
#include "engine/services/scripted/ScriptedServices.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace studio {
namespace {

using test::UiFixture;

TEST(RateUsPrompt, ScheduleIsTheSecondExportAndEveryFifth)
{
    // The whole range is walked so that an extra prompt shows up as well as a missing one. Count 0
    // is in the list because it is a multiple of five like 5 and 10; 2 is the one entry that is
    // not.
    std::vector<int> prompted;
    for (int n = 0; n <= 30; ++n) {
        SCOPED_TRACE(n);
        if (RateUsPrompt::ShouldPrompt(n, 0))
            prompted.push_back(n);
        // A stored 1 must win over the schedule for every count, including those that are due,
        // such as 5.
        EXPECT_FALSE(RateUsPrompt::ShouldPrompt(n, 1));
    }
    EXPECT_EQ(prompted, (std::vector<int>{0, 2, 5, 10, 15, 20, 25, 30}));
    // Only 1 means "never again"; any other stored value keeps the schedule.
    EXPECT_TRUE(RateUsPrompt::ShouldPrompt(5, 2));
}

class RateUsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scripted services go in before any component exists. The single frame lets the new
        // components start, and the capture is cleared last so that nothing recorded during setup
        // reaches Stars() or Reviews().
        services.Install();
        FirebaseManager::Instance.Reset();
        ui.scene().CreateObject("FirebaseManager").AddComponent<FirebaseManager>();
        // The object's name matters: the dialog addresses its reply to an object and a method by
        // name, so renaming this one would leave the reply without a receiver.
        SceneObject& object = ui.scene().CreateObject("RateUsPrompt");
        prompt = &object.AddComponent<RateUsPrompt>();
        object.AddComponent<RateUs>();
        ui.StepFrames(1);
        calls.Clear();
    }
    // Runs before the fixture's members are destroyed, so the global registry is reset while the
    // scripted services still exist.
    void TearDown() override { Services::Reset(); }

    // Gathers the first parameter of each rate_stars event in call order. Returning the full list
    // lets a test catch an event that is sent twice.
    std::vector<int64_t> Stars() const
    {
        std::vector<int64_t> out;
        for (const auto& call : calls.OfKind("analytics"))
            if (call.fields.value("event", "") == "rate_stars")
                out.push_back(call.fields["params"][0]["value"]);
        return out;
    }
    size_t Reviews(const std::string& op) const
    {
        size_t n = 0;
        for (const auto& call : calls.OfKind("review"))
            n += call.fields.value("op", "") == op ? 1 : 0;
        return n;
    }

    UiFixture ui;
    ScriptedServices services;
    ServiceCallCapture calls;
    RateUsPrompt* prompt = nullptr;
};

TEST_F(RateUsTest, TheDialogOffersFiveToOneStarsAndRepliesByName)
{
    prompt->ShowPrompt();
    const auto dialogs = calls.OfKind("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    const ServiceFields& d = dialogs[0].fields;
    EXPECT_EQ(d["op"], "choice");
    EXPECT_EQ(d["title"], "Rate Us 5 Star :)");
    const std::string star = "\xE2\xAD\x90"; // U+2B50, no variation selector
    // Row r shows 5 - r stars, so row 0 is the five-star answer and also the one selected at the
    // start.
    EXPECT_EQ(d["items"],
        (nlohmann::ordered_json {
            star + star + star + star + star, star + star + star + star, star + star + star, star + star, star }));
    EXPECT_EQ(d["selectedIndex"], 0);
    EXPECT_EQ(d["object"], "RateUsPrompt");
    EXPECT_EQ(d["method"], "RateCallback");
    EXPECT_EQ(d["replyWithIndex"], true);
    EXPECT_EQ(d["okCaption"], "Rate");
    EXPECT_EQ(d["cancelCaption"], "Cancel");
    EXPECT_EQ(d["theme"], "android:Theme.DeviceDefault.Light.Dialog.Alert");

    // The dialog's answer reaches the callback by name: the third row is three stars.
    ASSERT_TRUE(services.dialogs->Model().Reply("2"));
    ui.StepFrames(2);
    EXPECT_EQ(Stars(), std::vector<int64_t> { 3 });
}

TEST_F(RateUsTest, FiveOrFourStarsLeadToTheReviewOthersOnlyLog)
{
    struct Case {
        const char* reply;
        int64_t stars;
        bool review;
    };
    const Case cases[]
        = { { "0", 5, true }, { "1", 4, true }, { "2", 3, false }, { "3", 2, false }, { "4", 1, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // An answer of four or five stars stores user_has_given_review as 1. Without this reset
        // the value from reply "1" would still be there when reply "2" expects 0.
        services.prefs->values.clear();
        calls.Clear();
        LogCapture log;
        prompt->RateCallback(c.reply);
        // The request and the launch are separate steps that need frames to pass, so both counts
        // are read only after four of them.
        ui.StepFrames(4);
        EXPECT_EQ(Stars(), std::vector<int64_t> { c.stars });
        // The answer leaves no debugging line in the log.
        for (const auto& line : log.Lines())
            EXPECT_EQ(line.text.find("CHECK"), std::string::npos) << line.text;
        EXPECT_EQ(Reviews("requested"), c.review ? 1u : 0u);
        EXPECT_EQ(Reviews("launched"), c.review ? 1u : 0u);
        EXPECT_EQ(services.prefs->GetInt("user_has_given_review", 0), c.review ? 1 : 0);
    }
}

TEST_F(RateUsTest, RepliesThatAreNotARowAreIgnoredSilently)
{
    // "5" and "-1" lie just outside rows 0 to 4, "99999999999" does not fit in 32 bits, and " 0",
    // "1.5" and "0x1" would pass a parser that skips spaces or stops at the first bad character.
    for (const char* reply : { "", "abc", "1.5", " 0", "0x1", "5", "-1", "99999999999", "Rate" }) {
        SCOPED_TRACE(reply);
        LogCapture log;
        prompt->RateCallback(reply);
        ui.StepFrames(2);
        EXPECT_TRUE(Stars().empty());
        EXPECT_EQ(Reviews("requested"), 0u);
        EXPECT_TRUE(log.Lines().empty());
    }
    // An explicit plus sign is still a valid row number.
    EXPECT_EQ(RateUsPrompt::ParseRow("+1"), 1);
}

TEST_F(RateUsTest, AFailedRequestKeepsAskingAFailedLaunchDoesNot)
{
    {
        services.review->requestAnswer = ReviewErrorCode::PlayStoreNotFound;
        LogCapture log;
        prompt->RateCallback("0");
        ui.StepFrames(4);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Error while requesting review flow: PlayStoreNotFound"));
        // A request that fails must end the flow: no launch follows and the preference stays 0, so
        // the schedule keeps prompting.
        EXPECT_EQ(Reviews("launched"), 0u);
        EXPECT_EQ(services.prefs->GetInt("user_has_given_review", 0), 0);
    }
    {
        services.review->requestAnswer = ReviewErrorCode::NoError;
        services.review->launchAnswer = ReviewErrorCode::ErrorLaunchingFlow;
        LogCapture log;
        prompt->RateCallback("1");
        ui.StepFrames(4);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Error while launching review flow: ErrorLaunchingFlow"));
        // Here the request succeeded, so the preference becomes 1 although the launch failed, and
        // ShouldPrompt then refuses every later count. The value must also appear in Saved(), not
        // just be readable through GetInt.
        EXPECT_EQ(services.prefs->GetInt("user_has_given_review", 0), 1);
        EXPECT_EQ(services.prefs->Saved().at("user_has_given_review"), 1);
    }
}

} // namespace
} // namespace studio
