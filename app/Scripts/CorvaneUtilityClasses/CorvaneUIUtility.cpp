#include "Scripts/CorvaneUtilityClasses/CorvaneUIUtility.h"

namespace studio::CorvaneUtilityClasses {

bool CorvaneUIUtility::IsPointInRect(const UiRect& element, Vector2 point)
{
    const std::optional<Vector2> local = element.ScreenPointToLocalPoint(point);
    if (!local)
        return false;
    const Rect r = element.LocalRect();
    return r.x <= local->x && local->x < r.x + r.width && r.y <= local->y && local->y < r.y + r.height;
}

Vector2 CorvaneUIUtility::PointToUnclampedNormalized(const Rect& rectangle, Vector2 point)
{
    return {(point.x - rectangle.x) / rectangle.width, (point.y - rectangle.y) / rectangle.height};
}

} // namespace studio::CorvaneUtilityClasses
