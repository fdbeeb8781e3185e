// The brush cursor: a circle that follows touch 0 inside its container, sized to the brush.
// Only Began and Moved touches move it; it stops at the last point inside the container. With
// no touch, a mouse moving over the container moves it too, so the ring shows where a press
// would erase. The cursor must be a child of the container anchored at the container's
// pivot, so its anchored position is a point of the container's local space.
#pragma once

#include "Scripts/CorvaneUtilityClasses/UiRectRef.h"
#include "engine/core/Component.h"

namespace studio {

class ToolCursor : public Component {
public:
    UiRectRef container;
    UiRectRef rectTransform;

    // The cursor becomes size x size units; its position and anchors stay.
    void SetSize(float size);

protected:
    void Update() override;
};

} // namespace studio
