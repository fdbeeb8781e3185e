/*
 * Maps screen points and moves into the local space of UI rectangles; the mapping can come back
 * empty, and each caller here handles that case.
 */
#include "Scripts/CorvaneUtilityClasses/CorvaneUIUtility.h"

#include "engine/core/SceneObject.h"

namespace studio::CorvaneUtilityClasses {

bool CorvaneUIUtility::IsPointInRect(const UiRect& element, Vector2 point)
{
    const std::optional<Vector2> local = element.ScreenPointToLocalPoint(point);
    if (!local)
        return false;
    const Rect r = element.LocalRect();
    // Half-open edges keep two rectangles that share a border from both claiming a point on it.
    return r.x <= local->x && local->x < r.x + r.width && r.y <= local->y && local->y < r.y + r.height;
}

Vector2 CorvaneUIUtility::PointToUnclampedNormalized(const Rect& rectangle, Vector2 point)
{
    // With x 100 and width 200, a point at 50 gives -0.25. Width and height must not be zero.
    return {(point.x - rectangle.x) / rectangle.width, (point.y - rectangle.y) / rectangle.height};
}

Vector2 CorvaneUIUtility::ScreenDeltaToAnchored(const UiRect& element, Vector2 screenDelta)
{
    const SceneObject* parent = element.Object().Parent();
    if (!parent)
        return screenDelta;
    // The mapping is affine, so any start point gives the same difference.
    const Vector2 start = element.ScreenPoint();
    // Subtracting the two mapped points cancels the parent's offset.
    const auto to = parent->Rect().ScreenPointToLocalPoint(start + screenDelta);
    const auto from = parent->Rect().ScreenPointToLocalPoint(start);
    return to && from ? *to - *from : screenDelta;
}

} // namespace studio::CorvaneUtilityClasses
