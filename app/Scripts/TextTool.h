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
//
// Beyond that: each label gets a look (plain, outline, shadow, pill; outline unless another is
// picked, kept like the font) and a font size that fits its text to the composition. A row of
// swatches sets the colour in one tap. EditText opens the menu on a placed label's text, font,
// colour and look; the place button then reads "Done" and applies them to that label, Cancel
// leaves it as it was, and either way the text typed before the edit comes back. Open shows the
// menu with the field focused, so the phone keyboard comes up at once.
#pragma once

#include "Scripts/PlacedText.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace studio {

class ColorPicker;
class FontSelectItem;
class Image;
class PlacedText;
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
    // The place button's caption: "Add", or "Done" while a placed label is edited.
    Ref<TextLabel> placeButtonCaption;
    // The look buttons' backgrounds, by TextLook; the chosen one shows lookSelectedColor.
    std::array<Ref<Image>, 4> lookButtons;
    Color lookNormalColor{1, 1, 1, 0.08f};
    Color lookSelectedColor{0.49f, 0.36f, 0.98f, 1};

    void PopulateFonts();
    void UpdateFont(const std::string& font);
    // Places the typed text as a new label and closes the menu; does nothing while the input is empty.
    void PlaceText();
    // Hides the picker (if open) and the menu and resets the colour to opaque black.
    void Cancel();
    void ToggleColorPicker();

    // Shows the menu with the input focused.
    void Open();
    // A swatch: the colour to place (and the picker's, when it is open).
    void PickColor(Color color);
    void SetLook(TextLook look);
    // Opens the menu on a placed label; the place button then applies the edit to it.
    void EditText(PlacedText& placed);
    bool IsEditing() const { return static_cast<bool>(editing); }
    PlacedText* EditedLabel() const { return editing.Get(); }
    TextLook SelectedLook() const { return selectedLook; }

    // The edits as single steps, for an editor history to wrap: a new label in the container,
    // and a placed label given new text, font, colour and look (refitted to the composition).
    SceneObject* AddLabel(const std::string& text, const std::string& font, Color color, TextLook look);
    void ChangeLabel(PlacedText& placed, const std::string& text, const std::string& font, Color color, TextLook look);

    const std::optional<std::string>& SelectedFont() const { return selectedFont; }
    Color SelectedColor() const { return selectedColor; }
    bool IsColorPickerOpen() const { return colorPickerOpen; }

protected:
    void Awake() override;
    void Update() override;

private:
    TextLabel* InputText() const;
    void EndEdit();
    void FocusInput();
    void ShowLook();
    void SetPlaceCaption(const char* caption);
    void FitToContainer(TextLabel& label) const;

    std::optional<std::string> selectedFont;
    Color selectedColor{0, 0, 0, 1};
    bool colorPickerOpen = false;
    TextLook selectedLook = TextLook::Outline;
    Ref<PlacedText> editing;
    // What was typed before an edit began, given back when it ends.
    std::string draftText;
};

} // namespace studio
