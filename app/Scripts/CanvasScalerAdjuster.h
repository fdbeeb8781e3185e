// Tunes the UI scaling once, on the first frame: large screens that are not very wide (tablets
// held upright or a little wider) lean towards matching the height.
#pragma once

#include "engine/core/Component.h"

namespace studio {

class CanvasScaler;

class CanvasScalerAdjuster : public Component {
public:
    // Set in the scene.
    Ref<CanvasScaler> canvasScaler;

    void AdjustCanvasScale();
    // The width-or-height match for a screen of w x h pixels at a density (dots per inch):
    // 0.7 from a 7-inch diagonal up when w / h < 1.6, else 0.5. A density of 0 counts as large.
    static float MatchFor(int widthPixels, int heightPixels, float dotsPerInch);

protected:
    void Start() override { AdjustCanvasScale(); }
};

} // namespace studio
