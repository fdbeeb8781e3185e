// Base of the controls a person operates (button, slider, text input, colour picker).
#pragma once

#include "engine/core/Component.h"

namespace studio {

class Selectable : public Component {
public:
    // A control that is not interactable ignores pointers and keys but still draws.
    bool interactable = true;

    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
};

} // namespace studio
