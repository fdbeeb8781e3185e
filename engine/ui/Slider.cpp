/*
 * Keeps a value inside its range and converts it both ways: into anchors for the fill and the
 * handle, and back from a pointer position on the track. Value changes, from code or pointer, end
 * in Set, which clamps, redraws and then notifies. A press stores the grip offset that later drags
 * subtract, so OnPointerDown has to come before OnDrag.
 */
#include "engine/ui/Slider.h"

#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace studio {

float Slider::Clamped(float v) const
{
    // The range may run backwards (minValue above maxValue), but std::clamp needs ordered bounds.
    // NaN and infinities become the lower bound.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(std::isfinite(v) ? v : lo, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::Set(float v, Notify notify)
{
    const float next = Clamped(v);
    // Compared after clamping, so dragging on past the end of the track raises no further events.
    if (next == value)
        return;
    value = next;
    UpdateVisuals();
    if (notify == Notify::Yes)
        onValueChanged.Invoke(value);
}

float Slider::NormalizedValue() const
{
    if (maxValue == minValue)
        return 0;
    // Also works for a backwards range: 2.5 between 10 and 0 gives -7.5 / -10 = 0.75.
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetRange(float min, float max)
{
    minValue = min;
    maxValue = max;
    SetValue(value);
    // SetValue redraws only if the value changed, yet the range alone moves the handle: 5 is
    // halfway in 0..10 but a quarter of 0..20.
    UpdateVisuals();
}

int Slider::AxisIndex() const
{
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
}

bool Slider::Reversed() const
{
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

UiRect& Slider::Track() const
{
    // Anchors are fractions of the parent rectangle, so the pointer is measured in that same
    // rectangle.
    if (SceneObject* h = handleRect.Get(); h && h->Parent())
        return h->Parent()->Rect();
    return Rect();
}

void Slider::UpdateVisuals()
{
    const int axis = AxisIndex();
    const float t = NormalizedValue();
    // A reversed slider at 0.25 puts the handle at 0.75 and fills from 0.75 to 1.
    const float at = Reversed() ? 1 - t : t;
    if (SceneObject* fill = fillRect.Get()) {
        UiRect& r = fill->Rect();
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        if (Reversed())
            r.anchorMin[axis] = at;
        else
            r.anchorMax[axis] = at;
    }
    if (SceneObject* handle = handleRect.Get()) {
        UiRect& r = handle->Rect();
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        r.anchorMin[axis] = r.anchorMax[axis] = at;
    }
}

void Slider::SetFromPointer(Vector2 screen)
{
    const UiRect& track = Track();
    const auto local = track.ScreenPointToLocalPoint(screen);
    if (!local)
        return;
    const int axis = AxisIndex();
    const studio::Rect r = track.LocalRect();
    const float length = r.Size()[axis];
    if (length == 0)
        return;
    // On a track from -100 to 100, a press at 60 with a grip of 10 counts as 50, giving 150 / 200
    // = 0.75.
    float t = std::clamp(((*local - grip)[axis] - r.Min()[axis]) / length, 0.0f, 1.0f);
    if (Reversed())
        t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEventData& data)
{
    if (!IsInteractable())
        return;
    // Clears the last press's offset; a press on the bare track must map exactly to the pointer.
    grip = {0, 0};
    SceneObject* handle = handleRect.Get();
    if (handle && handle->Rect().ContainsScreenPoint(data.position)) {
        // Keep the handle where it was gripped rather than jumping its centre to the finger.
        const UiRect& track = Track();
        const auto press = track.ScreenPointToLocalPoint(data.position);
        const auto centre = track.ScreenPointToLocalPoint(handle->Rect().ScreenPoint());
        if (press && centre)
            grip = *press - *centre;
        return;
    }
    SetFromPointer(data.position);
}

void Slider::OnDrag(const PointerEventData& data)
{
    if (IsInteractable())
        SetFromPointer(data.position);
}

} // namespace studio
