// The desktop backend: the app in an SDL2 window with an OpenGL ES 3 context.
//
// Implements: the window and context (the default framebuffer is the screen), resizing and
// high-density drawable sizes, mouse (as a finger, so every gesture works without a touch
// screen), touch screens, typed text and editing keys, Ctrl (Cmd) + Z / Y / V, picture files
// dropped on the window or pasted, and the app going to the background when the window is
// minimised. Limits: one window; frames follow the display's refresh (vsync) and
// fall back to about 60 per second when vsync is missing.
#pragma once

#include "engine/core/Engine.h"

#include <functional>
#include <string>

namespace studio {

struct DesktopOptions {
    int width = 540;
    int height = 960;
    std::string sceneName; // empty: build index 0, else the demo scene
    int frames = -1;       // stop after this many frames (smoke tests); -1: until closed
    std::string storePageUrl;
};

// Runs until the window closes; returns the process exit code.
int RunDesktop(const DesktopOptions& options, const std::function<void(Engine&)>& registerScenes);

} // namespace studio
