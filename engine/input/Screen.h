// The screen the app draws into: size in pixels and density, set by the backend.
#pragma once

#include "engine/math/Math.h"

namespace studio {

class Screen {
public:
    static int width() { return w; }
    static int height() { return h; }
    // Dots per inch; 0 when the platform does not know.
    static float dpi() { return density; }
    static Vector2 Size() { return {static_cast<float>(w), static_cast<float>(h)}; }

    // Backends call this at start-up and whenever the window or device turns.
    static void Set(int widthPixels, int heightPixels, float dotsPerInch)
    {
        w = widthPixels > 0 ? widthPixels : 1;
        h = heightPixels > 0 ? heightPixels : 1;
        density = dotsPerInch > 0 ? dotsPerInch : 0;
    }

private:
    // A phone in portrait until the backend says otherwise, so nothing divides by zero.
    static inline int w = 1080;
    static inline int h = 1920;
    static inline float density = 420;
};

} // namespace studio
