/*
 * Turns each frame's touches into moves, scales and turns of the target layer and records every
 * finished gesture that changed it as one history step. SetImageRect stores the starting
 * transform, Step changes the layer directly, and RecordGesture compares the two. gestureRecorded
 * keeps a gesture from being recorded twice: recording or DiscardGesture sets it, and only a new
 * target clears it.
 */
#include "Scripts/TouchImageController.h"

#include "Scripts/CorvaneUtilityClasses/CorvaneUIUtility.h"
#include "engine/input/Input.h"

#include <cmath>

namespace studio {

float TouchImageController::GetAngleBetweenTouches(Vector2 touchZero, Vector2 touchOne)
{
    return std::atan2(touchOne.y - touchZero.y, touchOne.x - touchZero.x) * kRad2Deg;
}

void TouchImageController::Update() { Step(Input::touches()); }

void TouchImageController::Step(std::span<const TouchSample> touches)
{
    UiRect* target = imageRect.Get();
    if (!target)
        return;

    if (touches.size() == 1) {
        const TouchSample& t = touches[0];
        if (t.stage == TouchStage::Began) {
            // A press outside the target leaves isDragging false, so that finger's moves do not
            // drag it.
            isDragging = target->ContainsScreenPoint(t.position);
            if (isDragging)
                OnDraggingStart.Invoke(target->Object());
        }
        // A handler may have released the target.
        target = imageRect.Get();
        if (target && t.stage == TouchStage::Moved && isDragging)
            target->anchoredPosition += CorvaneUtilityClasses::CorvaneUIUtility::ScreenDeltaToAnchored(*target, t.deltaPosition);
        if (t.stage == TouchStage::Ended || t.stage == TouchStage::Canceled)
            EndGesture();
        return;
    }

    if (touches.size() == 2) {
        const TouchSample& t0 = touches[0];
        const TouchSample& t1 = touches[1];
        const Vector2 p0 = t0.position, p1 = t1.position;
        const bool began = t0.stage == TouchStage::Began || t1.stage == TouchStage::Began;
        if (began && (target->ContainsScreenPoint(p0) || target->ContainsScreenPoint(p1))) {
            initialDistance = glm::length(p0 - p1);
            initialScale = target->localScale;
            initialAngle = GetAngleBetweenTouches(p0, p1);
        }
        // Fingers 200 pixels apart at the start and 300 now give 1.5 times the starting scale. A
        // start distance of zero leaves the scale alone, as it cannot be divided by.
        if (t0.stage == TouchStage::Moved || t1.stage == TouchStage::Moved) {
            // Scale from the gesture's start, so rounding never accumulates; turn step by step.
            if (initialDistance > 0)
                target->localScale = initialScale * (glm::length(p0 - p1) / initialDistance);
            const float angle = GetAngleBetweenTouches(p0, p1);
            const UiRect* flipped = flippedRect.Get();
            const int direction = !flipped || flipped == target ? rotationReverse : 1;
            // The angle jumps where atan2 wraps: from 179 to -179 degrees the difference is -358,
            // which is the same turn as +2, so the layer does not jump.
            target->Rotate({0, 0, (angle - initialAngle) * static_cast<float>(direction)}, Space::Self);
            // The next frame must add only the new part of the twist; without this the earlier
            // part would be added again.
            initialAngle = angle;
        }
        // If one finger lifts first, the other goes on as a single touch, and its lift ends the
        // gesture.
        if (t0.stage == TouchStage::Ended && t1.stage == TouchStage::Ended)
            EndGesture();
    }
}

void TouchImageController::SetImageRect(UiRect* newImageRect)
{
    // Must come before the target changes, since it compares the old layer with the old starting
    // transform.
    RecordGesture();
    imageRect = newImageRect;
    if (newImageRect) {
        gestureStart = LayerTransform::Of(*newImageRect);
        gestureRecorded = false;
    }
}

void TouchImageController::RecordGesture()
{
    UiRect* target = imageRect.Get();
    if (gestureRecorded || !target)
        return;
    // Set before the comparison, so a gesture that changed nothing, such as a tap, also counts as
    // finished.
    gestureRecorded = true;
    const LayerTransform now = LayerTransform::Of(*target);
    if (now == gestureStart)
        return;
    const bool moved = now.anchoredPosition != gestureStart.anchoredPosition;
    const bool sized = now.localScale != gestureStart.localScale;
    const bool turned = now.localRotation != gestureStart.localRotation;
    // A single kind of change gets its own name; two kinds, such as moved and sized, already get
    // the combined one.
    const char* name = moved && !sized && !turned ? "Move" : !moved && sized && !turned ? "Pinch"
                     : !moved && !sized && turned ? "Twist" : "Move, pinch and twist";
    EditHistory::RecordTransform(name, *target, gestureStart);
}

void TouchImageController::EndGesture()
{
    // The step is recorded before the handlers run, as they may change or remove the layer. They
    // still find the target set, because it is cleared last.
    RecordGesture();
    isDragging = false;
    if (UiRect* target = imageRect.Get())
        OnDraggingEnd.Invoke(target->Object());
    imageRect.Reset();
}

} // namespace studio
