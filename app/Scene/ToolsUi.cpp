#include "Scene/ToolsUi.h"

#include "Scene/AppPictures.h"
#include "Scene/LayerFrame.h"
#include "Scene/SceneWidgets.h"
#include "Scripts/FontSelectItem.h"
#include "Scripts/ImageFlip.h"
#include "Scripts/ImageSelection.h"
#include "Scripts/PlacedText.h"
#include "Scripts/TextTool.h"
#include "Scripts/TouchImageController.h"
#include "engine/core/Log.h"
#include "engine/gfx/TextEngine.h"
#include "engine/ui/Button.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/TextLabel.h"

#include <array>
#include <utility>

namespace studio {

namespace {

// Material Design Icons glyphs (private use area) that the editor's list does not have.
namespace glyph {
inline constexpr const char* kSwapHorizontal = "\uf4e1";
inline constexpr const char* kSwapVertical = "\uf4e2";
inline constexpr const char* kFormatText = "\uf284";
inline constexpr const char* kPalette = "\uf3d8";
} // namespace glyph

// Canvas units at the reference resolution of 1080 x 1920, as the editor's.
constexpr float kMargin = 24;
constexpr float kMenuHeight = 750;
constexpr float kInputRowHeight = 130;
// Rows of buttons at least 110 units tall, so they keep 44 points on a phone's narrow canvas.
constexpr float kLookRowHeight = 110;
constexpr float kSwatchRowHeight = 110;
constexpr float kSwatchSize = 84;
constexpr float kPickerHeight = 420;
constexpr Vector2 kFontButtonSize{300, 112};
constexpr float kFontButtonSpacing = 16;

Button& ButtonOf(SceneObject& object) { return *object.GetComponent<Button>(); }

// The colour swatches of the text menu, left to right.
struct Swatch {
    const char* name;
    const char* hex;
    Color color;
};
const Swatch kSwatches[] = {
    {"White", "#ffffff", {1, 1, 1, 1}},
    {"Black", "#000000", {0, 0, 0, 1}},
    {"Yellow", "#ffd60a", {1, 0.839f, 0.039f, 1}},
    {"Orange", "#ff8a00", {1, 0.541f, 0, 1}},
    {"Red", "#ff3b30", {1, 0.231f, 0.188f, 1}},
    {"Pink", "#ff4fa3", {1, 0.31f, 0.639f, 1}},
    {"Blue", "#2f7bff", {0.184f, 0.482f, 1, 1}},
    {"Green", "#34c759", {0.204f, 0.78f, 0.349f, 1}},
};

// A placed text: a label the gestures can select, move, pinch, twist and drop on the bin, with
// the frame of a selected layer. The text tool sizes it to its text.
ObjectTemplate PlacedTextTemplate()
{
    auto disc = LayerFrameDisc();
    return [disc](Scene& scene, SceneObject* parent) -> SceneObject& {
        SceneObject& object = Box(scene, parent, "PlacedText", Placement::At({0.5f, 0.5f}, {0, 0}, {900, 240}));
        object.SetTag("Sticker");
        auto& label = object.AddComponent<TextLabel>();
        label.fontSize = 110;
        label.alignment = TextAnchor::MiddleCenter;
        label.horizontalOverflow = HorizontalWrap::Wrap;
        label.verticalOverflow = VerticalOverflow::Overflow;
        label.raycastTarget = true;
        // Before the selection, so a press sees whether the label was selected already.
        object.AddComponent<PlacedText>();
        object.AddComponent<ImageSelection>();
        BuildLayerFrame(scene, object, disc);
        return object;
    };
}

// A font button: a rounded chip whose caption, the font's name, is written in that font.
SceneObject& FontButtonTemplate(Scene& scene, SceneObject* parent)
{
    const auto shape = PaintRoundedRect(static_cast<int>(kFontButtonSize.x / 2), static_cast<int>(kFontButtonSize.y / 2), 16);
    Image& background = Panel(scene, parent, "FontButton", Placement::At({0, 1}, {0, 0}, kFontButtonSize), palette::kChip, shape);
    SceneObject& object = background.Object();
    auto& button = object.AddComponent<Button>();
    auto& item = object.AddComponent<FontSelectItem>();
    item.normalColor = palette::kChip;
    item.selectedColor = palette::kAccent;
    Label(scene, &object, "FontButtonCaption", Placement::Stretch({12, 0}, {-12, 0}), "Aa",
        {40, palette::kText, kUiFont, TextAnchor::MiddleCenter});
    button.onClick.AddPersistentCall(&item, "OnClickHandler");
    return object;
}

// Captions and names of the font buttons: each font's name ("FontButton Lato Black").
struct FontButtonNames : Component {
protected:
    void Start() override
    {
        for (const auto& child : Object().Children())
            if (auto* item = child->GetComponent<FontSelectItem>()) {
                child->SetName("FontButton " + item->fontAsset);
                if (auto* caption = child->GetComponentInChildren<TextLabel>(IncludeInactive::Yes))
                    caption->text = item->fontAsset;
            }
    }
};

TextInput& BuildTextInput(Scene& scene, SceneObject* row, float rightInset)
{
    Placement field = Placement::Stretch({kMargin, 0}, {-rightInset, 0});
    Image& box = Panel(scene, row, "TextInputField", field, Color(0.96f, 0.96f, 0.98f, 1), PaintRoundedRect(200, 60, 24));
    SceneObject& object = box.Object();
    auto& input = object.AddComponent<TextInput>();
    input.characterLimit = 60;
    TextLabel& text = Label(scene, &object, "TextInputText", Placement::Stretch({32, 0}, {-32, 0}), "",
        {52, Color(0, 0, 0, 1), kUiFont, TextAnchor::MiddleLeft});
    text.horizontalOverflow = HorizontalWrap::Overflow;
    TextLabel& hint = Label(scene, &object, "TextInputPlaceholder", Placement::Stretch({32, 0}, {-32, 0}),
        "Type your text", {46, Color(0.45f, 0.46f, 0.5f, 1), kUiFont, TextAnchor::MiddleLeft});
    input.textComponent = &text;
    input.placeholder = &hint.Object();
    return input;
}

// A horizontally scrolling row; the returned object is the content the buttons go into.
SceneObject& BuildFontRow(Scene& scene, SceneObject* menu, size_t fontCount)
{
    SceneObject& row = Box(scene, menu, "FontList", Placement::Band(1, kFontButtonSize.y, -(kMargin + 130 + kMargin)));
    row.Rect().sizeDelta.x = -2 * kMargin;
    // Takes drags between the buttons too.
    row.AddComponent<Image>().color = Color(0, 0, 0, 0);
    row.AddComponent<RectMask>();
    auto& scroll = row.AddComponent<ScrollView>();
    scroll.vertical = false;

    const float width = static_cast<float>(fontCount) * (kFontButtonSize.x + kFontButtonSpacing) - kFontButtonSpacing;
    Placement contentAt = Placement::Stretch();
    contentAt.anchorMax = {0, 1};
    contentAt.pivot = {0, 0.5f};
    contentAt.size = {std::max(width, 0.0f), 0};
    contentAt.position = {0, 0};
    SceneObject& content = Box(scene, &row, "FontListContent", contentAt);
    auto& layout = content.AddComponent<HorizontalLayoutGroup>();
    layout.spacing = kFontButtonSpacing;
    layout.childAlignment = TextAnchor::MiddleLeft;
    content.AddComponent<FontButtonNames>();
    scroll.content = &content;
    scroll.viewport = &row;
    return content;
}

ColorPicker& BuildColorPicker(Scene& scene, SceneObject* canvas)
{
    // Over the menu's fonts, looks and swatches, under its input row: the open picker takes the
    // place of the other colour and style choices, and needs no height beyond the menu's.
    Placement at = Placement::Band(0, kPickerHeight, kMenuHeight - kMargin - kInputRowHeight - 8 - kPickerHeight);
    Image& panel = Panel(scene, canvas, "TextColorPicker", at, palette::kBar);
    SceneObject* p = &panel.Object();
    Panel(scene, p, "TextColorPickerLine", Placement::Band(1, 2), palette::kBarLine).raycastTarget = false;
    auto& picker = p->AddComponent<ColorPicker>();

    const float hueWidth = 110;
    SceneObject& square = Box(scene, p, "TextColorSquare",
        Placement::Stretch({kMargin, kMargin}, {-(kMargin + hueWidth + kMargin), -kMargin}));
    square.AddComponent<RawImage>();
    Placement barAt = Placement::Stretch({-(kMargin + hueWidth), kMargin}, {-kMargin, -kMargin});
    barAt.anchorMin = {1, 0};
    SceneObject& bar = Box(scene, p, "TextColorHueBar", barAt);
    bar.AddComponent<RawImage>();

    Image& svHandle = Panel(scene, &square, "TextColorSquareHandle", Placement::At({0, 0}, {0, 0}, {56, 56}),
        Color::White(), PaintDisc(64, 10));
    svHandle.raycastTarget = false;
    Placement hueHandleAt = Placement::Stretch();
    hueHandleAt.size = {16, 14};
    Image& hueHandle = Panel(scene, &bar, "TextColorHueHandle", hueHandleAt, Color::White(), PaintRoundedRect(32, 8, 3));
    hueHandle.raycastTarget = false;

    picker.svArea = &square;
    picker.hueBar = &bar;
    picker.svHandle = &svHandle.Object();
    picker.hueHandle = &hueHandle.Object();
    // Opening the picker applies its colour at once: start on a vivid red, not white.
    picker.SetHsv(0.0f, 0.85f, 0.95f);
    p->SetActive(false);
    return picker;
}

struct TextMenuParts {
    SceneObject* menu = nullptr;
    TextInput* input = nullptr;
    SceneObject* fonts = nullptr;
    Button* colour = nullptr;
    Button* cancel = nullptr;
    Button* place = nullptr;
    TextLabel* placeCaption = nullptr;
    std::array<Button*, 4> looks{};
    std::array<Image*, 4> lookBackgrounds{};
    std::vector<std::pair<Button*, const char*>> swatches;
};

// One of `count` equal slots across a row, `gap` narrower than its share.
Placement Slot(int index, int count, float gap)
{
    Placement at = Placement::Stretch({gap * 0.5f, 0}, {-gap * 0.5f, 0});
    at.anchorMin = {static_cast<float>(index) / count, 0};
    at.anchorMax = {static_cast<float>(index + 1) / count, 1};
    return at;
}

// Row 3: one button per look, its caption drawn in that look over a sky-like tone. The rows
// share the canvas's width, which is narrower than the reference on some phones.
void BuildLookRow(Scene& scene, TextMenuParts& t, float top)
{
    SceneObject& row = Box(scene, t.menu, "TextLookRow", Placement::Band(1, kLookRowHeight, top));
    row.Rect().sizeDelta.x = -2 * kMargin;
    const char* captions[] = {"Plain", "Outline", "Shadow", "Pill"};
    const auto shape = PaintRoundedRect(110, static_cast<int>(kLookRowHeight / 2), 16);
    for (int i = 0; i < 4; ++i) {
        const TextLook look = static_cast<TextLook>(i);
        Image& chip = Panel(scene, &row, std::string("TextLook") + captions[i], Slot(i, 4, 20),
            Color(0.45f, 0.55f, 0.68f, 1), shape);
        t.looks[i] = &chip.Object().AddComponent<Button>();
        t.lookBackgrounds[i] = &chip;
        TextLabel& sample = Label(scene, &chip.Object(), std::string("TextLook") + captions[i] + "Caption",
            Placement::Stretch(), captions[i], {42, Color::White(), kUiBoldFont, TextAnchor::MiddleCenter});
        ApplyTextLook(sample, look);
    }
}

// Row 4: the colour swatches, each a disc on a faint ring so black shows on the dark bar, in a
// slot that takes the presses around it too.
void BuildSwatchRow(Scene& scene, TextMenuParts& t, float top)
{
    SceneObject& row = Box(scene, t.menu, "TextSwatchRow", Placement::Band(1, kSwatchRowHeight, top));
    row.Rect().sizeDelta.x = -2 * kMargin;
    const auto disc = PaintDisc(96);
    const int count = static_cast<int>(std::size(kSwatches));
    for (int i = 0; i < count; ++i) {
        const Swatch& swatch = kSwatches[i];
        Image& slot = Panel(scene, &row, std::string("TextSwatch") + swatch.name, Slot(i, count, 0), Color(0, 0, 0, 0));
        Image& ring = Panel(scene, &slot.Object(), std::string("TextSwatch") + swatch.name + "Ring",
            Placement::At({0.5f, 0.5f}, {0, 0}, {kSwatchSize, kSwatchSize}), Color(1, 1, 1, 0.3f), disc);
        ring.raycastTarget = false;
        Panel(scene, &ring.Object(), std::string("TextSwatch") + swatch.name + "Colour", Placement::Stretch({6, 6}, {-6, -6}),
            swatch.color, disc)
            .raycastTarget = false;
        t.swatches.emplace_back(&slot.Object().AddComponent<Button>(), swatch.hex);
    }
}

TextMenuParts BuildTextMenu(Scene& scene, SceneObject* canvas, size_t fontCount)
{
    TextMenuParts t;
    Image& menu = Panel(scene, canvas, "TextMenu", Placement::Band(0, kMenuHeight), palette::kBar);
    t.menu = &menu.Object();
    Panel(scene, t.menu, "TextMenuLine", Placement::Band(1, 2), palette::kAccentSoft).raycastTarget = false;

    // Row 1: the input and the colour button.
    const float rowHeight = kInputRowHeight;
    SceneObject& inputRow = Box(scene, t.menu, "TextInputRow", Placement::Band(1, rowHeight, -kMargin));
    ButtonLook square;
    square.size = {rowHeight, rowHeight};
    square.cornerRadius = 32;
    square.iconSize = 64;
    t.colour = &ButtonOf(IconButton(scene, &inputRow, "TextColorButton",
        Placement::At({1, 0.5f}, {-kMargin, 0}, square.size, {1, 0.5f}), glyph::kPalette, "", square));
    t.input = &BuildTextInput(scene, &inputRow, kMargin + rowHeight + 16);

    // Row 2: the fonts; rows 3 and 4: the looks and the swatches.
    t.fonts = &BuildFontRow(scene, t.menu, fontCount);
    const float lookTop = -(kMargin + rowHeight + kMargin + kFontButtonSize.y + kMargin);
    BuildLookRow(scene, t, lookTop);
    BuildSwatchRow(scene, t, lookTop - kLookRowHeight - kMargin);

    // Row 5: cancel and place.
    ButtonLook pill;
    pill.size = {300, 130};
    pill.cornerRadius = 65;
    pill.iconSize = 56;
    pill.captionSize = 38;
    pill.captionColor = palette::kText;
    pill.captionBeside = true;
    const float y = kMargin + pill.size.y * 0.5f;
    t.cancel = &ButtonOf(IconButton(scene, t.menu, "TextCancelButton", Placement::At({0, 0}, {kMargin, y}, pill.size, {0, 0.5f}),
        icons::kClose, "Cancel", pill));
    ButtonLook accent = pill;
    accent.background = palette::kAccent;
    SceneObject& place = IconButton(scene, t.menu, "TextPlaceButton",
        Placement::At({1, 0}, {-kMargin, y}, accent.size, {1, 0.5f}), icons::kCheck, "Add", accent);
    t.place = &ButtonOf(place);
    if (SceneObject* caption = place.FindInChildren("TextPlaceButtonCaption"))
        t.placeCaption = caption->GetComponent<TextLabel>();
    t.menu->SetActive(false);
    return t;
}

} // namespace

std::vector<AppFont> TextToolFonts()
{
    return {
        {"Roboto Bold", "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf"},
        {"Open Sans", "/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf"},
        {"Lato Black", "/usr/share/fonts/truetype/lato/Lato-Black.ttf"},
        {"Lato Italic", "/usr/share/fonts/truetype/lato/Lato-BoldItalic.ttf"},
        {"Inter", "/usr/share/fonts/opentype/inter/Inter-Medium.otf"},
        {"Roboto Condensed", "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf"},
        {"DejaVu Serif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"},
        {"DejaVu Mono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"},
    };
}

void EnsureTextToolFonts()
{
    TextEngine* text = TextEngine::Current();
    if (!text)
        return;
    const FontId fallback = text->FindFont(kUiFont);
    for (const AppFont& font : TextToolFonts())
        if (text->FindFont(font.name) == fallback)
            text->LoadFont(font.name, font.path);
}

void BuildToolsUi(Scene& scene, SceneObject& editorCanvas)
{
    EnsureTextToolFonts();
    SceneObject* tools = editorCanvas.Find("ToolBar/Tools");
    SceneObject* composition = editorCanvas.Find("CompositionArea/Composition");
    SceneObject* userImageObject = composition ? composition->Find("UserImageContainer") : nullptr;
    SceneObject* texts = composition ? composition->Find("TextContainer") : nullptr;
    auto* controller = scene.FindObjectOfType<TouchImageController>(IncludeInactive::Yes);
    if (!tools || !userImageObject || !texts || !controller) {
        Log::Error("The tools UI needs the editor's tool bar, user image, text container and gesture controller.");
        return;
    }

    // Flip: on the controller's object, whose rotation direction each flip reverses.
    auto& flip = controller->Object().AddComponent<ImageFlip>();
    flip.image = userImageObject->GetComponent<RawImage>();
    controller->flippedRect = &userImageObject->Rect();
    const ButtonLook tool = ToolBarButtonLook();
    const Placement slot = Placement::At({0, 1}, {0, 0}, tool.size);
    ButtonOf(IconButton(scene, tools, "FlipHorizontalButton", slot, glyph::kSwapHorizontal, "Flip H", tool))
        .onClick.AddPersistentCall(&flip, "FlipHorizontal");
    ButtonOf(IconButton(scene, tools, "FlipVerticalButton", slot, glyph::kSwapVertical, "Flip V", tool))
        .onClick.AddPersistentCall(&flip, "FlipVertical");
    SceneObject& textButton = IconButton(scene, tools, "TextButton", slot, glyph::kFormatText, "Text", tool);

    // Text: the menu over the tool bar, the picker above it, the tool on an always-active object
    // so it builds its font list at load and follows the picker while the menu is open.
    const std::vector<AppFont> fonts = TextToolFonts();
    TextMenuParts menu = BuildTextMenu(scene, &editorCanvas, fonts.size());
    ColorPicker& picker = BuildColorPicker(scene, &editorCanvas);

    SceneObject& holder = scene.CreateObject("TextTool", &editorCanvas);
    auto& text = holder.AddComponent<TextTool>();
    text.textInput = menu.input;
    text.textsContainer = texts;
    text.textPrefab = PlacedTextTemplate();
    text.textMenu = menu.menu;
    text.colorPicker = &picker;
    text.fontsContainer = menu.fonts;
    for (const AppFont& font : fonts)
        text.fonts.push_back(font.name);
    text.fontSelectItemPrefab = FontButtonTemplate;
    text.placeButtonCaption = menu.placeCaption;
    for (size_t i = 0; i < menu.lookBackgrounds.size(); ++i) {
        text.lookButtons[i] = menu.lookBackgrounds[i];
        menu.looks[i]->onClick.AddPersistentCall(&text, "SetLook", TextLookName(static_cast<TextLook>(i)));
    }
    text.lookNormalColor = Color(0.45f, 0.55f, 0.68f, 1);
    text.lookSelectedColor = palette::kAccent;
    for (const auto& [button, hex] : menu.swatches)
        button->onClick.AddPersistentCall(&text, "PickColor", hex);

    ButtonOf(textButton).onClick.AddPersistentCall(&text, "Open");
    menu.place->onClick.AddPersistentCall(&text, "PlaceText");
    menu.cancel->onClick.AddPersistentCall(&text, "Cancel");
    menu.colour->onClick.AddPersistentCall(&text, "ToggleColorPicker");
}

} // namespace studio
