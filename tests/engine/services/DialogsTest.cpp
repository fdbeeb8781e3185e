/*
 * Follows dialogs and toasts from the request through DialogModel, which holds what is open, to
 * the scene objects drawn for them. A button press or a direct answer on the model posts a reply
 * to the main thread, and a later engine frame delivers it to a method found by object name and
 * method name. The tests therefore step frames between an answer and its check. The
 * DialogModelTest cases use the model without an engine and pass in replies and times by hand. The
 * posted queue and the console switch are shared by the whole process, so tests clear or restore
 * them.
 */
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/services/EngineDialogs.h"
#include "engine/services/ServiceLog.h"
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include <limits>

namespace studio {
namespace {

// Keeps the replies it is sent, through a method registered by name.
class ReplyTarget : public Component {
public:
    std::vector<std::string> replies;

protected:
    void Awake() override
    {
        // Replies look up their method by this string, so a reply sent to GoToMainMenu finds the
        // component only because of this registration.
        RegisterMethod("GoToMainMenu", [this](const std::string& r) { replies.push_back(r); });
    }
};

class DialogsTest : public ::testing::Test {
protected:
    // Draining removes replies posted by earlier tests, which would otherwise run in this test's
    // first frame. The console is silenced because some tests cause warnings on purpose.
    DialogsTest()
    {
        Log::SetConsoleEnabled(false);
        MainThread::Drain();
    }
    // The console switch is global, so it has to be turned on again for the tests that follow.
    ~DialogsTest() override { Log::SetConsoleEnabled(true); }

    void Frame() { engine.Frame(1.0f / 60); }
    // Returns null both when no object has the name and when the object has no Button.
    Button* FindButton(const char* name)
    {
        SceneObject* o = engine.GetScene().FindObject(name);
        return o ? o->GetComponent<Button>() : nullptr;
    }

    // The engine must be declared before the dialogs, which are built on it: members are
    // constructed in this order and destroyed in reverse.
    Engine engine;
    EngineDialogs dialogs { engine };
};

TEST_F(DialogsTest, YesNoReplyReachesTheNamedMethodOnALaterFrame)
{
    SceneObject& panel = engine.GetScene().CreateObject("ToolsPanel");
    auto& target = panel.AddComponent<ReplyTarget>();
    ServiceCallCapture calls;

    dialogs.ShowYesNoDialog("Go Back", "Do you want to close the editor and go back to main menu?", "ToolsPanel",
        "GoToMainMenu", "Yes", "yes", "No", "no", kDialogTheme);
    Frame();
    ASSERT_NE(dialogs.DialogObject(), nullptr) << "the dialog is drawn in the frame it was asked for";
    Button* yes = FindButton("PositiveButton");
    ASSERT_NE(yes, nullptr);

    // The press closes the dialog and posts the reply. Running the target's method from inside the
    // click could let it change the scene while the button is still being handled.
    yes->Press();
    EXPECT_TRUE(target.replies.empty()) << "the reply must not arrive inside the click";
    Frame();
    ASSERT_EQ(target.replies, std::vector<std::string> { "yes" });
    EXPECT_EQ(dialogs.Model().OpenDialog(), nullptr);
    Frame(); // the destroyed panel is gone at the end of a frame
    EXPECT_EQ(dialogs.DialogObject(), nullptr);

    // The first record is the dialog being shown, with its theme, and the second is the answer,
    // with its reply.
    const auto records = calls.OfKind("dialog");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fields["theme"], kDialogTheme);
    EXPECT_EQ(records[1].fields["reply"], "yes");
}

// The target is looked up when the reply is delivered, not when the dialog is opened. Both dialogs
// therefore open and accept an answer, and the warning comes in the frame after it.
TEST_F(DialogsTest, ReplyToAMissingObjectOrMethodIsDroppedWithAWarning)
{
    LogCapture log;
    dialogs.ShowYesNoDialog("T", "M", "NoSuchObject", "GoToMainMenu", "Yes", "yes", "No", "no", kDialogTheme);
    // Answering through the model needs no drawn button, so no frame has to run first.
    ASSERT_TRUE(dialogs.Model().AnswerNegative());
    Frame();
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
        "Message NoSuchObject.GoToMainMenu(\"no\") dropped: no live object "
        "is named 'NoSuchObject'."));

    SceneObject& other = engine.GetScene().CreateObject("Other");
    other.AddComponent<ReplyTarget>();
    dialogs.ShowYesNoDialog("T", "M", "Other", "NoSuchMethod", "Yes", "yes", "No", "no", kDialogTheme);
    ASSERT_TRUE(dialogs.Model().AnswerPositive());
    Frame();
    EXPECT_EQ(other.GetComponent<ReplyTarget>()->replies.size(), 0u);
    bool warned = false;
    // Only the level and the method name are checked, so this warning may be reworded freely,
    // unlike the one above.
    for (const auto& line : log.Lines())
        warned |= line.level == LogLevel::Warning && line.text.find("NoSuchMethod") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(DialogsTest, ChoiceDialogRepliesWithTheSelectedIndexAndCancelSendsNothing)
{
    SceneObject& prompt = engine.GetScene().CreateObject("RateUs");
    auto& target = prompt.AddComponent<ReplyTarget>();
    const std::vector<std::string> stars { "5", "4", "3", "2", "1" };
    target.RegisterMethod("RateCallback", [&](const std::string& r) { target.replies.push_back(r); });

    dialogs.ShowChoiceDialog("Rate", stars, 0, "RateUs", "RateCallback", true, "Rate", "Cancel", kDialogTheme);
    Frame();
    ASSERT_NE(FindButton("Choice2"), nullptr);
    // Buttons are numbered from 0, so Choice2 is the third item, whose text is \"3\". The reply
    // \"2\" checked below thus proves that the index was sent and not the text.
    FindButton("Choice2")->Press(); // moving the selection replies nothing
    Frame();
    EXPECT_TRUE(target.replies.empty());
    EXPECT_EQ(dialogs.Model().OpenDialog()->selectedIndex, 2);
    ASSERT_NE(FindButton("OkButton"), nullptr);
    FindButton("OkButton")->Press();
    Frame();
    EXPECT_EQ(target.replies, std::vector<std::string> { "2" });

    dialogs.ShowChoiceDialog("Rate", stars, 0, "RateUs", "RateCallback", true, "Rate", "Cancel", kDialogTheme);
    Frame();
    FindButton("CancelButton")->Press();
    // Two frames give a wrongly posted reply time to arrive. The count must stay at the 1 from the
    // first dialog.
    Frame();
    Frame();
    EXPECT_EQ(target.replies.size(), 1u);
    EXPECT_EQ(dialogs.Model().OpenDialog(), nullptr);

    // The selection starts at index 1 and the flag is false, so the reply is the text of that
    // item, \"4\".
    dialogs.ShowChoiceDialog("Rate", stars, 1, "RateUs", "RateCallback", false, "Rate", "Cancel", kDialogTheme);
    dialogs.Model().AnswerOk();
    Frame();
    EXPECT_EQ(target.replies.back(), "4") << "without the index flag the item's text is the reply";
}

// Reply takes a scripted string in place of a click. It accepts a button's reply or caption, and
// for a choice also an index or an item's text.
TEST(DialogModelTest, ScenarioRepliesMatchTheOpenDialogsButtons)
{
    Log::SetConsoleEnabled(false);
    struct Case {
        bool choice;
        std::string reply;
        bool accepted;
        // Empty both for a refused reply and for cancel, which is accepted but sends nothing; the
        // accepted flag tells the two apart.
        std::optional<std::string> sent;
    };
    const Case cases[] = {
        { false, "yes", true, "yes" },
        { false, "Yes", true, "yes" }, // the caption
        { false, "no", true, "no" },
        { false, "maybe", false, std::nullopt },
        { true, "3", true, "3" },
        { true, "c", true, "2" }, // an item's text selects it
        { true, "ok", true, "0" },
        { true, "cancel", true, std::nullopt },
        { true, "9", false, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // No engine runs here, so the reply posted by the case before is still queued.
        MainThread::Drain();
        ServiceCallCapture calls;
        DialogModel model;
        DialogRequest r;
        r.kind = c.choice ? DialogRequest::Kind::Choice : DialogRequest::Kind::YesNo;
        r.positiveCaption = "Yes";
        r.positiveReply = "yes";
        r.negativeCaption = "No";
        r.negativeReply = "no";
        // Four items make 3 the highest valid index, so \"9\" is refused. \"c\" is at index 2 and
        // sends \"2\", and \"ok\" sends \"0\" because the first item is selected from the start.
        r.items = { "a", "b", "c", "d" };
        r.okCaption = "Rate";
        r.cancelCaption = "Cancel";
        model.Open(r);
        EXPECT_EQ(model.Reply(c.reply), c.accepted);
        std::optional<std::string> sent;
        // The record of the dialog being opened has no reply field, so it is passed over.
        for (const auto& call : calls.OfKind("dialog"))
            if (call.fields.contains("reply"))
                sent = call.fields["reply"].get<std::string>();
        EXPECT_EQ(sent, c.sent);
        // An accepted reply closes the dialog, cancel included, while a refused one must leave it
        // open for another try.
        EXPECT_EQ(model.OpenDialog() == nullptr, c.accepted);
    }
    MainThread::Drain(); // no engine: the posted replies are dropped with a warning
    Log::SetConsoleEnabled(true);
}

// The clock is an argument, and asking for the current toast is what moves the queue on, so the
// times must not go backwards. The first toast runs from 10.0 up to but not including 12.0, and
// the second takes over there until 14.0.
TEST(DialogModelTest, ToastsShowOneAfterAnotherForAboutTwoSecondsEach)
{
    DialogModel model;
    model.EnqueueToast("first", false);
    model.EnqueueToast("second", false);
    ASSERT_NE(model.CurrentToast(10.0), nullptr);
    EXPECT_EQ(model.CurrentToast(11.9)->text, "first");
    EXPECT_EQ(model.CurrentToast(12.0)->text, "second");
    EXPECT_EQ(model.CurrentToast(13.9)->text, "second");
    EXPECT_EQ(model.CurrentToast(14.0), nullptr);
    // The second argument asks for a long toast, which lasts 3.5 seconds instead of 2: shown at
    // 100.0, it is gone at 103.5.
    model.EnqueueToast("later", true);
    EXPECT_EQ(model.CurrentToast(100.0)->text, "later") << "a new toast starts when it is first shown";
    EXPECT_EQ(model.CurrentToast(103.4)->text, "later");
    EXPECT_EQ(model.CurrentToast(103.5), nullptr);
}

TEST_F(DialogsTest, ToastIsDrawnAndGoesAway)
{
    dialogs.ShowToastMessage("Picture saved in gallery", false);
    Frame();
    ASSERT_NE(dialogs.ToastObject(), nullptr);
    // 125 frames of 1/60 second are about 2.08 seconds, just past the 2 seconds of a short toast.
    for (int i = 0; i < 125; ++i)
        Frame();
    EXPECT_EQ(dialogs.ToastObject(), nullptr);
}

// On a still screen nothing else runs a frame: the toast itself asks for the frame that shows it
// and the one that takes it away, and then for none.
TEST_F(DialogsTest, AToastAsksForTheFramesThatShowAndRemoveIt)
{
    // A new engine may want a few frames of its own. They have to be over first, or the wait
    // measured below would not be the toast's.
    for (int i = 0; i < 4; ++i)
        Frame();
    ASSERT_EQ(engine.SecondsUntilFrameNeeded(), std::numeric_limits<double>::infinity()) << "a still screen";
    dialogs.ShowToastMessage("Picture saved in gallery", false);
    EXPECT_EQ(engine.SecondsUntilFrameNeeded(), 0.0) << "shown at once";
    for (int i = 0; i < 4; ++i)
        Frame();
    ASSERT_NE(dialogs.ToastObject(), nullptr);
    // Up to four frames, about 0.07 seconds, have already come off the toast's 2 seconds.
    const double wait = engine.SecondsUntilFrameNeeded();
    EXPECT_GT(wait, 1.8);
    EXPECT_LE(wait, 2.0);
    // One long frame stands for the sleep of an idle loop. The extra 0.01 carries the clock past
    // the end in spite of rounding.
    engine.Frame(static_cast<float>(wait) + 0.01f);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(dialogs.ToastObject(), nullptr) << "gone on time";
    EXPECT_EQ(engine.SecondsUntilFrameNeeded(), std::numeric_limits<double>::infinity());
}

} // namespace
} // namespace studio
