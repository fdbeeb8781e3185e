// Hides the shown handle when a press lands on anything that is not a "Sticker"-tagged element.
// Each press is examined once: from the frame it begins until every touch is gone or the mouse
// button is released.
#pragma once

#include "engine/core/Component.h"

namespace studio {

class ScaleRotateWithGrabAndDragManager : public Component {
protected:
    void Update() override;

private:
    bool touchProcessed = false;
};

} // namespace studio
