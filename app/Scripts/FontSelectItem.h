// One button of the text tool's font list: it stands for a font, shows its caption in that
// font, and on a click reports the font and shows itself as the selected button.
//
// The background is the image element on the button's own object; the caption is the first text
// label on the button or among its descendants. The selected button is one reference for the
// whole process; it is a weak one, so a button destroyed with its screen is simply forgotten.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"

#include <functional>
#include <string>

namespace studio {

class FontSelectItem : public Component {
public:
    using SelectCallback = std::function<void(const std::string& font)>;

    // The font, by the name the text engine knows it.
    std::string fontAsset;
    // May be unset.
    SelectCallback OnSelect;
    // Set in the scene.
    Color selectedColor{0.49f, 0.36f, 0.98f, 1};
    Color normalColor{1, 1, 1, 0.08f};

    static inline Ref<FontSelectItem> selectedFontSelectItem;

    void Set(const std::string& font, SelectCallback onSelect);
    void ShowNormalColor();
    void ShowSelectedColor();
    void OnClickHandler();

protected:
    void Awake() override;

private:
    void SetBackground(Color colour);
};

} // namespace studio
