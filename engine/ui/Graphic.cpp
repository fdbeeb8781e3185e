/*
 * Looks up a graphic's canvas and reduces an element's four corners to the screen-aligned box that
 * RectMask clips to.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace studio {

Canvas* Graphic::GetCanvas() const { return Canvas::Of(Object()); }

Rect ScreenBounds(const UiRect& rect)
{
    const auto corners = rect.WorldCorners();
    Vector2 lo(corners[0]), hi(corners[0]);
    // All corners are compared because rotation can make any of them the extreme.
    for (const Vector3& c : corners) {
        lo = glm::min(lo, Vector2(c));
        hi = glm::max(hi, Vector2(c));
    }
    return Rect::FromMinMax(lo, hi);
}

Rect RectMask::ScreenClipRect() const { return ScreenBounds(Rect()); }

} // namespace studio
