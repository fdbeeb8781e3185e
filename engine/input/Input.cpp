/*
 * Collects input events as the platform feeds them and turns them into one steady snapshot per
 * frame. The Feed functions only add to pending state; BeginFrame moves it into the frame state
 * that the getters read, so it must run once per frame, after feeding and before the getters are
 * used. With mouse-as-finger on, mouse buttons, moves and the wheel also queue synthetic touches,
 * which then pass through the same path as real ones. Modifiers are the exception: they take
 * effect as soon as they are fed.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <deque>

namespace studio {

namespace {

struct RawEvent {
    int id;
    Vector2 position;
    RawTouch kind;
};

enum class FrameMark { None, Began, Moved, Ended };

// A finger that is down, or that ended in the current frame: an ended one stays until the next
// BeginFrame so that its last stage can be reported. endStage counts only while mark is Ended.
struct Tracked {
    int id;
    Vector2 position;
    Vector2 lastFramePosition;
    TouchStage endStage = TouchStage::Ended;
    FrameMark mark = FrameMark::None;
};

// What the mouse is doing to the synthetic fingers.
enum class MouseGesture { None, Drag, Twist, Wheel };

// Members named pending hold what was fed since the last BeginFrame; their counterparts hold what
// the current frame shows.
struct State {
    std::vector<RawEvent> pending;
    std::vector<Tracked> tracked; // order of first down
    std::vector<TouchSample> frameTouches;

    Vector2 pendingMouse{0, 0};
    Vector2 mouse{0, 0};
    // Each frame takes one action per button, so a press and release fed between two frames are
    // seen as down in one frame and up in the next.
    std::array<std::deque<ButtonAction>, 3> buttonQueue;
    std::array<bool, 3> held{};
    std::array<bool, 3> down{};
    std::array<bool, 3> up{};
    // The button state as fed, which the queue lags behind by design.
    std::array<bool, 3> fedHeld{};
    float pendingWheel = 0;
    float wheel = 0;
    KeyModifiers mods;

    std::string pendingText;
    std::string text;
    std::vector<Key> pendingKeys;
    std::vector<Key> keys;
    std::vector<KeyPress> pendingPresses;
    std::vector<KeyPress> presses;
    bool pendingMouseMoved = false;
    bool mouseMoved = false;
    std::vector<std::string> pendingPictures;
    std::vector<std::string> pictures;

    MouseAsFinger mouseAsFinger = MouseAsFinger::Off;
    MouseGesture gesture = MouseGesture::None;
    Vector2 gestureAnchor{0, 0};
    float wheelRadius = Input::kMousePinchRadius;
    float wheelAngle = 0; // degrees
    int wheelIdle = 0;
};

// Built on first use, so it is ready even for calls made during static initialisation.
State& S()
{
    static State s;
    return s;
}

size_t Index(MouseButton b) { return static_cast<size_t>(b); }

// Angles run counter-clockwise from the right with y up: radius 50 at 90 degrees around (100, 100)
// gives (100, 150).
Vector2 Orbit(Vector2 centre, float radius, float degrees)
{
    const float a = degrees * kDeg2Rad;
    return centre + radius * Vector2(std::cos(a), std::sin(a));
}

void Synth(int id, Vector2 p, RawTouch kind) { S().pending.push_back({id, p, kind}); }

// Queues an Up for each synthetic finger the gesture put down, at the place that finger has
// reached. Only Drag and Twist use the mouse position; a wheel pinch stays around its anchor.
void EndMouseGesture(Vector2 at)
{
    State& s = S();
    switch (s.gesture) {
    case MouseGesture::None:
        return;
    case MouseGesture::Drag:
        Synth(Input::kMouseFingerId, at, RawTouch::Up);
        break;
    case MouseGesture::Twist:
        Synth(Input::kMouseFingerId, s.gestureAnchor, RawTouch::Up);
        Synth(Input::kMouseSecondFingerId, s.gestureAnchor + Vector2(Input::kMousePinchRadius, 0) + (at - s.gestureAnchor),
              RawTouch::Up);
        break;
    case MouseGesture::Wheel:
        Synth(Input::kMouseFingerId, s.gestureAnchor, RawTouch::Up);
        Synth(Input::kMouseSecondFingerId, Orbit(s.gestureAnchor, s.wheelRadius, s.wheelAngle), RawTouch::Up);
        break;
    }
    s.gesture = MouseGesture::None;
}

// Finger 1 of a modifier-drag: it starts one pinch radius right of the anchor and follows the
// mouse's movement from the press, so dragging outward pinches open and dragging round twists.
Vector2 TwistFinger(Vector2 mouse)
{
    const State& s = S();
    return s.gestureAnchor + Vector2(Input::kMousePinchRadius, 0) + (mouse - s.gestureAnchor);
}

// Starts or ends a gesture for one button change. A press first lifts the fingers of a wheel
// pinch, since it needs the same finger ids; during a drag or twist, further presses are ignored.
// Buttons other than primary and secondary start nothing.
void MouseAsFingerButton(MouseButton button, ButtonAction action)
{
    State& s = S();
    const Vector2 at = s.pendingMouse;
    const bool twistButton = button == MouseButton::Secondary
        || (button == MouseButton::Primary && (s.mods.control || s.mods.shift));
    if (action == ButtonAction::Down) {
        if (s.gesture == MouseGesture::Wheel)
            EndMouseGesture(at);
        if (s.gesture != MouseGesture::None)
            return;
        if (twistButton) {
            s.gesture = MouseGesture::Twist;
            s.gestureAnchor = at;
            Synth(Input::kMouseFingerId, at, RawTouch::Down);
            Synth(Input::kMouseSecondFingerId, TwistFinger(at), RawTouch::Down);
        } else if (button == MouseButton::Primary) {
            s.gesture = MouseGesture::Drag;
            Synth(Input::kMouseFingerId, at, RawTouch::Down);
        }
        return;
    }
    const bool endsDrag = s.gesture == MouseGesture::Drag && button == MouseButton::Primary;
    // Releasing the primary button does not end a twist while the secondary is still held; the
    // twist then lasts until the secondary goes up.
    const bool endsTwist = s.gesture == MouseGesture::Twist
        && (button == MouseButton::Secondary || (button == MouseButton::Primary && !s.fedHeld[Index(MouseButton::Secondary)]));
    if (endsDrag || endsTwist)
        EndMouseGesture(at);
}

} // namespace

void Input::FeedTouch(int fingerId, float x, float y, RawTouch kind) { S().pending.push_back({fingerId, {x, y}, kind}); }

void Input::FeedMouseMove(float x, float y)
{
    State& s = S();
    // Stays set until BeginFrame, so a move away and back within one frame still counts as
    // movement.
    s.pendingMouseMoved = s.pendingMouseMoved || s.pendingMouse != Vector2(x, y);
    s.pendingMouse = {x, y};
    if (s.mouseAsFinger == MouseAsFinger::Off)
        return;
    if (s.gesture == MouseGesture::Drag)
        Synth(kMouseFingerId, s.pendingMouse, RawTouch::Move);
    else if (s.gesture == MouseGesture::Twist)
        Synth(kMouseSecondFingerId, TwistFinger(s.pendingMouse), RawTouch::Move);
}

void Input::FeedMouseButton(MouseButton button, ButtonAction action)
{
    State& s = S();
    const size_t i = Index(button);
    if (i >= s.buttonQueue.size())
        return;
    const bool isDown = action == ButtonAction::Down;
    if (s.fedHeld[i] == isDown)
        return; // a repeated report changes nothing
    if (s.mouseAsFinger == MouseAsFinger::On)
        MouseAsFingerButton(button, action);
    s.fedHeld[i] = isDown;
    s.buttonQueue[i].push_back(action);
}

void Input::FeedMouseWheel(float notches)
{
    State& s = S();
    s.pendingWheel += notches;
    if (s.mouseAsFinger == MouseAsFinger::Off || notches == 0)
        return;
    if (s.gesture == MouseGesture::None) {
        s.gesture = MouseGesture::Wheel;
        s.gestureAnchor = s.pendingMouse;
        s.wheelRadius = kMousePinchRadius;
        s.wheelAngle = 0;
        Synth(kMouseFingerId, s.gestureAnchor, RawTouch::Down);
        Synth(kMouseSecondFingerId, Orbit(s.gestureAnchor, s.wheelRadius, s.wheelAngle), RawTouch::Down);
    }
    // During a drag or twist the wheel moves no finger, though its notches still reach
    // mouseScrollDelta.
    if (s.gesture != MouseGesture::Wheel)
        return;
    // With shift, two notches turn the second finger by 30 degrees. Without it, each notch scales
    // the distance by 1.1, so 100 becomes 110, then 121; the floor of 10 keeps the two fingers
    // apart.
    if (s.mods.shift)
        s.wheelAngle += 15.0f * notches;
    else
        s.wheelRadius = std::max(10.0f, s.wheelRadius * std::pow(1.1f, notches));
    s.wheelIdle = 0;
    Synth(kMouseSecondFingerId, Orbit(s.gestureAnchor, s.wheelRadius, s.wheelAngle), RawTouch::Move);
}

void Input::FeedModifiers(KeyModifiers modifiers) { S().mods = modifiers; }

void Input::FeedText(std::string_view utf8) { S().pendingText.append(utf8); }

void Input::FeedKey(Key key)
{
    State& s = S();
    s.pendingKeys.push_back(key);
    // The modifiers are stored with the press, so a change of modifiers must be fed before the key
    // it belongs to.
    s.pendingPresses.push_back({key, s.mods});
}

void Input::FeedPictureFile(std::string path) { S().pendingPictures.push_back(std::move(path)); }

// Queues a Cancel for each finger that will still be down once the pending events have run. The
// gesture is dropped without queuing Ups because its fingers are cancelled here too, and the later
// button release then finds no gesture to end.
void Input::CancelAllTouches()
{
    State& s = S();
    s.gesture = MouseGesture::None;
    std::vector<std::pair<int, Vector2>> live;
    for (const Tracked& t : s.tracked)
        if (t.mark != FrameMark::Ended)
            live.emplace_back(t.id, t.position);
    // Fingers whose down is still waiting: cancel them after their down, at their last position.
    for (const RawEvent& e : s.pending) {
        // Replays the queue over the live list: a Down adds a finger, an Up or Cancel removes it,
        // and anything else updates its position.
        auto it = std::find_if(live.begin(), live.end(), [&](const auto& l) { return l.first == e.id; });
        if (it == live.end() && e.kind == RawTouch::Down)
            live.emplace_back(e.id, e.position);
        else if (it != live.end() && (e.kind == RawTouch::Up || e.kind == RawTouch::Cancel))
            live.erase(it);
        else if (it != live.end())
            it->second = e.position;
    }
    for (const auto& [id, p] : live)
        s.pending.push_back({id, p, RawTouch::Cancel});
}

void Input::BeginFrame()
{
    State& s = S();

    // Stands before the pending loop so that the Ups it queues are handled in this same frame.
    // Each notch resets the count, so the pinch ends only after more than kWheelIdleFrames frames
    // without one.
    if (s.gesture == MouseGesture::Wheel && ++s.wheelIdle > kWheelIdleFrames)
        EndMouseGesture(s.pendingMouse);

    // Must come before the marks are reset, or ended fingers would look as if they were still
    // down.
    std::erase_if(s.tracked, [](const Tracked& t) { return t.mark == FrameMark::Ended; });
    for (Tracked& t : s.tracked) {
        t.mark = FrameMark::None;
        t.lastFramePosition = t.position;
    }

    // Each finger takes at most one stage change per frame; the rest of its events wait, in order.
    std::vector<RawEvent> waiting;
    // Once one event of a finger waits, its later ones must wait too, or they would overtake it. A
    // Down, Move and Up fed together give Began in this frame; the next frame takes both the Move
    // and the Up and reports the end.
    std::vector<int> blocked;
    // The pointer refers into s.tracked, so it is good only until the next push_back there.
    auto find = [&](int id) {
        auto it = std::find_if(s.tracked.begin(), s.tracked.end(), [id](const Tracked& t) { return t.id == id; });
        return it == s.tracked.end() ? nullptr : &*it;
    };
    for (const RawEvent& e : s.pending) {
        if (std::find(blocked.begin(), blocked.end(), e.id) != blocked.end()) {
            waiting.push_back(e);
            continue;
        }
        Tracked* t = find(e.id);
        const bool fixedThisFrame = t && (t->mark == FrameMark::Began || t->mark == FrameMark::Ended);
        if (fixedThisFrame) {
            // A touch that already began or ended in this frame takes its next event next frame.
            blocked.push_back(e.id);
            waiting.push_back(e);
            continue;
        }
        switch (e.kind) {
        case RawTouch::Down:
            if (t) { // a repeated down of a finger already down reads as a move
                t->position = e.position;
                t->mark = FrameMark::Moved;
            } else {
                s.tracked.push_back({e.id, e.position, e.position, TouchStage::Ended, FrameMark::Began});
            }
            break;
        case RawTouch::Move:
            // Moves and ends of a finger that is not down are dropped.
            if (t) {
                t->position = e.position;
                t->mark = FrameMark::Moved;
            }
            break;
        case RawTouch::Up:
        case RawTouch::Cancel:
            if (t) {
                t->position = e.position;
                t->mark = FrameMark::Ended;
                t->endStage = e.kind == RawTouch::Up ? TouchStage::Ended : TouchStage::Canceled;
            }
            break;
        }
    }
    s.pending = std::move(waiting);

    s.frameTouches.clear();
    for (const Tracked& t : s.tracked) {
        TouchSample sample;
        sample.fingerId = t.id;
        sample.position = t.position;
        sample.deltaPosition = t.mark == FrameMark::Began ? Vector2(0, 0) : t.position - t.lastFramePosition;
        // Without a beginning or an end, the stage comes from comparing positions, not from the
        // mark, so a Move to the same place reads as Stationary.
        if (t.mark == FrameMark::Began)
            sample.stage = TouchStage::Began;
        else if (t.mark == FrameMark::Ended)
            sample.stage = t.endStage;
        else
            sample.stage = t.position != t.lastFramePosition ? TouchStage::Moved : TouchStage::Stationary;
        s.frameTouches.push_back(sample);
    }

    s.mouse = s.pendingMouse;
    for (size_t i = 0; i < s.buttonQueue.size(); ++i) {
        // Down and up last one frame, while held keeps its value through frames in which the queue
        // is empty.
        s.down[i] = s.up[i] = false;
        if (s.buttonQueue[i].empty())
            continue;
        const ButtonAction a = s.buttonQueue[i].front();
        s.buttonQueue[i].pop_front();
        s.down[i] = a == ButtonAction::Down;
        s.up[i] = a == ButtonAction::Up;
        s.held[i] = s.down[i];
    }
    s.wheel = s.pendingWheel;
    s.pendingWheel = 0;
    s.text = std::move(s.pendingText);
    // A moved-from string or vector has no guaranteed contents, so each is cleared before new
    // input is added.
    s.pendingText.clear();
    s.keys = std::move(s.pendingKeys);
    s.pendingKeys.clear();
    s.presses = std::move(s.pendingPresses);
    s.pendingPresses.clear();
    s.mouseMoved = s.pendingMouseMoved;
    s.pendingMouseMoved = false;
    s.pictures = std::move(s.pendingPictures);
    s.pendingPictures.clear();
}

// Also true while the current frame still shows input: one more BeginFrame is needed to clear
// text, keys, wheel and button edges. A finger or button that stays down keeps asking for frames.
bool Input::NeedsFrame()
{
    const State& s = S();
    if (!s.pending.empty() || !s.tracked.empty() || s.gesture != MouseGesture::None || s.pendingWheel != 0 ||
        s.wheel != 0 || !s.pendingText.empty() || !s.text.empty() || !s.pendingKeys.empty() || !s.keys.empty() ||
        s.pendingMouse != s.mouse || !s.pendingPictures.empty() || !s.pictures.empty())
        return true;
    for (size_t i = 0; i < s.buttonQueue.size(); ++i)
        if (!s.buttonQueue[i].empty() || s.held[i] || s.down[i] || s.up[i])
            return true;
    return false;
}

// Also turns mouse-as-finger off and forgets fingers that are down without reporting an end.
void Input::Reset() { S() = State{}; }

void Input::SetMouseAsFinger(MouseAsFinger mode)
{
    State& s = S();
    // The fingers must be lifted before the mode changes, since mouse events no longer reach the
    // gesture afterwards and they would stay down. Turning the mode on puts no finger down for a
    // button already held.
    if (mode == MouseAsFinger::Off)
        EndMouseGesture(s.pendingMouse);
    s.mouseAsFinger = mode;
}

bool Input::IsMouseAsFinger() { return S().mouseAsFinger == MouseAsFinger::On; }

int Input::touchCount() { return static_cast<int>(S().frameTouches.size()); }

TouchSample Input::GetTouch(int index)
{
    const auto& t = S().frameTouches;
    // An index out of range gives a default sample.
    return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<size_t>(index)] : TouchSample{};
}

// The reference stays valid, but BeginFrame and Reset replace its contents.
const std::vector<TouchSample>& Input::touches() { return S().frameTouches; }

Vector2 Input::mousePosition() { return S().mouse; }

bool Input::GetMouseButtonDown(MouseButton b) { return S().down[Index(b)]; }
bool Input::GetMouseButton(MouseButton b) { return S().held[Index(b)]; }
bool Input::GetMouseButtonUp(MouseButton b) { return S().up[Index(b)]; }
Vector2 Input::mouseScrollDelta() { return {0, S().wheel}; }
KeyModifiers Input::modifiers() { return S().mods; }
const std::string& Input::inputString() { return S().text; }
bool Input::GetKeyDown(Key key)
{
    const auto& k = S().keys;
    return std::find(k.begin(), k.end(), key) != k.end();
}
const std::vector<Key>& Input::keysDown() { return S().keys; }
const std::vector<KeyPress>& Input::keyPresses() { return S().presses; }
bool Input::mouseMoved() { return S().mouseMoved; }
const std::vector<std::string>& Input::pictureFiles() { return S().pictures; }

} // namespace studio
