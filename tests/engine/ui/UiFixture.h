// A small UI world for tests: an engine with input and layout installed, a screen, a
// screen-space canvas with an event system, a frame stepper and scripted pointers.
//
//   UiFixture ui({1080, 1920});
//   auto& button = ui.CreateElement("Button", {200, 80}, {0, 0});
//   ui.Tap({540, 960});
//
// Pointers are touches fed through Input as a platform would; Press, MoveTo and Release each
// run frames, so what a component sees is what it would see on a device.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiSystem.h"

#include <map>

namespace studio::test {

class UiFixture {
public:
    static constexpr float kFrameSeconds = 1.0f / 60.0f;

    explicit UiFixture(Vector2 screen = {1080, 1920}, float dpi = 420)
    {
        Log::SetConsoleEnabled(false);
        Input::Reset();
        Screen::Set(static_cast<int>(screen.x), static_cast<int>(screen.y), dpi);
        UiSystem::Install(engine);
        canvasObject = &scene().CreateObject("Canvas");
        canvas = &canvasObject->AddComponent<Canvas>();
        eventSystem = &scene().CreateObject("EventSystem").AddComponent<EventSystem>();
    }
    ~UiFixture()
    {
        Input::Reset();
        Log::SetConsoleEnabled(true);
    }
    UiFixture(const UiFixture&) = delete;
    UiFixture& operator=(const UiFixture&) = delete;

    Scene& scene() { return engine.GetScene(); }

    void StepFrames(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            engine.Frame(kFrameSeconds);
    }
    void AdvanceSeconds(float seconds)
    {
        for (float t = 0; t < seconds - 1e-6f; t += kFrameSeconds)
            engine.Frame(kFrameSeconds);
    }
    void Layout() { UiSystem::RunLayout(scene()); }

    // An element with a centred pivot and point anchors at its parent's centre (the canvas by
    // default), carrying an Image so it can be hit.
    SceneObject& CreateElement(std::string name, Vector2 size, Vector2 anchoredPosition, SceneObject* parent = nullptr)
    {
        SceneObject& o = scene().CreateObject(std::move(name), parent ? parent : canvasObject);
        o.Rect().sizeDelta = size;
        o.Rect().anchoredPosition = anchoredPosition;
        o.AddComponent<Image>();
        return o;
    }

    // Scripted fingers, in screen pixels. Each call runs the frames it says.
    void Press(Vector2 at, int finger = 0)
    {
        Input::FeedTouch(finger, at.x, at.y, RawTouch::Down);
        fingers[finger] = at;
        StepFrames(1);
    }
    // Moves in equal steps over the given number of frames.
    void MoveTo(Vector2 to, int frames = 1, int finger = 0)
    {
        const Vector2 from = fingers[finger];
        for (int i = 1; i <= frames; ++i) {
            const Vector2 p = from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames));
            Input::FeedTouch(finger, p.x, p.y, RawTouch::Move);
            StepFrames(1);
        }
        fingers[finger] = to;
    }
    void Release(int finger = 0)
    {
        const Vector2 at = fingers[finger];
        Input::FeedTouch(finger, at.x, at.y, RawTouch::Up);
        fingers.erase(finger);
        StepFrames(1);
    }
    void Tap(Vector2 at, int finger = 0)
    {
        Press(at, finger);
        Release(finger);
    }

    Engine engine;
    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    EventSystem* eventSystem = nullptr;

private:
    std::map<int, Vector2> fingers;
};

} // namespace studio::test
