// The eraser's brush settings beside the size: Erase or Restore, and the edge's hardness.
//
// The two mode buttons call EraseMode and RestoreMode by name; the chosen one shows in the accent
// colour. The hardness slider runs 0..100 (per cent); 100 is the exact hard disc.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace studio {

class EraserTool;
class Image;
class Slider;
class TextLabel;

class BrushSettings : public Component {
public:
    // Set in the scene.
    Ref<EraserTool> eraser;
    Ref<Image> eraseButton;
    Ref<Image> restoreButton;
    Ref<Slider> hardnessSlider;
    Ref<TextLabel> hardnessText;
    Color selectedColor{1, 1, 1, 1};
    Color idleColor{1, 1, 1, 0.08f};

    void EraseMode();
    void RestoreMode();
    // Per cent, 0..100.
    void SetHardness(float percent);

protected:
    void Awake() override;

private:
    void Show();
};

} // namespace studio
