#include "Scripts/TextTool.h"

#include "Scripts/FontSelectItem.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/TextLabel.h"

namespace studio {

namespace {
const Color kOpaqueBlack{0, 0, 0, 1};
}

void TextTool::Awake()
{
    RegisterMethod("PlaceText", [this](const std::string&) { PlaceText(); });
    RegisterMethod("Cancel", [this](const std::string&) { Cancel(); });
    RegisterMethod("ToggleColorPicker", [this](const std::string&) { ToggleColorPicker(); });
    if (TextLabel* text = InputText())
        selectedColor = text->color;
    PopulateFonts();
}

TextLabel* TextTool::InputText() const
{
    TextInput* input = textInput.Get();
    return input ? input->textComponent.Get() : nullptr;
}

void TextTool::PopulateFonts()
{
    SceneObject* container = fontsContainer.Get();
    if (!container || !fontSelectItemPrefab) {
        if (!fonts.empty())
            Log::Warning("TextTool has fonts but no container or button template to list them in.");
        return;
    }
    const Ref<TextTool> self = this;
    for (const std::string& font : fonts) {
        SceneObject& button = GetScene().Instantiate(fontSelectItemPrefab, container);
        auto* item = button.GetComponent<FontSelectItem>();
        if (!item) {
            Log::Warning("The font button template carries no FontSelectItem.");
            continue;
        }
        item->Set(font, [self](const std::string& picked) {
            if (TextTool* tool = self.Get())
                tool->UpdateFont(picked);
        });
    }
}

void TextTool::UpdateFont(const std::string& font)
{
    selectedFont = font;
    if (TextLabel* text = InputText())
        text->font = font;
}

void TextTool::Update()
{
    if (!colorPickerOpen)
        return;
    ColorPicker* picker = colorPicker.Get();
    if (!picker)
        return;
    const Color c = picker->CurrentColor();
    if (TextLabel* text = InputText())
        text->color = c;
    selectedColor = c;
}

void TextTool::PlaceText()
{
    TextInput* input = textInput.Get();
    if (!input || input->Text().empty())
        return;
    SceneObject* container = textsContainer.Get();
    if (!container || !textPrefab) {
        // Nothing is lost: the text stays typed and the menu open.
        Log::Error("TextTool cannot place text: no text container or label template is set.");
        return;
    }
    SceneObject& placed = GetScene().Instantiate(textPrefab, container);
    if (auto* label = placed.GetComponentInChildren<TextLabel>(IncludeInactive::Yes)) {
        label->text = input->Text();
        label->color = selectedColor;
        // Before any font button was pressed the label takes the font the input previews in, so
        // what is placed is what was shown.
        if (selectedFont)
            label->font = *selectedFont;
        else if (TextLabel* preview = InputText())
            label->font = preview->font;
    } else {
        Log::Warning("The text label template carries no text label.");
    }
    input->SetText("");
    Cancel();
}

void TextTool::Cancel()
{
    if (colorPickerOpen)
        ToggleColorPicker();
    if (TextLabel* text = InputText())
        text->color = kOpaqueBlack;
    selectedColor = kOpaqueBlack;
    if (SceneObject* menu = textMenu.Get())
        menu->SetActive(false);
}

void TextTool::ToggleColorPicker()
{
    if (ColorPicker* picker = colorPicker.Get())
        picker->Object().SetActive(!colorPickerOpen);
    colorPickerOpen = !colorPickerOpen;
}

} // namespace studio
