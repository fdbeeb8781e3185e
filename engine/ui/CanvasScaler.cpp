/*
 * Turns the screen size into one positive UI scale, with 1 as the fallback for unusable sizes or
 * factors.
 */
#include "engine/ui/CanvasScaler.h"

#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace studio {

float CanvasScaler::ScaleWithScreen(Vector2 screen, Vector2 reference, float match)
{
    // Keeps zero and negative sizes out of the divisions and logarithms below.
    if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0)
        return 1.0f;
    const float t = std::clamp(match, 0.0f, 1.0f);
    // At match 0.5, 2160x960 against 1080x1920 gives logs 1 and -1, which cancel to scale 1.
    const float logW = std::log2(screen.x / reference.x);
    const float logH = std::log2(screen.y / reference.y);
    return std::exp2(logW + (logH - logW) * t);
}

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const
{
    if (uiScaleMode == ScaleMode::ScaleWithScreenSize)
        return ScaleWithScreen(screen, referenceResolution, matchWidthOrHeight);
    return scaleFactor > 0 ? scaleFactor : 1.0f;
}

void CanvasScaler::Awake()
{
    // Without a Canvas on the object, nothing happens.
    if (Canvas* canvas = GetComponent<Canvas>())
        canvas->Refresh();
}

} // namespace studio
