/*
 * Feeds raw touches, mouse events, text and keys into the static Input state, steps it with
 * BeginFrame and checks what the getters then report. Feeding queues the input and BeginFrame
 * publishes it, so the tests follow the order feed, BeginFrame, read. Presses and releases that
 * arrive between two frames are spread over successive frames, so that game code polling once per
 * frame misses neither. The mouse can also stand in for one or two fingers, which come out as
 * ordinary touches. The last test leaves BeginFrame to an Engine through InputSystem, with the
 * same Input state outliving the first engine.
 */
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"

#include <gtest/gtest.h>

#include <cmath>

namespace studio {
namespace {

class InputTest : public ::testing::Test {
protected:
    // Input is static and outlives the fixture object. A finger or queued event left by one test
    // would change the touch counts of the next, so the state is reset on both sides.
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }

    static float Distance(const TouchSample& a, const TouchSample& b) { return glm::length(a.position - b.position); }
    // Direction from a to b in degrees, in the range -180 to 180, with 0 along +x and 90 towards
    // +y. Swapping the arguments turns the result half round.
    static float Angle(const TouchSample& a, const TouchSample& b)
    {
        return std::atan2(b.position.y - a.position.y, b.position.x - a.position.x) * kRad2Deg;
    }
};

// The whole tap arrives before the first BeginFrame. It must still take two frames, Began and then
// Ended, or code that polls once per frame would miss the press.
TEST_F(InputTest, TapBetweenTwoFramesShowsBeganThenEnded)
{
    Input::FeedTouch(7, 100, 200, RawTouch::Down);
    Input::FeedTouch(7, 130, 200, RawTouch::Move);
    Input::FeedTouch(7, 140, 210, RawTouch::Up);

    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(100, 200)) << "the press shows where the finger went down";
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);

    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(140, 210));
    // The move to (130, 200) gets no frame of its own. Its distance is folded into the lift,
    // measured from the position last shown: 140 - 100 = 40 and 210 - 200 = 10.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(40, 10));

    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

// Idle input lets the loop sleep; anything under way or waiting asks for frames.
TEST_F(InputTest, FramesAreNeededWhileInputIsUnderWayOrWaiting)
{
    EXPECT_FALSE(Input::NeedsFrame());
    struct Case {
        const char* what;
        // A lambda without captures converts to a plain function pointer, which is enough here
        // because the Feed calls are static.
        void (*feed)();
        int framesBusy; // frames until none is needed: the last one shows the input gone
    } cases[] = {
        {"a tap", [] { Input::FeedTouch(1, 10, 10, RawTouch::Down); Input::FeedTouch(1, 10, 10, RawTouch::Up); }, 3},
        {"a click", [] {
             Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Down);
             Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Up);
         }, 3},
        {"a mouse move", [] { Input::FeedMouseMove(50, 60); }, 1},
        {"typed text", [] { Input::FeedText("a"); }, 2},
        {"a dropped picture", [] { Input::FeedPictureFile("/tmp/a.png"); }, 2},
    };
    // There is no Reset between the cases, so each one must leave Input idle or the next count
    // comes out too high.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.feed();
        int frames = 0;
        // The limit of 10 turns input that never goes idle into a failed count instead of an
        // endless loop.
        while (Input::NeedsFrame() && frames < 10) {
            Input::BeginFrame();
            ++frames;
        }
        // For the tap, frame 1 shows Began, frame 2 shows Ended and frame 3 shows an empty list,
        // which makes 3. Typed text needs one frame to appear and one to be gone, which makes 2.
        EXPECT_EQ(frames, c.framesBusy);
    }
    // A finger held still keeps asking until it lifts.
    Input::FeedTouch(2, 10, 10, RawTouch::Down);
    // No event follows the press, so it is the finger still being down that keeps NeedsFrame true,
    // not something left in a queue.
    for (int i = 0; i < 5; ++i)
        Input::BeginFrame();
    EXPECT_TRUE(Input::NeedsFrame());
    Input::FeedTouch(2, 10, 10, RawTouch::Up);
    // The lift needs one frame to show Ended and another to show the list without the finger.
    for (int i = 0; i < 3; ++i)
        Input::BeginFrame();
    EXPECT_FALSE(Input::NeedsFrame());
}

// The stage depends on whether the position differs from the one shown in the frame before, not on
// whether a move event arrived.
TEST_F(InputTest, MovedAndStationaryFollowThePosition)
{
    Input::FeedTouch(0, 10, 10, RawTouch::Down);
    Input::BeginFrame();
    Input::FeedTouch(0, 15, 10, RawTouch::Move);
    Input::FeedTouch(0, 25, 12, RawTouch::Move);
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Moved);
    // The stop at (15, 10) is not seen by itself: the frame reports one step from (10, 10) to (25,
    // 12).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(15, 2)) << "moves between frames add up";

    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Stationary) << "no event at all";
    Input::FeedTouch(0, 25, 12, RawTouch::Move);
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Stationary) << "a move to the same place";
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));

    // The finger has not moved, yet the frame must say Canceled: the end of a touch takes
    // precedence over Stationary.
    Input::FeedTouch(0, 25, 12, RawTouch::Cancel);
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Canceled);
}

// The index of a touch follows the order of the presses, so finger 5 comes before finger 2
// although its id is larger.
TEST_F(InputTest, TouchesKeepTheOrderOfTheirDownsAndAReusedIdWaits)
{
    Input::FeedTouch(5, 1, 1, RawTouch::Down);
    Input::FeedTouch(2, 2, 2, RawTouch::Down);
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 5);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 2);

    // Finger 5 lifts and the platform reuses its id at once for a new press.
    Input::FeedTouch(5, 1, 1, RawTouch::Up);
    // This press has to wait. Finger 5 still needs the coming frame to show Ended, and showing
    // both would list the same id twice.
    Input::FeedTouch(5, 50, 50, RawTouch::Down);
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 2) << "one frame never lists a finger twice";
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Ended);
    EXPECT_EQ(Input::GetTouch(1).stage, TouchStage::Stationary);

    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 2);
    // Indexes shift down when a touch leaves the list, so code that tracks a finger over several
    // frames must go by fingerId, not by index.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 2) << "the remaining finger becomes touch 0";
    EXPECT_EQ(Input::GetTouch(1).fingerId, 5);
    EXPECT_EQ(Input::GetTouch(1).stage, TouchStage::Began);
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(50, 50));
}

// Finger 1 has been shown and is canceled in the next frame. Finger 2 has not, so it shows Began
// first and Canceled one frame later; a reader of the touches never gets an end without a
// beginning.
TEST_F(InputTest, CancelAllTouchesEndsEveryFingerIncludingOneStillWaitingToBegin)
{
    Input::FeedTouch(1, 1, 1, RawTouch::Down);
    Input::BeginFrame();
    Input::FeedTouch(2, 5, 5, RawTouch::Down);
    Input::CancelAllTouches();
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Canceled);
    EXPECT_EQ(Input::GetTouch(1).stage, TouchStage::Began);
    Input::BeginFrame();
    // Finger 1 had its one Canceled frame and is gone, which moves finger 2 to index 0.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Canceled);
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

// Mouse buttons are spread over frames as touches are: the press and release are fed together but
// read as down in one frame and up in the next.
TEST_F(InputTest, MouseButtonShowsDownHeldAndUpInSeparateFrames)
{
    Input::FeedMouseMove(30, 40);
    Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Down);
    Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Up);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(MouseButton::Primary));
    // The held state is already true in the frame of the press and already false in the frame of
    // the release, so Down and held overlap while Up and held do not.
    EXPECT_TRUE(Input::GetMouseButton(MouseButton::Primary));
    EXPECT_FALSE(Input::GetMouseButtonUp(MouseButton::Primary));
    EXPECT_EQ(Input::mousePosition(), Vector2(30, 40));
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetMouseButtonDown(MouseButton::Primary));
    EXPECT_FALSE(Input::GetMouseButton(MouseButton::Primary));
    EXPECT_TRUE(Input::GetMouseButtonUp(MouseButton::Primary));
    EXPECT_EQ(Input::touchCount(), 0) << "mouse-as-finger is off by default";
}

// With the switch on, the primary button acts as one finger that goes through the normal stages:
// Began on the press, Moved on the drag and Ended on the release.
TEST_F(InputTest, MouseAsFingerPrimaryButtonDragsTouchZero)
{
    Input::SetMouseAsFinger(MouseAsFinger::On);
    Input::FeedMouseMove(100, 100);
    Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Down);
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Began);
    Input::FeedMouseMove(120, 90);
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Moved);
    // The delta is 120 - 100 = 20 and 90 - 100 = -10, the pointer's own travel without scaling.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(20, -10));
    Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Up);
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Ended);
}

// The wheel has no press or release of its own, so two fingers are put down at the first wheel
// event, moved by later frames and lifted after a rest. Finger 0 stays at the pointer, so the
// pinch is centred there, and finger 1 does the moving.
TEST_F(InputTest, MouseAsFingerWheelPinchesAroundThePointerAndShiftWheelTwists)
{
    Input::SetMouseAsFinger(MouseAsFinger::On);
    Input::FeedMouseMove(400, 300);
    Input::FeedMouseWheel(2);
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Began);
    EXPECT_EQ(Input::GetTouch(1).stage, TouchStage::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(400, 300)) << "finger 0 holds the pointer's place";
    const float startDistance = Distance(Input::GetTouch(0), Input::GetTouch(1));

    Input::BeginFrame(); // the wheel's move waits for the frame after the press
    EXPECT_EQ(Input::GetTouch(1).stage, TouchStage::Moved);
    // A wheel feed of 2 multiplies the distance by 1.21, which is 1.1 x 1.1. The test compares a
    // ratio, so it does not depend on the distance at which the fingers start.
    EXPECT_NEAR(Distance(Input::GetTouch(0), Input::GetTouch(1)) / startDistance, 1.21f, 1e-3f);
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Stationary);

    Input::FeedModifiers({.shift = true});
    Input::FeedMouseWheel(2);
    Input::BeginFrame();
    // With shift held the same feed of 2 turns finger 1 by 30 degrees. It shows at once this time,
    // because the fingers are already down and no Began frame comes first.
    EXPECT_NEAR(Angle(Input::GetTouch(0), Input::GetTouch(1)), 30.0f, 1e-3f);

    // Each BeginFrame here passes without a wheel event. The fingers lift on the last of them, so
    // they are still listed, as Ended, when the loop is done.
    for (int i = 0; i < Input::kWheelIdleFrames; ++i)
        Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Ended) << "the pinch ends once the wheel rests";
    EXPECT_EQ(Input::GetTouch(1).stage, TouchStage::Ended);
}

// Here finger 1 follows the pointer and finger 0 stays put, one kMousePinchRadius to the left at
// (500 - radius, 500). The drag to (500 - radius, 500 + 2 * radius) therefore puts finger 1 right
// above it. Distance and angle come from one drag, so a pinch and a twist can happen together.
TEST_F(InputTest, MouseAsFingerSecondaryDragPinchesAndTwists)
{
    Input::SetMouseAsFinger(MouseAsFinger::On);
    Input::FeedMouseMove(500, 500);
    Input::FeedMouseButton(MouseButton::Secondary, ButtonAction::Down);
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_FLOAT_EQ(Distance(Input::GetTouch(0), Input::GetTouch(1)), Input::kMousePinchRadius);

    // Drag so that finger 1 ends up straight above finger 0, twice as far: x2 and +90 degrees.
    Input::FeedMouseMove(500 - Input::kMousePinchRadius, 500 + 2 * Input::kMousePinchRadius);
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(1).stage, TouchStage::Moved);
    EXPECT_FLOAT_EQ(Distance(Input::GetTouch(0), Input::GetTouch(1)), 2 * Input::kMousePinchRadius);
    EXPECT_NEAR(Angle(Input::GetTouch(0), Input::GetTouch(1)), 90.0f, 1e-3f);

    Input::FeedMouseButton(MouseButton::Secondary, ButtonAction::Up);
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Ended);
    EXPECT_EQ(Input::GetTouch(1).stage, TouchStage::Ended);
}

// The text is UTF-8, and its last two bytes form a single character, so it must come out whole and
// unchanged. Text and key presses are cleared by the next BeginFrame, even if nobody read them.
TEST_F(InputTest, TypedTextAndKeysLastOneFrame)
{
    Input::FeedText("h\xC3\xA9");
    Input::FeedKey(Key::Backspace);
    Input::BeginFrame();
    EXPECT_EQ(Input::inputString(), "h\xC3\xA9");
    EXPECT_TRUE(Input::GetKeyDown(Key::Backspace));
    Input::BeginFrame();
    EXPECT_EQ(Input::inputString(), "");
    EXPECT_FALSE(Input::GetKeyDown(Key::Backspace));
}

// A quick Ctrl+Z lets go of control before the frame reads it: the press keeps what was held.
TEST_F(InputTest, KeyPressesKeepTheirModifiersAndPicturesAndMovesLastOneFrame)
{
    // The fields start with shift and then control, so this is control alone. The first Z must
    // keep that state although two more modifier changes follow before the frame.
    Input::FeedModifiers({false, true, false});
    Input::FeedKey(Key::Z);
    Input::FeedModifiers({true, true, false});
    Input::FeedKey(Key::Z);
    Input::FeedModifiers({});
    Input::FeedPictureFile("/photos/a.png");
    Input::FeedMouseMove(5, 5);
    Input::BeginFrame();
    ASSERT_EQ(Input::keyPresses().size(), 2u);
    EXPECT_TRUE(Input::keyPresses()[0].modifiers.control);
    EXPECT_FALSE(Input::keyPresses()[0].modifiers.shift);
    EXPECT_TRUE(Input::keyPresses()[1].modifiers.shift);
    // modifiers() gives the latest state, in which everything was let go, unlike the state stored
    // with each key press.
    EXPECT_FALSE(Input::modifiers().control);
    EXPECT_EQ(Input::pictureFiles(), std::vector<std::string>{"/photos/a.png"});
    EXPECT_TRUE(Input::mouseMoved());
    Input::FeedMouseMove(5, 5); // reported again, not moved
    Input::BeginFrame();
    EXPECT_TRUE(Input::keyPresses().empty());
    EXPECT_TRUE(Input::pictureFiles().empty());
    EXPECT_FALSE(Input::mouseMoved());
}

// This test has no fixture, so it resets Input itself at both ends.
TEST(InputSystemTest, InstallRunsBeginFrameOncePerFrameEvenIfCalledTwice)
{
    Input::Reset();
    {
        // The inner scope destroys the first engine before the second is made. Install has to tell
        // the two apart, and a plain \"already installed\" flag would leave the second without its
        // hook.
        Engine engine;
        InputSystem::Install(engine);
        InputSystem::Install(engine);
        Input::FeedTouch(0, 1, 1, RawTouch::Down);
        Input::FeedTouch(0, 1, 1, RawTouch::Up);
        engine.Frame(1.0f / 60);
        ASSERT_EQ(Input::touchCount(), 1);
        EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Began) << "a second BeginFrame would have ended it";
    }
    // A new engine gets its own hook.
    Engine next;
    InputSystem::Install(next);
    next.Frame(1.0f / 60);
    ASSERT_EQ(Input::touchCount(), 1);
    // The release was still queued when the first engine went away. Input keeps it, and the new
    // engine's first frame shows it as Ended.
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Ended);
    Input::Reset();
}

} // namespace
} // namespace studio
