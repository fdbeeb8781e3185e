// Sets its canvas's scale factor from the screen: a constant factor, or one that scales the UI
// with the screen against a reference resolution:
//   scale = 2 ^ lerp(log2(width / refWidth), log2(height / refHeight), matchWidthOrHeight)
// so 0 follows the width, 1 the height, and values between blend them in log space.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace studio {

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class CanvasScaler : public Component {
public:
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    // The factor in ConstantPixelSize mode.
    float scaleFactor = 1.0f;
    Vector2 referenceResolution{1080, 1920};
    // 0: match the width, 1: match the height; clamped to 0..1.
    float matchWidthOrHeight = 0.0f;

    float ComputeScaleFactor(Vector2 screenPixels) const;
    static float ScaleWithScreen(Vector2 screenPixels, Vector2 reference, float match);

protected:
    void Awake() override;
};

} // namespace studio
