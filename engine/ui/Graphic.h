// Something a canvas draws: a colour, and whether it takes part in hit testing.
//
// A graphic draws when its component is enabled and its object is active in the hierarchy, on
// the canvas of its root object. Hit testing uses the element's rectangle as drawn (rotation and
// scale included) and the clip of any enclosing RectMask or scroll-view viewport.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/UiRect.h"
#include "engine/math/Math.h"

namespace studio {

class Canvas;

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    // The canvas on this element's root object, or null when it is not on one.
    Canvas* GetCanvas() const;
    // Whether a screen point lies on the graphic (without the clip, which the caller applies).
    virtual bool HitTest(Vector2 screen) const { return Rect().ContainsScreenPoint(screen); }
};

// Clips the drawing and hit testing of its descendants to its own rectangle (screen-aligned
// bounds of the rectangle as drawn). Scroll views clip to their viewport the same way.
class RectMask : public Component {
public:
    // Screen pixels, origin bottom-left.
    studio::Rect ScreenClipRect() const;
};

// Screen-aligned bounds of an element's rectangle as drawn, in screen pixels.
Rect ScreenBounds(const UiRect& rect);

} // namespace studio
