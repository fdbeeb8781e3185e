/*
 * Moves and resizes the crop box by touch. Update feeds each frame's touches to Step, which treats
 * one finger as a drag and two as a pinch. The state of a gesture is stored when it begins and
 * used by the later Moved samples.
 */
#include "Scripts/ImageCrop/CropSelection.h"

#include "Scripts/CorvaneUtilityClasses/CorvaneUIUtility.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"

#include <cmath>

namespace studio {

void CropSelection::Update() { Step(Input::touches()); }

void CropSelection::MoveCropBox(Vector2 touchDelta)
{
    // Screen pixels become the box's units, so the box keeps under the finger at any scale.
    if (UiRect* box = cropSelectionBox.Get())
        box->anchoredPosition += CorvaneUtilityClasses::CorvaneUIUtility::ScreenDeltaToAnchored(*box, touchDelta);
}

// Scales from the size stored when the pinch began, not from the current one, so the factors of
// successive frames do not multiply up. A box that began at 300 x 200 is asked to be 450 x 300 at
// factor 1.5.
void CropSelection::ResizeCropBox(float scaleFactor)
{
    UiRect* box = cropSelectionBox.Get();
    if (!box)
        return;
    // The screen's size, in the box's units, bounds it.
    using CorvaneUtilityClasses::CorvaneUIUtility;
    // The conversion can give a negative length, for instance for a mirrored box, and a bound must
    // be positive.
    const float screenW = std::abs(CorvaneUIUtility::ScreenDeltaToAnchored(*box, {static_cast<float>(Screen::width()), 0}).x);
    const float screenH = std::abs(CorvaneUIUtility::ScreenDeltaToAnchored(*box, {0, static_cast<float>(Screen::height())}).y);
    const float w = ClampSide(initialCropSize.x * scaleFactor, 100, screenW);
    const float h = ClampSide(initialCropSize.y * scaleFactor, 100, screenH);
    box->SetSizeWithCurrentAnchors(Axis::Horizontal, w);
    box->SetSizeWithCurrentAnchors(Axis::Vertical, h);
}

void CropSelection::Step(std::span<const TouchSample> touches)
{
    if (touches.size() == 1) {
        const TouchSample& t = touches[0];
        switch (t.stage) {
        case TouchStage::Began:
            lastTouchPosition = t.position;
            isDragging = true;
            break;
        case TouchStage::Moved:
            // A move counts only after a Began seen as the single touch, since lastTouchPosition
            // has no valid start otherwise.
            if (isDragging) {
                MoveCropBox(t.position - lastTouchPosition);
                // Moved up each time so that the next delta covers only the newest step.
                lastTouchPosition = t.position;
            }
            break;
        case TouchStage::Ended:
        case TouchStage::Canceled:
            isDragging = false;
            break;
        default:
            break;
        }
        return;
    }
    // No touches, or more than two, leave the box and the gesture state as they are.
    if (touches.size() != 2)
        return;
    const TouchSample& t0 = touches[0];
    const TouchSample& t1 = touches[1];
    auto either = [&](TouchStage stage) { return t0.stage == stage || t1.stage == stage; };
    const float distance = glm::distance(t0.position, t1.position);
    if (either(TouchStage::Began)) {
        isPinching = true;
        // The reference for the whole pinch: fingers that start 200 apart and are now 300 apart
        // give the factor 1.5.
        initialPinchDistance = distance;
        UiRect* box = cropSelectionBox.Get();
        initialCropSize = box ? box->Size() : Vector2(0);
    } else if (either(TouchStage::Moved)) {
        // Fingers that began at one point give no ratio to scale by; the box keeps its size
        // rather than taking an undefined one.
        if (isPinching && initialPinchDistance > 0)
            ResizeCropBox(distance / initialPinchDistance);
    } else if (either(TouchStage::Ended)) {
        isPinching = false;
    }
}

} // namespace studio
