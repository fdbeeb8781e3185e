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
    // Screen pixels per device-independent point (a CSS pixel in a browser, a dp on a phone):
    // what the backend set, else the density over Android's baseline of 160 dpi, at least 1.
    static float pixelsPerPoint()
    {
        if (pointScale > 0)
            return pointScale;
        return density > 160 ? density / 160.0f : 1.0f;
    }
    // Browsers know it exactly (the device pixel ratio); 0 goes back to the density's guess.
    static void SetPixelsPerPoint(float pixels) { pointScale = pixels > 0 ? pixels : 0; }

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
    static inline float pointScale = 0;
};

} // namespace studio
