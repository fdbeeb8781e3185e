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
    SetHovered(IsInteractable() && events && events->HoveredObject() == &Object());
}

void Button::OnDisable() { SetHovered(false); }

void Button::SetHovered(bool on)
{
    if (on == hoverTinted)
        return;
    Graphic* graphic = GetComponent<Graphic>();
    if (!graphic)
        return;
    hoverTinted = on;
    if (on) {
        // A sixth of the way to white: visible on dark and on coloured buttons alike.
        unhoveredColor = graphic->color;
        Color c = unhoveredColor;
        c.r += (1 - c.r) / 6;
        c.g += (1 - c.g) / 6;
        c.b += (1 - c.b) / 6;
        graphic->color = c;
    } else {
        graphic->color = unhoveredColor;
    }
}

} // namespace studio
