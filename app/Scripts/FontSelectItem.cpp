/*
 * Set gives a list button its font and callback, and a click reports that font and moves the
 * highlight here from the button selected before.
 */
#include "Scripts/FontSelectItem.h"

#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

namespace studio {

void FontSelectItem::Awake()
{
    RegisterMethod("OnClickHandler", [this](const std::string&) { OnClickHandler(); });
}

void FontSelectItem::Set(const std::string& font, SelectCallback onSelect)
{
    fontAsset = font;
    OnSelect = std::move(onSelect);
    // Inactive descendants count too: the list is filled while its menu is still hidden.
    if (auto* caption = Object().GetComponentInChildren<TextLabel>(IncludeInactive::Yes))
        caption->font = font;
    ShowNormalColor();
}

void FontSelectItem::ShowNormalColor() { SetBackground(normalColor); }

void FontSelectItem::ShowSelectedColor() { SetBackground(selectedColor); }

void FontSelectItem::OnClickHandler()
{
    if (OnSelect)
        OnSelect(fontAsset);
    // The old button is reset before this one is highlighted. On a second click both are the same
    // button, and the reverse order would leave it in the normal colour.
    if (FontSelectItem* previous = selectedFontSelectItem.Get())
        previous->ShowNormalColor();
    ShowSelectedColor();
    selectedFontSelectItem = this;
}

void FontSelectItem::SetBackground(Color colour)
{
    if (auto* background = GetComponent<Image>())
        background->color = colour;
}

} // namespace studio
