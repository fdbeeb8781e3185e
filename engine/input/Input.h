// Per-frame input: touches, mouse, typed text and keys, built from the backend's raw events.
//
// Backends call the Feed functions whenever the platform reports something (any thread-free
// point on the main thread, between frames); BeginFrame, run once at the start of every frame
// (InputSystem installs it), turns what arrived into this frame's snapshot, which stays fixed
// for the whole frame.
//
// Touch rules:
//   - touches are listed in the order their fingers went down (the first down is touch 0);
//   - every touch shows Began in one frame and Ended or Canceled in a later one, even when the
//     platform reports down and up between two frames: events that do not fit in this frame
//     wait for the next one (so a press shows its exact down position, and a quick tap lasts
//     two frames);
//   - a touch whose position did not change since the last frame shows Stationary;
//   - a finger id reused while its previous touch is still being shown waits for the next frame,
//     so one frame never lists the same finger twice.
//
// Mouse-as-finger mode (off by default; desktop and web backends turn it on): the primary
// button drags touch 0; the wheel (pinch; with shift, twist) or a drag with the secondary button
// or with ctrl/shift held (pinch and twist together) drives two fingers, finger 0 held at the
// press point and finger 1 orbiting it, so every two-finger gesture works with a mouse.
#pragma once

#include "engine/input/TouchSample.h"

#include <string>
#include <string_view>
#include <vector>

namespace studio {

enum class RawTouch { Down, Move, Up, Cancel };
enum class MouseButton { Primary = 0, Secondary = 1, Middle = 2 };
enum class ButtonAction { Down, Up };
enum class MouseAsFinger { Off, On };
// Editing keys a text field reads; printable characters arrive as text. Z, Y and V arrive only
// as shortcuts, pressed with control (command on a Mac) held.
// New keys go at the end: scenarios and backends name the others by their place.
enum class Key { Backspace, Delete, Left, Right, Home, End, Enter, Escape, Tab, Z, Y, V, Up, Down, Space };

struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

// A key as pressed, with the modifiers held at that moment (a quick Ctrl+Z may let go of
// control before the frame that reads it).
struct KeyPress {
    Key key;
    KeyModifiers modifiers;
};

class Input {
public:
    // Finger ids of the touches the mouse drives in mouse-as-finger mode.
    static constexpr int kMouseFingerId = -1;
    static constexpr int kMouseSecondFingerId = -2;
    // How far finger 1 starts from finger 0 in a mouse pinch, screen pixels.
    static constexpr float kMousePinchRadius = 100.0f;
    // A wheel pinch ends after this many frames without wheel movement.
    static constexpr int kWheelIdleFrames = 12;

    // --- Backend side --------------------------------------------------------------------
    // Position in screen pixels, origin bottom-left.
    static void FeedTouch(int fingerId, float x, float y, RawTouch kind);
    static void FeedMouseMove(float x, float y);
    static void FeedMouseButton(MouseButton button, ButtonAction action);
    // Wheel notches; positive is away from the user (zooms in as a pinch).
    static void FeedMouseWheel(float notches);
    static void FeedModifiers(KeyModifiers modifiers);
    // Text typed since the last frame, UTF-8.
    static void FeedText(std::string_view utf8);
    static void FeedKey(Key key);
    // A picture file that arrived from outside: dropped on the window or page, or pasted.
    static void FeedPictureFile(std::string path);
    // Every finger down or about to go down is canceled (focus lost, app sent to background).
    static void CancelAllTouches();
    // Builds this frame's snapshot from everything fed since the last call.
    static void BeginFrame();
    // Whether input is under way or waiting: a finger or button down, a gesture, events or a
    // mouse move not yet handed over, keys or text of this frame. Idle input needs no frames.
    static bool NeedsFrame();
    // Forgets every touch, button, key and pending event and turns mouse-as-finger off (tests).
    static void Reset();

    static void SetMouseAsFinger(MouseAsFinger mode);
    static bool IsMouseAsFinger();

    // --- This frame ----------------------------------------------------------------------
    static int touchCount();
    // Touch i of this frame; an out-of-range index gives a default sample.
    static TouchSample GetTouch(int index);
    static const std::vector<TouchSample>& touches();

    // Screen pixels, origin bottom-left.
    static Vector2 mousePosition();
    static bool GetMouseButtonDown(MouseButton button);
    static bool GetMouseButton(MouseButton button);
    static bool GetMouseButtonUp(MouseButton button);
    // Wheel notches this frame, in y.
    static Vector2 mouseScrollDelta();
    static KeyModifiers modifiers();

    // Text typed since the last frame, UTF-8.
    static const std::string& inputString();
    static bool GetKeyDown(Key key);
    // Editing keys pressed since the last frame, in order.
    static const std::vector<Key>& keysDown();
    // The same presses with the modifiers held for each.
    static const std::vector<KeyPress>& keyPresses();
    // Whether the mouse moved since the last frame (a mouse is there and hovering).
    static bool mouseMoved();
    // Picture files that arrived since the last frame, in order.
    static const std::vector<std::string>& pictureFiles();
};

} // namespace studio
