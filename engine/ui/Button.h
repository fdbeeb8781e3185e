// A button: a click (press and release over it, no drag taken by another element) raises
// onClick while the button is interactable. Under a hovering mouse its graphic lightens.
#pragma once

#include "engine/math/Math.h"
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

    bool IsHovered() const { return hoverTinted; }

protected:
    void Update() override;
    void OnDisable() override;

private:
    void SetHovered(bool on);
    bool hoverTinted = false;
    Color unhoveredColor;
};

} // namespace studio
