/*
 * Runs the text menu, where the input field's own label previews the chosen font, colour and look.
 * PlaceText turns these choices into a new label or, while an edit is running, writes them back
 * into the label that EditText loaded. Either way it finishes through Cancel, which closes the
 * menu and ends the edit. Changes to a placed label go into the undo history as a snapshot from
 * before and one from after, while a new label is recorded as an added object.
 */
#include "Scripts/TextTool.h"

#include "Scripts/EditHistory.h"
#include "Scripts/FontSelectItem.h"
#include "Scripts/Movement/LayerControls.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/TextLabel.h"

#include <cstdio>

namespace studio {

namespace {
const Color kOpaqueBlack{0, 0, 0, 1};
// A new label fits this share of the composition's width and height.
constexpr float kFitWidth = 0.9f;
constexpr float kFitHeight = 0.8f;

// "#rrggbb" to an opaque colour.
std::optional<Color> ParseHexColor(const std::string& text)
{
    // Two hex digits are read per channel and divided by 255: "#ff8000" gives 1, about 0.502 and
    // 0.
    unsigned r = 0, g = 0, b = 0;
    if (text.size() != 7 || text[0] != '#' || std::sscanf(text.c_str() + 1, "%2x%2x%2x", &r, &g, &b) != 3)
        return std::nullopt;
    return Color(r / 255.0f, g / 255.0f, b / 255.0f, 1);
}
} // namespace

void TextTool::Awake()
{
    RegisterMethod("PlaceText", [this](const std::string&) { PlaceText(); });
    RegisterMethod("Cancel", [this](const std::string&) { Cancel(); });
    RegisterMethod("ToggleColorPicker", [this](const std::string&) { ToggleColorPicker(); });
    RegisterMethod("Open", [this](const std::string&) { Open(); });
    // Text that does not parse leaves the current colour as it was.
    RegisterMethod("PickColor", [this](const std::string& hex) {
        if (auto c = ParseHexColor(hex))
            PickColor(*c);
        else
            Log::Warning("PickColor takes a colour as #rrggbb, not '{}'.", hex);
    });
    RegisterMethod("SetLook", [this](const std::string& name) {
        if (auto look = TextLookFromName(name))
            SetLook(*look);
        else
            Log::Warning("There is no text look named '{}'.", name);
    });
    // The first colour is the one the input already shows, so a label placed without picking a
    // colour matches its preview.
    if (TextLabel* text = InputText())
        selectedColor = text->color;
    PopulateFonts();
    ShowLook();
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
    // The buttons' callbacks look the tool up through this reference at each click, so a click
    // after the tool is gone does nothing.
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

// The only place that sets selectedFont; until it has run, PlaceText falls back to the preview's
// font.
void TextTool::UpdateFont(const std::string& font)
{
    selectedFont = font;
    if (TextLabel* text = InputText())
        text->font = font;
}

void TextTool::Update()
{
    // While the picker is open it is the source of the colour, and each frame copies its value
    // over selectedColor and the preview.
    if (!colorPickerOpen)
        return;
    ColorPicker* picker = colorPicker.Get();
    if (!picker)
        return;
    const Color c = picker->CurrentColor();
    if (TextLabel* text = InputText()) {
        text->color = c;
        ApplyTextLook(*text, selectedLook);
    }
    selectedColor = c;
}

namespace {

// What an edit of a placed label changes; the look's effects follow from it (Refresh).
struct LabelState {
    std::string text;
    std::string font;
    Color color;
    float fontSize = 0;
    Vector2 sizeDelta;
    TextLook look = TextLook::Plain;

    static LabelState Of(const PlacedText& placed)
    {
        LabelState s;
        s.look = placed.look;
        // Without a text label only the look is captured and the other fields keep their defaults.
        if (const TextLabel* label = placed.Label()) {
            s.text = label->text;
            s.font = label->font;
            s.color = label->color;
            s.fontSize = label->fontSize;
            s.sizeDelta = label->Rect().sizeDelta;
        }
        return s;
    }
    void ApplyTo(PlacedText& placed) const
    {
        if (TextLabel* label = placed.Label()) {
            label->text = text;
            label->font = font;
            label->color = color;
            // Size and rectangle are put back as stored instead of being fitted again, so undo
            // does not depend on the container's present size.
            label->fontSize = fontSize;
            label->Rect().sizeDelta = sizeDelta;
        }
        placed.look = look;
        placed.Refresh();
    }
    // Compares every field, so RecordLabelChange can tell an edit that altered nothing.
    bool operator==(const LabelState&) const = default;
};

// Named after what the user changed, the text first.
const char* LabelChangeName(const LabelState& before, const LabelState& after)
{
    // The first difference found names the step: a new text in a new font is "Edit text". The last
    // return covers a change of size alone.
    if (before.text != after.text)
        return "Edit text";
    if (before.font != after.font)
        return "Text font";
    if (!(before.color == after.color))
        return "Text colour";
    if (before.look != after.look)
        return "Text style";
    return "Edit text";
}

void RecordLabelChange(PlacedText& placed, const LabelState& before)
{
    // Must run after the label was changed, since the second snapshot is taken here. Pressing the
    // button without a change adds no step.
    const LabelState after = LabelState::Of(placed);
    if (after == before)
        return;
    // The steps hold copies of both states but only a reference to the label; if it no longer
    // exists, undo and redo do nothing.
    const Ref<PlacedText> label(&placed);
    EditHistory::Record(LabelChangeName(before, after),
        [label, before] {
            if (PlacedText* p = label.Get())
                before.ApplyTo(*p);
        },
        [label, after] {
            if (PlacedText* p = label.Get())
                after.ApplyTo(*p);
        },
        before.text.size() + after.text.size() + before.font.size() + after.font.size());
}

} // namespace

void TextTool::PlaceText()
{
    TextInput* input = textInput.Get();
    // With nothing typed the call has no effect: the menu stays open and a running edit goes on.
    if (!input || input->Text().empty())
        return;
    // Before any font button was pressed the label takes the font the input previews in, so
    // what is placed is what was shown.
    std::string font;
    if (selectedFont)
        font = *selectedFont;
    else if (TextLabel* preview = InputText())
        font = preview->font;
    // Without a live label under edit, the text becomes a new one.
    if (PlacedText* placed = editing.Get()) {
        const LabelState before = LabelState::Of(*placed);
        ChangeLabel(*placed, input->Text(), font, selectedColor, selectedLook);
        RecordLabelChange(*placed, before);
    } else {
        if (!textsContainer.Get() || !textPrefab) {
            // Nothing is lost: the text stays typed and the menu open.
            Log::Error("TextTool cannot place text: no text container or label template is set.");
            return;
        }
        if (SceneObject* added = AddLabel(input->Text(), font, selectedColor, selectedLook))
            EditHistory::RecordAdded("Add text", *added);
    }
    // The field is emptied before Cancel because ending an edit puts the saved draft back into it;
    // the other way round the draft would be wiped.
    input->SetText("");
    Cancel();
}

// Returns null only when the container or template is missing. A template without a text label
// still yields its object, so the caller can record it for undo.
SceneObject* TextTool::AddLabel(const std::string& text, const std::string& font, Color color, TextLook look)
{
    SceneObject* container = textsContainer.Get();
    if (!container || !textPrefab)
        return nullptr;
    SceneObject& placed = GetScene().Instantiate(textPrefab, container);
    if (auto* controls = placed.GetComponentInChildren<LayerControls>(IncludeInactive::Yes))
        controls->layerTemplate = textPrefab;
    auto* label = placed.GetComponentInChildren<TextLabel>(IncludeInactive::Yes);
    if (!label) {
        Log::Warning("The text label template carries no text label.");
        return &placed;
    }
    label->text = text;
    label->color = color;
    label->font = font;
    FitToContainer(*label);
    // PlacedText keeps the look, which EditText reads when the label is opened again; without that
    // component the look is only applied to the label.
    if (auto* component = placed.GetComponent<PlacedText>()) {
        component->look = look;
        component->Refresh();
    } else {
        ApplyTextLook(*label, look);
    }
    return &placed;
}

// Overwrites the existing label instead of making another, so references to it in earlier undo
// steps stay valid.
void TextTool::ChangeLabel(PlacedText& placed, const std::string& text, const std::string& font, Color color,
                           TextLook look)
{
    TextLabel* label = placed.Label();
    if (!label)
        return;
    label->text = text;
    label->font = font;
    label->color = color;
    FitToContainer(*label);
    placed.look = look;
    placed.Refresh();
}

void TextTool::FitToContainer(TextLabel& label) const
{
    const SceneObject* container = textsContainer.Get();
    // Without a container a 1000 by 1000 area is assumed, which leaves 900 by 800 for the text.
    const Vector2 room = container ? container->Rect().Size() : Vector2(1000, 1000);
    FitTextLabel(label, room.x * kFitWidth, room.y * kFitHeight);
}

void TextTool::Open()
{
    SceneObject* menu = textMenu.Get();
    if (!menu)
        return;
    // Activated before the focus is set, because FocusInput gives up on a field that is not active
    // in the hierarchy.
    menu->SetActive(true);
    FocusInput();
}

void TextTool::FocusInput()
{
    TextInput* input = textInput.Get();
    if (!input || !input->Object().ActiveInHierarchy())
        return;
    // Selecting it the way a press would, so a press elsewhere ends the edit as usual.
    if (EventSystem* events = EventSystem::Current())
        events->SetSelectedObject(&input->Object());
    input->ActivateInputField();
}

void TextTool::PickColor(Color color)
{
    // Labels are coloured opaque, whatever alpha the caller passes.
    color.a = 1;
    selectedColor = color;
    if (TextLabel* text = InputText()) {
        text->color = color;
        ApplyTextLook(*text, selectedLook);
    }
    // The open picker follows, or it would put its own colour back on the next frame.
    if (ColorPicker* picker = colorPicker.Get())
        picker->SetColor(color);
}

void TextTool::SetLook(TextLook look)
{
    selectedLook = look;
    ShowLook();
}

void TextTool::ShowLook()
{
    if (TextLabel* text = InputText())
        ApplyTextLook(*text, selectedLook);
    // The buttons are matched to looks by index, so their order in the list must follow the values
    // of TextLook.
    for (size_t i = 0; i < lookButtons.size(); ++i)
        if (Image* button = lookButtons[i].Get())
            button->color = i == static_cast<size_t>(selectedLook) ? lookSelectedColor : lookNormalColor;
}

void TextTool::EditText(PlacedText& placed)
{
    TextLabel* label = placed.Label();
    TextInput* input = textInput.Get();
    if (!label || !input)
        return;
    // The draft is saved only when no edit is running. Going straight from one label to another
    // would otherwise store the first label's text as the draft.
    if (!editing)
        draftText = input->Text();
    editing = &placed;
    if (colorPickerOpen)
        ToggleColorPicker();
    input->SetText(label->text);
    // The label's font becomes the chosen one, with its button marked as if pressed.
    bool marked = false;
    if (SceneObject* fontsParent = fontsContainer.Get())
        for (const auto& child : fontsParent->Children())
            if (auto* item = child->GetComponent<FontSelectItem>(); item && item->fontAsset == label->font) {
                // Only the first button with this font is pressed.
                item->OnClickHandler();
                marked = true;
                break;
            }
    // A font without a button in the list is chosen directly, so the edit does not change the
    // label's font.
    if (!marked)
        UpdateFont(label->font);
    if (ColorPicker* picker = colorPicker.Get())
        picker->SetColor(label->color);
    // Colour and look are loaded from the label as well, so confirming without touching them
    // writes the same values back.
    PickColor(label->color);
    SetLook(placed.look);
    SetPlaceCaption("Done");
    Open();
}

void TextTool::EndEdit()
{
    // Does nothing outside an edit, so cancelling a new text leaves what was typed in the field.
    if (!editing)
        return;
    // The edit ends here without touching the label; changes reach it only through PlaceText.
    editing.Reset();
    if (TextInput* input = textInput.Get())
        input->SetText(draftText);
    draftText.clear();
    SetPlaceCaption("Add");
}

void TextTool::SetPlaceCaption(const char* caption)
{
    if (TextLabel* label = placeButtonCaption.Get())
        label->text = caption;
}

void TextTool::Cancel()
{
    // The picker is closed before the colour is reset; left open, Update would replace the black
    // with the picker's colour on the next frame. The check matters because the toggle would open
    // a closed picker.
    if (colorPickerOpen)
        ToggleColorPicker();
    if (TextLabel* text = InputText()) {
        text->color = kOpaqueBlack;
        ApplyTextLook(*text, selectedLook);
    }
    // Only the colour returns to its default; the chosen font and look carry over to the next
    // text.
    selectedColor = kOpaqueBlack;
    EndEdit();
    if (SceneObject* menu = textMenu.Get())
        menu->SetActive(false);
}

void TextTool::ToggleColorPicker()
{
    if (ColorPicker* picker = colorPicker.Get())
        picker->Object().SetActive(!colorPickerOpen);
    // The flag flips even when no picker is set; Update then finds none and leaves the colour
    // alone.
    colorPickerOpen = !colorPickerOpen;
}

} // namespace studio
