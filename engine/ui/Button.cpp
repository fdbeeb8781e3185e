#include "engine/ui/Button.h"

namespace studio {

void Button::Press()
{
    if (IsInteractable())
        onClick.Invoke();
}

void Button::OnPointerClick(const PointerEventData&) { Press(); }

} // namespace studio
