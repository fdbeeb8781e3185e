// Moves, scales and rotates one layer with the fingers: one finger drags it, two pinch and twist
// it. The target is the layer last pressed (ImageSelection sets it); every gesture ends by
// releasing it, so each new gesture starts with a new press.
//
// Per frame, on this frame's touches (screen pixels, origin bottom-left):
//   one touch    Began inside the target starts a drag (OnDraggingStart), Moved moves the
//                target by its delta as seen in the parent's units, so the layer stays under
//                the finger at every canvas scale; Ended or Canceled ends the gesture;
//   two touches  a Began with either finger inside stores the start distance, scale and angle;
//                a Moved scales from the start and turns step by step about the own z axis;
//                both Ended ends the gesture;
//   otherwise    nothing.
// The end of a gesture raises OnDraggingEnd with the target's object, then clears the target.
#pragma once

#include "Scripts/CorvaneUtilityClasses/UiRectRef.h"
#include "Scripts/EditHistory.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/input/TouchSample.h"

#include <span>

namespace studio {

class TouchImageController : public Component {
public:
    // The target; empty when no layer is selected.
    UiRectRef imageRect;
    // The layer the flips turn over (the user image): the reversed rotation direction applies
    // to it alone, since other layers are not flipped. Empty: to every target.
    UiRectRef flippedRect;

    Event<SceneObject&> OnDraggingStart;
    Event<SceneObject&> OnDraggingEnd;

    bool IsImageSelected() const { return static_cast<bool>(imageRect); }
    // A new target starts a gesture, which becomes one history step when it ends.
    void SetImageRect(UiRect* newImageRect);
    void ReverseRotation() { rotationReverse = -rotationReverse; }
    void SetRotationReverse(int value) { rotationReverse = value < 0 ? -1 : 1; }
    // The target's transform when the current gesture began.
    const LayerTransform& GestureStart() const { return gestureStart; }
    // The current gesture records no step (its layer was just removed as one).
    void DiscardGesture() { gestureRecorded = true; }
    void ResetRotation() { rotationReverse = 1; }
    int RotationReverse() const { return rotationReverse; }

    // Degrees of the direction from touchZero to touchOne.
    static float GetAngleBetweenTouches(Vector2 touchZero, Vector2 touchOne);

    // One frame's gesture step on the given touches, in the order the input reports them.
    void Step(std::span<const TouchSample> touches);

    bool IsDragging() const { return isDragging; }
    float InitialDistance() const { return initialDistance; }
    float InitialAngle() const { return initialAngle; }

    // After the delete area's drop test, which must see a lift before this ends the gesture.
    int ExecutionOrder() const override { return 10; }

protected:
    void Update() override;

private:
    void EndGesture();
    void RecordGesture();

    bool isDragging = false;
    float initialDistance = 0;
    Vector3 initialScale{0, 0, 0};
    float initialAngle = 0;
    int rotationReverse = 1;
    LayerTransform gestureStart;
    bool gestureRecorded = true;
};

} // namespace studio
