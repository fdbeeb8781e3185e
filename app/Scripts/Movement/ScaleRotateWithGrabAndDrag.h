// A sticker's handle: dragging its grab graphic around the layer's centre scales the layer by
// the distance from the centre and turns it by the angle around it, both measured from the
// press (so returning to the press point restores the layer). At most one handle is shown; the
// one shown last is Active, held weakly so a deleted sticker's handle reads as absent.
//
// A press exactly on the centre has no distance to scale by: the scale then stays as it was at
// the press for that whole drag, while the turn still follows the finger (its start direction is
// undefined too, so it reads as no turn).
#pragma once

#include "Scripts/CorvaneUtilityClasses/UiRectRef.h"
#include "Scripts/EditHistory.h"
#include "engine/core/Component.h"
#include "engine/ui/PointerEventData.h"

namespace studio {

class ScaleRotateWithGrabAndDrag : public Component, public PointerDownHandler, public PointerUpHandler, public DragHandler {
public:
    static inline Ref<ScaleRotateWithGrabAndDrag> Active;

    // Set in the layer's template: the layer scaled and rotated, and the grab graphic.
    UiRectRef imageA;
    UiRectRef imageB;
    // Controls how sensitive the scaling is during drag.
    float scaleSensitivity = 1;
    // Controls how sensitive the rotation is based on dragging around the image.
    float rotationSensitivity = 1;

    void Show();
    void Hide();

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    // One drag move to a screen point (what OnDrag does with the pointer's position).
    void DragTo(Vector2 p);

    bool IsDragging() const { return isDragging; }

protected:
    void Start() override;

private:
    bool isDragging = false;
    Vector2 initialTouchPosition{0, 0};
    Vector3 originalScale{1, 1, 1};
    float originalRotation = 0;
    Vector2 imageACenterScreenPosition{0, 0};
    float initialDistanceFromCenter = 0;
    LayerTransform dragStart;
};

// The signed turn in degrees from direction a to direction b, counter-clockwise positive (y up);
// 0 when either is (nearly) zero.
float SignedAngleBetween(Vector2 a, Vector2 b);

} // namespace studio
