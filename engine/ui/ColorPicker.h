// A colour-picker control: hue, saturation and value, each 0..1, plus alpha.
//
// Two areas take pointers: the hue bar (hue along its long side, 0 at the bottom or left) and
// the saturation-value square (saturation across, value upwards). A press on either sets the
// colour there and a drag goes on setting it, clamped to that area, until release. When the
// areas carry RawImages without a texture, the picker paints them itself (a hue strip and the
// square for the current hue). Optional handles are anchored at the chosen points.
#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

#include <memory>

namespace studio {

class PixelImage;

class ColorPicker : public Selectable, public PointerDownHandler, public DragHandler, public PointerUpHandler {
public:
    Ref<SceneObject> hueBar;
    Ref<SceneObject> svArea;
    Ref<SceneObject> hueHandle;
    Ref<SceneObject> svHandle;
    UiEvent<Color> onColorChanged;

    float Hue() const { return hue; }
    float Saturation() const { return saturation; }
    float Value() const { return value; }
    float Alpha() const { return alpha; }
    Color CurrentColor() const { return Color::FromHsv(hue, saturation, value, alpha); }
    // Each clamped to 0..1; raises onColorChanged when the colour changed.
    void SetHsv(float h, float s, float v);
    void SetAlpha(float a);
    // Keeps the current hue for greys, whose hue is undefined.
    void SetColor(Color color);

    void OnPointerDown(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;

protected:
    void Awake() override;

private:
    enum class Part { None, Hue, SaturationValue };
    void Pick(Vector2 screen);
    void UpdateVisuals(bool hueChanged);
    void Changed(Color before, bool hueChanged);

    float hue = 0, saturation = 0, value = 1, alpha = 1;
    Part dragging = Part::None;
    std::shared_ptr<PixelImage> hueStrip;
    std::shared_ptr<PixelImage> square;
};

} // namespace studio
