/*
 * Turns a drag on the grab graphic into a new scale and rotation for the layer. The press stores
 * the starting state, each move works from that state so rounding does not build up, and the
 * release hands the starting transform to EditHistory as one step.
 */
#include "Scripts/Movement/ScaleRotateWithGrabAndDrag.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace studio {

float SignedAngleBetween(Vector2 a, Vector2 b)
{
    const float d = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    float angle = 0;
    // Rounding can push the quotient just past 1, where acos gives NaN, hence the clamp.
    if (d >= 1e-15f)
        angle = std::acos(std::clamp(glm::dot(a, b) / d, -1.0f, 1.0f)) * kRad2Deg;
    // The cross product gives the sign: (1,0) to (0,1) is +90, the reverse -90.
    return a.x * b.y - b.x * a.y >= 0 ? angle : -angle;
}

void ScaleRotateWithGrabAndDrag::Start()
{
    if (!imageA || !imageB)
        Log::Error("Image A and Image B must be assigned.");
    Show();
}

void ScaleRotateWithGrabAndDrag::Show()
{
    // Hiding comes first, so a handle that is already Active still ends up shown.
    if (ScaleRotateWithGrabAndDrag* shown = Active.Get())
        shown->Hide();
    Active = this;
    Object().SetActive(true);
}

void ScaleRotateWithGrabAndDrag::Hide() { Object().SetActive(false); }

void ScaleRotateWithGrabAndDrag::OnPointerDown(const PointerEventData& data)
{
    UiRect* a = imageA.Get();
    UiRect* b = imageB.Get();
    // A press elsewhere leaves isDragging false, and the later move and release then change
    // nothing.
    if (!a || !b || data.CurrentObject() != &b->Object())
        return;
    isDragging = true;
    dragStart = LayerTransform::Of(*a);
    initialTouchPosition = data.position;
    originalScale = a->localScale;
    originalRotation = a->EulerAngles().z;
    imageACenterScreenPosition = a->ScreenPoint();
    initialDistanceFromCenter = glm::length(initialTouchPosition - imageACenterScreenPosition);
}

void ScaleRotateWithGrabAndDrag::OnPointerUp(const PointerEventData&)
{
    if (isDragging)
        if (UiRect* a = imageA.Get())
            EditHistory::RecordTransform("Resize and turn", *a, dragStart);
    isDragging = false;
}

void ScaleRotateWithGrabAndDrag::OnDrag(const PointerEventData& data) { DragTo(data.position); }

void ScaleRotateWithGrabAndDrag::DragTo(Vector2 p)
{
    UiRect* a = imageA.Get();
    if (!isDragging || !a)
        return;
    const Vector2 c = imageACenterScreenPosition;
    // A press on the centre gives no distance to measure from: keep the scale of the press.
    if (initialDistanceFromCenter > 0) {
        // Pressed 100 pixels from the centre and now at 150, the ratio is 1.5 times the scale at
        // the press.
        const float ratio = glm::length(p - c) / initialDistanceFromCenter;
        a->localScale = scaleSensitivity * ratio * originalScale;
    }
    const float angle = SignedAngleBetween(initialTouchPosition - c, p - c);
    a->SetRotation(QuaternionFromEuler({0, 0, originalRotation + angle * rotationSensitivity}));
}

} // namespace studio
