// Static UI geometry helpers for the pixel tools: whether a screen point lies in an element, and
// where a point falls within a rectangle as a fraction of its size.
#pragma once

#include "engine/core/UiRect.h"
#include "engine/math/Math.h"

namespace studio::CorvaneUtilityClasses {

class CorvaneUIUtility {
public:
    CorvaneUIUtility() = delete;

    // Whether a screen point (pixels, origin bottom-left; screen-space canvas, no camera) lies in
    // the element's local rectangle: left and bottom edges in, right and top edges out. A plane
    // seen edge-on contains nothing.
    static bool IsPointInRect(const UiRect& element, Vector2 point);

    // ((point - min) / size) per axis, not clamped: outside the rectangle it leaves 0..1.
    static Vector2 PointToUnclampedNormalized(const Rect& rectangle, Vector2 point);

    // A move by a screen delta (pixels) in the units of the element's anchored position, its
    // parent's local space: what to add so the element follows a finger at any canvas scale.
    // Without a parent, or with one seen edge-on, the delta as it is.
    static Vector2 ScreenDeltaToAnchored(const UiRect& element, Vector2 screenDelta);
};

} // namespace studio::CorvaneUtilityClasses
