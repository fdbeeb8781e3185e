// Zoom and pan of the composition's view while the eraser is open: two fingers (or the mouse
// wheel, which the input system turns into a two-finger pinch at the pointer) scale and move the
// composition inside its viewport; one finger keeps erasing. The view goes back to the whole
// composition with Fit and whenever the eraser closes.
//
// The zoom is the composition element's own scale, so everything under it (the photo, the frame,
// the brush cursor) follows, and the eraser's brush, sized from the photo's accumulated scale,
// stays the same size on the screen: zooming in gives a finer brush in the photo's texels. The
// viewport clips what is drawn; the view never leaves an empty band inside it.
#pragma once

#include "Scripts/CorvaneUtilityClasses/UiRectRef.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"

#include <optional>

namespace studio {

class EraserTool;
class RawImage;

class EraserViewZoom : public Component {
public:
    // Set in the scene.
    UiRectRef view;     // the composition
    UiRectRef viewport; // the area that holds it (clips it)
    Ref<EraserTool> eraser;
    Ref<RawImage> userImage;

    // The zoom reaches at least this many screen pixels per working-copy texel.
    static constexpr float kTexelPixels = 8;
    static constexpr float kMinMaxZoom = 4;

    void Fit();
    float Zoom() const;
    // The largest zoom for the current working copy: kTexelPixels screen pixels a texel, and at
    // least kMinMaxZoom.
    float MaxZoom() const;

    // Before the eraser, so a two-finger frame is a view gesture before the eraser sees it.
    int ExecutionOrder() const override { return -5; }

protected:
    void Awake() override;
    void Update() override;

private:
    // The pivot position that keeps the view over the whole viewport at this zoom (centred on an
    // axis where it is smaller).
    Vector2 Clamp(float zoom, Vector2 position) const;

    bool pinching = false;
    float startZoom = 1;
    float startDistance = 1;
    Vector2 startMid{0, 0};
    Vector2 startPosition{0, 0};
    std::optional<Vector2> fitPosition;
    std::optional<studio::Rect> fitRect;
    Vector2 fitPivot{0, 0};
};

} // namespace studio
