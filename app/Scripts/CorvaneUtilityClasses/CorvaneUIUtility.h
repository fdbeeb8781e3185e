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
};

} // namespace studio::CorvaneUtilityClasses
