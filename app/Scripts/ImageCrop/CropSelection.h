// Moves the crop box with one finger and resizes it with two. Touches anywhere on the screen
// count; there is no hit test on the box.
//
//   one touch   Began remembers the position and starts a drag; Moved while dragging adds the
//               finger's movement since the last one to the box's anchored position, unchanged
//               (screen pixels, no limit); Ended or Canceled ends the drag.
//   two touches a Began starts a pinch (finger distance and box size at that moment); a Moved
//               sizes the box from those by the ratio of distances, each side clamped to
//               100 .. the screen's width or height in pixels; an Ended ends the pinch (Canceled
//               does not). While two fingers are down the drag state is left as it is.
// The box keeps its anchored position while resized, so it grows and shrinks about its pivot.
#pragma once

#include "Scripts/CorvaneUtilityClasses/UiRectRef.h"
#include "engine/core/Component.h"
#include "engine/input/TouchSample.h"

#include <span>

namespace studio {

class CropSelection : public Component {
public:
    // Set in the scene.
    UiRectRef cropSelectionBox;

    void MoveCropBox(Vector2 touchDelta);
    void ResizeCropBox(float scaleFactor);
    // One frame's step on the given touches, in the order the input reports them.
    void Step(std::span<const TouchSample> touches);

    // Below lo gives lo; otherwise above hi gives hi (lo wins when hi < lo).
    static float ClampSide(float value, float lo, float hi) { return value < lo ? lo : (value > hi ? hi : value); }

    bool IsDragging() const { return isDragging; }
    bool IsPinching() const { return isPinching; }
    Vector2 LastTouchPosition() const { return lastTouchPosition; }

protected:
    void Update() override;

private:
    bool isDragging = false;
    Vector2 lastTouchPosition{0, 0};
    bool isPinching = false;
    float initialPinchDistance = 0;
    Vector2 initialCropSize{0, 0};
};

} // namespace studio
