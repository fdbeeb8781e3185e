// A slider: a value between minValue and maxValue (whole numbers if asked), shown by a fill and
// a handle whose anchors follow the value. A press on the track jumps the value there; a press
// on the handle keeps the grip offset; dragging moves the value with the pointer. A changed
// value raises onValueChanged (SetValueWithoutNotify does not).
//
// The track is the handle's parent rectangle (the "handle slide area") when there is a handle,
// otherwise the slider's own rectangle.
#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace studio {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public PointerDownHandler, public DragHandler {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<SceneObject> fillRect;
    Ref<SceneObject> handleRect;
    UiEvent<float> onValueChanged;

    float Value() const { return value; }
    void SetValue(float v) { Set(v, Notify::Yes); }
    void SetValueWithoutNotify(float v) { Set(v, Notify::No); }
    // 0..1 along the range.
    float NormalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }
    // Changes the range and re-clamps the value (notifying if it moved).
    void SetRange(float min, float max);
    // Places the fill and the handle for the current value.
    void UpdateVisuals();

    void OnPointerDown(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;

protected:
    void Awake() override { UpdateVisuals(); }

private:
    enum class Notify { No, Yes };
    void Set(float v, Notify notify);
    float Clamped(float v) const;
    // The value under a screen point (grip offset removed), if the track's plane is not edge-on.
    void SetFromPointer(Vector2 screen);
    UiRect& Track() const;
    int AxisIndex() const;
    bool Reversed() const;

    float value = 0;
    // Track-local offset from the handle centre to where it was gripped.
    Vector2 grip{0, 0};
};

} // namespace studio
