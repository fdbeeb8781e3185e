// The web backend: the app in a browser page, on a WebGL2 context of the page's canvas.
//
// Implements: the context (the default framebuffer is the screen), frames on animation frames
// only while the engine needs them (no requests while idle; events wake it),
// the canvas's backing size following its CSS size times devicePixelRatio (window resizes,
// rotation, zoom) without rebuilding the scene, touch events on the canvas in the order the
// browser reports them, the mouse as a finger (wheel and right- or modifier-drags pinch and
// twist), typed text and editing keys, touches canceled when the page is hidden or loses focus,
// text through the browser (WebTextEngine), the log on the browser console.
// Limits: one canvas, "#canvas"; a lost WebGL context is reported and needs a reload.
#pragma once

#include "engine/core/Engine.h"

#include <functional>
#include <string>

namespace studio {

struct WebOptions {
    std::string sceneName; // a scene asked for by name (the page's ?scene=); empty: defaultScene
    int defaultScene = 0;  // the build index to start when no name is given or it names no scene
};

// Starts the app and returns; frames run on the browser's animation frames from then on.
// False (with the reason shown on the page) when it cannot start.
bool StartWebApp(const WebOptions& options, const std::function<void(Engine&)>& registerScenes);
// Something the page did (a typed character, a loaded font) needs a frame: requests one if
// none is coming.
void WakeWebApp();

} // namespace studio
