// The text tool's menu: the user types a text, picks a font from a list of buttons and,
// optionally, a colour from a colour picker; the input previews the text in that font and
// colour. Placing makes a new label with them in the container of text layers and closes the
// menu. A scene button shows textMenu to open it; PlaceText, Cancel and ToggleColorPicker are
// bound to the menu's buttons.
//
// At creation the colour starts as the input text's own and the font list is built. While the
// picker is open, every frame its colour goes to the input and becomes the colour to place.
// Cancel and PlaceText reset the colour to opaque black and keep the typed text (Cancel) and the
// font, so a reopened menu shows them again.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace studio {

class ColorPicker;
class FontSelectItem;
class TextInput;
class TextLabel;

// A template: builds an object (with its children and components) under a parent and returns it.
using ObjectTemplate = std::function<SceneObject&(Scene&, SceneObject* parent)>;

class TextTool : public Component {
public:
    // Set in the scene.
    Ref<TextInput> textInput;
    Ref<SceneObject> textsContainer;
    // Builds a text label (the label may sit on the built object or below it).
    ObjectTemplate textPrefab;
    Ref<SceneObject> textMenu;
    Ref<ColorPicker> colorPicker;
    // Fonts Config:
    Ref<SceneObject> fontsContainer;
    // Font names as the text engine knows them, in display order.
    std::vector<std::string> fonts;
    // Builds a button carrying a FontSelectItem.
    ObjectTemplate fontSelectItemPrefab;

    void PopulateFonts();
    void UpdateFont(const std::string& font);
    // Places the typed text as a new label and closes the menu; does nothing while the input is empty.
    void PlaceText();
    // Hides the picker (if open) and the menu and resets the colour to opaque black.
    void Cancel();
    void ToggleColorPicker();

    const std::optional<std::string>& SelectedFont() const { return selectedFont; }
    Color SelectedColor() const { return selectedColor; }
    bool IsColorPickerOpen() const { return colorPickerOpen; }

protected:
    void Awake() override;
    void Update() override;

private:
    TextLabel* InputText() const;

    std::optional<std::string> selectedFont;
    Color selectedColor{0, 0, 0, 1};
    bool colorPickerOpen = false;
};

} // namespace studio
