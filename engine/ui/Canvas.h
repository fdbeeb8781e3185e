// A screen-space canvas: the root of a tree of UI elements drawn over the screen, no camera.
//
// On a root object, the canvas writes that object's UiRect at Awake and in every layout pass so
// that world space is screen pixels, origin bottom-left: anchors (0, 0), pivot 0.5, size =
// screen size / scaleFactor, localScale = scaleFactor, anchoredPosition = the screen centre.
// A canvas on a non-root object does not move its object; it only marks it, and it draws as part
// of the canvas of its root object.
//
// Canvases draw by sortingOrder, lower first, then by creation; later canvases are in front.
#pragma once

#include "engine/core/Component.h"

namespace studio {

class Canvas : public Component {
public:
    int sortingOrder = 0;
    // Canvas units per screen pixel's inverse: one canvas unit is scaleFactor pixels. A canvas
    // scaler on the same object sets it in every layout pass.
    float scaleFactor = 1.0f;

    bool IsRootCanvas() const;
    // Writes the root rectangle from the screen and scaleFactor (no effect on a nested canvas).
    void ApplyScreenRect();
    // Runs the canvas scaler on this object, if any, then writes the root rectangle.
    void Refresh();

    // The canvas on an object's root object, or null.
    static Canvas* Of(const SceneObject& object);

protected:
    void Awake() override { Refresh(); }
};

} // namespace studio
