// A button: a click (press and release over it, no drag taken by another element) raises
// onClick while the button is interactable.
#pragma once

#include "engine/ui/PointerEventData.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace studio {

class Button : public Selectable, public PointerClickHandler {
public:
    UiEvent<> onClick;

    // Clicks the button as a person would (scenario calls, keyboard activation).
    void Press();
    void OnPointerClick(const PointerEventData& data) override;
};

} // namespace studio
