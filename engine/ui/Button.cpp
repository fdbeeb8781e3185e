#include "engine/ui/Button.h"

#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace studio {

void Button::Press()
{
    if (IsInteractable())
        onClick.Invoke();
}

void Button::OnPointerClick(const PointerEventData&) { Press(); }

void Button::Update()
{
    const EventSystem* events = EventSystem::Current();
    const bool focused = IsInteractable() && events && events->SelectedObject() == &Object();
    const bool hovered = IsInteractable() && events && events->HoveredObject() == &Object();
    SetTint(focused ? 3 : hovered ? 6 : 0);
}

void Button::OnDisable() { SetTint(0); }

void Button::SetTint(int towardsWhite)
{
    if (towardsWhite == tint)
        return;
    Graphic* graphic = GetComponent<Graphic>();
    if (!graphic)
        return;
    if (tint == 0)
        untintedColor = graphic->color;
    tint = towardsWhite;
    // A share of the way to white (a sixth under the mouse, a third with the keyboard's focus):
    // visible on dark and on coloured buttons alike. The focus makes a see-through chip more
    // solid too, so it shows on a busy backdrop.
    Color c = untintedColor;
    if (tint > 0) {
        c.r += (1 - c.r) / static_cast<float>(tint);
        c.g += (1 - c.g) / static_cast<float>(tint);
        c.b += (1 - c.b) / static_cast<float>(tint);
    }
    if (tint == 3)
        c.a += (1 - c.a) / 3;
    graphic->color = c;
}

} // namespace studio
