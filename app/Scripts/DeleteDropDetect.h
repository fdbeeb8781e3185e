// Deletes the dragged layer when the first finger is lifted over the delete area.
//
// Runs before the gesture controller in the frame: the lift that ends a drag also hides the
// delete area (through the controller's end-of-drag event), so the test must see it first.
// The user image is only emptied and hidden, ready for the next photo; any other layer is
// destroyed with its children.
#pragma once

#include "engine/core/Component.h"
#include "engine/input/TouchSample.h"
#include "engine/ui/PointerEventData.h"

#include <span>

namespace studio {

class GraphicRaycaster;

class DeleteDropDetect : public Component {
public:
    // Set in the scene: the delete target graphic's object and the hit tester of its canvas.
    Ref<SceneObject> toolDelete;
    Ref<GraphicRaycaster> _raycaster;

    // One frame's drop test on the given touches, in the order the input reports them.
    void Step(std::span<const TouchSample> touches);

    // Before TouchImageController (10), after the event system.
    int ExecutionOrder() const override { return 5; }

protected:
    void Update() override;

private:
    PointerEventData _pointerEventData;
};

} // namespace studio
