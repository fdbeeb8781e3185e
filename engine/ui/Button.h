// A button: a click (press and release over it, no drag taken by another element) raises
// onClick while the button is interactable. Under a hovering mouse its graphic lightens, and more
// so while it has the keyboard's focus (the event system's selected object).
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

    bool IsHovered() const { return tint == 6; }
    bool IsFocused() const { return tint == 3; }

protected:
    void Update() override;
    void OnDisable() override;

private:
    // 0: as authored; n: a 1/n share of the way to white.
    void SetTint(int towardsWhite);
    int tint = 0;
    Color untintedColor;
};

} // namespace studio
