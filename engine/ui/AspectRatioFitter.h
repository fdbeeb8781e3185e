// Keeps an element at a width-to-height ratio, in one of four ways:
//   WidthControlsHeight  the width stays, the height becomes width / aspectRatio
//   HeightControlsWidth  the height stays, the width becomes height * aspectRatio
//   FitInParent          the largest rectangle of that ratio inside the parent, centred
//   EnvelopeParent       the smallest rectangle of that ratio covering the parent, centred
// The last two stretch the anchors over the parent and zero the anchored position. Applied in
// every layout pass (and at once by Apply).
#pragma once

#include "engine/core/Component.h"

namespace studio {

enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };

class AspectRatioFitter : public Component {
public:
    AspectMode aspectMode = AspectMode::None;
    // Width / height; values <= 0 leave the element alone.
    float aspectRatio = 1.0f;

    void Apply();
};

} // namespace studio
