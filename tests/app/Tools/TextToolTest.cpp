/*
 * Checks the text tool together with the font buttons it creates. A font button reports its font
 * to the tool, which shows it on the input's own label as a preview; an open colour picker feeds
 * the colour the same way. PlaceText then makes a label from the template, gives it the text, font
 * and colour, and closes the menu through Cancel, which resets the colour to black but keeps the
 * font. The highlighted button is remembered in a static of FontSelectItem, which outlives any one
 * screen, so its behaviour after a teardown is tested as well.
 */
#include "Scripts/FontSelectItem.h"
#include "Scripts/TextTool.h"
#include "engine/ui/Button.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

using test::UiFixture;

const Color kBlack{0, 0, 0, 1};
// Differs from black and from the button colours, so a test can tell whether a label took the
// scene's colour or the reset one.
const Color kSceneTextColour{0.2f, 0.4f, 0.6f, 1};
const Color kNormal{0.1f, 0.1f, 0.1f, 1};
const Color kSelected{0.9f, 0.5f, 0.1f, 1};

// Stands in for a prefab: the tool calls it with a scene and a parent for every label it places.
// The TextLabel sits on a child object, so lookups have to search the children, and the unusual
// position and scale show whether the tool leaves the template's placement alone.
SceneObject& LabelTemplate(Scene& scene, SceneObject* parent)
{
    SceneObject& object = scene.CreateObject("Placed", parent);
    object.Rect().anchoredPosition = {10, 20};
    object.Rect().localScale = {2, 2, 1};
    scene.CreateObject("Inner", &object).AddComponent<TextLabel>().font = "Template Font";
    return object;
}

SceneObject& FontButtonTemplate(Scene& scene, SceneObject* parent)
{
    SceneObject& object = scene.CreateObject("FontButton", parent);
    object.Rect().sizeDelta = {200, 80};
    object.AddComponent<Image>();
    auto& button = object.AddComponent<Button>();
    auto& item = object.AddComponent<FontSelectItem>();
    item.normalColor = kNormal;
    item.selectedColor = kSelected;
    scene.CreateObject("Caption", &object).AddComponent<TextLabel>().text = "Aa";
    // The handler is bound by name, so the string has to stay in step with the method; only the
    // test with a real tap goes through this binding.
    button.onClick.AddPersistentCall(&item, "OnClickHandler");
    return object;
}

// The text menu (shown), its input and picker, the text container and three fonts.
struct TextWorld {
    TextWorld()
    {
        // The tool is added before its fields are filled in, yet the first test finds the fonts
        // listed without running a frame. The scope lasts until the constructor ends, after the
        // last assignment, so that the tool's start-up work can see them all.
        Scene::BuildScope build(ui.scene());
        SceneObject& menuObject = ui.CreateElement("TextMenu", {1000, 600}, {0, -500});
        menu = &menuObject;
        SceneObject& inputObject = ui.CreateElement("Input", {600, 100}, {0, 200}, menu);
        input = &inputObject.AddComponent<TextInput>();
        inputText = &ui.scene().CreateObject("InputText", &inputObject).AddComponent<TextLabel>();
        inputText->color = kSceneTextColour;
        inputText->font = "Scene Font";
        // The label that shows the typed text is also the preview for font and colour.
        input->textComponent = inputText;
        // The picker is not a child of the menu, unlike the input and the fonts, so hiding the
        // menu does not hide it; Cancel has to do that separately.
        SceneObject& pickerObject = ui.CreateElement("Picker", {300, 300}, {0, 400});
        picker = &pickerObject.AddComponent<ColorPicker>();
        pickerObject.SetActive(false);
        fonts = &ui.CreateElement("Fonts", {1000, 100}, {0, 0}, menu);
        texts = &ui.CreateElement("Texts", {1000, 1000}, {0, 400});
        SceneObject& holder = ui.scene().CreateObject("TextTool");
        tool = &holder.AddComponent<TextTool>();
        tool->textInput = input;
        tool->textsContainer = texts;
        tool->textPrefab = LabelTemplate;
        tool->textMenu = menu;
        tool->colorPicker = picker;
        tool->fontsContainer = fonts;
        tool->fonts = {"Roboto Bold", "Lato Black", "DejaVu Serif"};
        tool->fontSelectItemPrefab = FontButtonTemplate;
    }
    // These helpers dereference what they find, so the index must be below the child count; tests
    // assert that count first where it is in question.
    FontSelectItem& Item(size_t i) const { return *fonts->Child(i)->GetComponent<FontSelectItem>(); }
    Color Background(size_t i) const { return fonts->Child(i)->GetComponent<Image>()->color; }
    TextLabel& Placed(size_t i) const { return *texts->Child(i)->GetComponentInChildren<TextLabel>(); }

    UiFixture ui;
    SceneObject* menu = nullptr;
    TextInput* input = nullptr;
    TextLabel* inputText = nullptr;
    ColorPicker* picker = nullptr;
    SceneObject* fonts = nullptr;
    SceneObject* texts = nullptr;
    TextTool* tool = nullptr;
};

TEST(TextTool, AtCreationTakesTheInputColourAndListsTheFontsInOrder)
{
    TextWorld w;
    EXPECT_EQ(w.tool->SelectedColor(), kSceneTextColour);
    // No font counts as chosen until a button is pressed, even though the input already shows one.
    EXPECT_FALSE(w.tool->SelectedFont());
    ASSERT_EQ(w.fonts->ChildCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.Item(i).fontAsset, w.tool->fonts[i]);
        EXPECT_EQ(w.fonts->Child(i)->GetComponentInChildren<TextLabel>()->font, w.tool->fonts[i]) << "caption in its own font";
        EXPECT_EQ(w.Background(i), kNormal);
    }
}

TEST(TextTool, FontButtonsSelectOneAtATime)
{
    TextWorld w;
    w.Item(1).OnClickHandler();
    EXPECT_EQ(w.tool->SelectedFont(), "Lato Black");
    EXPECT_EQ(w.inputText->font, "Lato Black") << "the input previews the font";
    EXPECT_EQ(w.Background(1), kSelected);
    // The handler clears the previously selected button and highlights the new one. Here both are
    // the same button, and the highlight must win.
    w.Item(1).OnClickHandler();
    EXPECT_EQ(w.Background(1), kSelected) << "the same button twice stays selected";

    // A real tap on the third button goes through its click binding.
    w.ui.Layout();
    // The tap is aimed with the button's screen position, so the layout has to be brought up to
    // date before it.
    w.ui.Tap(w.fonts->Child(2)->Rect().ScreenPoint());
    EXPECT_EQ(w.tool->SelectedFont(), "DejaVu Serif");
    EXPECT_EQ(w.Background(1), kNormal);
    EXPECT_EQ(w.Background(2), kSelected);
    EXPECT_EQ(w.Background(0), kNormal);
}

TEST(TextTool, PlacesALabelWithTheTextFontAndColourThenCloses)
{
    TextWorld w;
    w.tool->PlaceText();
    EXPECT_EQ(w.texts->ChildCount(), 0u) << "an empty input places nothing";
    EXPECT_TRUE(w.menu->ActiveSelf()) << "and the menu stays open";

    w.input->SetText("Hello");
    w.Item(0).OnClickHandler();
    w.tool->PlaceText();
    ASSERT_EQ(w.texts->ChildCount(), 1u);
    const TextLabel& first = w.Placed(0);
    EXPECT_EQ(first.text, "Hello");
    EXPECT_EQ(first.font, "Roboto Bold");
    // The picker was never opened, so the colour is still the one taken from the input at
    // creation.
    EXPECT_EQ(first.color, kSceneTextColour);
    EXPECT_EQ(w.texts->Child(0)->Rect().anchoredPosition, Vector2(10, 20)) << "at the template's own place";
    EXPECT_EQ(w.texts->Child(0)->Rect().localScale, Vector3(2, 2, 1));
    EXPECT_EQ(w.input->Text(), "");
    EXPECT_FALSE(w.menu->ActiveSelf());
    // The reset to black comes after the label has received its colour: the label above keeps the
    // scene's colour while the input has already turned black.
    EXPECT_EQ(w.inputText->color, kBlack);

    // Placed again without the picker: opaque black, the last font kept.
    w.menu->SetActive(true);
    w.input->SetText("Again");
    w.tool->PlaceText();
    ASSERT_EQ(w.texts->ChildCount(), 2u);
    EXPECT_EQ(w.texts->Child(1)->GetComponentInChildren<TextLabel>()->text, "Again") << "the last child";
    EXPECT_EQ(w.Placed(1).color, kBlack);
    // Closing resets the colour but not the font, so the choice made for the first label carries
    // over to the second.
    EXPECT_EQ(w.Placed(1).font, "Roboto Bold");
}

TEST(TextTool, WithoutAFontPickedTheLabelTakesThePreviewFont)
{
    TextWorld w;
    w.input->SetText("Plain");
    w.tool->PlaceText();
    ASSERT_EQ(w.texts->ChildCount(), 1u);
    // The fallback is the font of the input's label, not the "Template Font" that the new label
    // was created with.
    EXPECT_EQ(w.Placed(0).font, "Scene Font");
}

TEST(TextTool, TheInputFollowsThePickerLiveWhileItIsOpen)
{
    TextWorld w;
    // Hue runs from 0 to 1, so 1/3 is 120 degrees and 2/3 is 240.
    w.picker->SetHsv(1.0f / 3, 1, 1); // green
    // The picker's colour is taken over while a frame runs, so every change has to be followed by
    // a step before it can be checked.
    w.ui.StepFrames(1);
    EXPECT_EQ(w.inputText->color, kSceneTextColour) << "closed picker: nothing follows";

    w.tool->ToggleColorPicker();
    EXPECT_TRUE(w.picker->Object().ActiveSelf());
    EXPECT_TRUE(w.tool->IsColorPickerOpen());
    w.ui.StepFrames(1);
    EXPECT_EQ(w.inputText->color, w.picker->CurrentColor()) << "opening applies the picker's colour at once";
    w.picker->SetHsv(2.0f / 3, 1, 1); // blue
    w.ui.StepFrames(1);
    EXPECT_EQ(w.inputText->color, w.picker->CurrentColor());
    EXPECT_EQ(w.tool->SelectedColor(), w.picker->CurrentColor());

    w.input->SetText("Blue");
    w.tool->PlaceText();
    // Placing also resets the tool's colour to black, so a blue label proves that the colour was
    // handed over before the reset.
    EXPECT_EQ(w.Placed(0).color, w.picker->CurrentColor());
    EXPECT_FALSE(w.picker->Object().ActiveSelf()) << "placing closes the picker through Cancel";
    EXPECT_FALSE(w.tool->IsColorPickerOpen());
}

TEST(TextTool, CancelHidesPickerAndMenuKeepsTextAndFont)
{
    TextWorld w;
    w.input->SetText("Draft");
    w.Item(2).OnClickHandler();
    w.tool->ToggleColorPicker();
    // This frame lets the open picker drive the input's colour before Cancel resets it.
    w.ui.StepFrames(1);
    w.tool->Cancel();
    EXPECT_FALSE(w.picker->Object().ActiveSelf());
    EXPECT_FALSE(w.tool->IsColorPickerOpen());
    EXPECT_FALSE(w.menu->ActiveSelf());
    EXPECT_EQ(w.tool->SelectedColor(), kBlack);
    EXPECT_EQ(w.inputText->color, kBlack);
    // The draft survives because emptying the input belongs to PlaceText, not to Cancel.
    EXPECT_EQ(w.input->Text(), "Draft");
    EXPECT_EQ(w.tool->SelectedFont(), "DejaVu Serif");
    EXPECT_EQ(w.inputText->font, "DejaVu Serif");
    EXPECT_EQ(w.texts->ChildCount(), 0u);
}

TEST(FontSelectItem, ARememberedButtonThatWasDestroyedIsForgotten)
{
    FontSelectItem* survivor = nullptr;
    {
        // The inner block destroys this world, and the selected button with it, while the static
        // reference lives on.
        TextWorld w;
        w.Item(0).OnClickHandler();
        EXPECT_EQ(FontSelectItem::selectedFontSelectItem.Get(), &w.Item(0));
    }
    // The screen was torn down with the selected button; a new screen's button works alone.
    EXPECT_EQ(FontSelectItem::selectedFontSelectItem.Get(), nullptr);
    TextWorld again;
    survivor = &again.Item(1);
    // The handler has to cope with there being no previous button to return to its normal colour.
    survivor->OnClickHandler();
    EXPECT_EQ(again.Background(1), kSelected);
    EXPECT_EQ(again.Background(0), kNormal);
}

TEST(FontSelectItem, WorksWithoutACallback)
{
    UiFixture ui;
    SceneObject& object = FontButtonTemplate(ui.scene(), ui.canvasObject);
    auto* item = object.GetComponent<FontSelectItem>();
    // A null callback is allowed: the button still sets its caption font and its highlight, and
    // has nobody to tell about the choice.
    item->Set("Inter", nullptr);
    EXPECT_EQ(object.GetComponent<Image>()->color, kNormal);
    item->OnClickHandler();
    EXPECT_EQ(object.GetComponent<Image>()->color, kSelected);
    EXPECT_EQ(object.GetComponentInChildren<TextLabel>()->font, "Inter");
}

} // namespace
} // namespace studio
