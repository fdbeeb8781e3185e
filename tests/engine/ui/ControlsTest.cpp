/*
 * Feeds pointer and keyboard input to a slider, a text field and a colour picker and checks the
 * values, notifications and visuals that follow. Each test builds its controls in a 1000 x 1000
 * UiFixture, where an element at {0, 0} is centred on pixel (500, 500) and y grows upwards, so
 * expected values can be worked out from pixel positions. Text and keys fed through Input take
 * effect when a frame is stepped, so the checks come after StepFrames.
 */
#include "UiFixture.h"

#include "engine/ui/ColorPicker.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <vector>

namespace studio {
namespace {

using test::UiFixture;

// A slider 0..10 whose handle slide area spans screen x 400..600 at y 500.
struct SliderRig {
    explicit SliderRig(UiFixture& ui)
    {
        SceneObject& object = ui.CreateElement("Slider", {240, 40}, {0, 0});
        slider = &object.AddComponent<Slider>();
        slider->maxValue = 10;
        SceneObject& area = ui.scene().CreateObject("HandleArea", &object);
        // The slider is 240 wide, x 380..620; insets of 20 on both sides leave the 400..600 that
        // the tests count on.
        area.Rect().Stretch({20, 0}, {20, 0});
        handle = &ui.CreateElement("Handle", {20, 40}, {0, 0}, &area);
        slider->handleRect = handle;
        // The listener captures this, so the rig must stay at the same address for as long as the
        // slider can notify.
        slider->onValueChanged.AddListener([this](float v) { values.push_back(v); });
        slider->UpdateVisuals();
    }
    // The slider and handle belong to the fixture's scene, so the fixture has to be declared
    // before the rig.
    Slider* slider;
    SceneObject* handle;
    std::vector<float> values;
};

TEST(SliderTest, PressJumpsAndDragFollowsThePointerWithinTheRange)
{
    UiFixture ui({1000, 1000});
    SliderRig rig(ui);
    ui.Press({450, 500});
    // (450 - 400) / 200 of the range 0..10 is 2.5.
    EXPECT_FLOAT_EQ(rig.slider->Value(), 2.5f);
    EXPECT_NEAR(rig.handle->Rect().ScreenPoint().x, 450, 1e-3f) << "the handle moves to the value";
    ui.MoveTo({550, 500}, 4);
    EXPECT_FLOAT_EQ(rig.slider->Value(), 7.5f);
    // Far beyond the right end and off the slider vertically: the drag goes on, and only x counts.
    ui.MoveTo({900, 700}, 2);
    EXPECT_FLOAT_EQ(rig.slider->Value(), 10.0f) << "clamped at the end";
    ui.Release();
    // The values in between depend on how the move is split into steps, so only the first and last
    // are checked.
    EXPECT_EQ(rig.values.front(), 2.5f);
    EXPECT_EQ(rig.values.back(), 10.0f);
}

TEST(SliderTest, GrippingTheHandleKeepsItsOffsetAndWholeNumbersRound)
{
    UiFixture ui({1000, 1000});
    SliderRig rig(ui);
    rig.slider->wholeNumbers = true;
    rig.slider->SetValue(5);
    // Value 5 centres the 20-wide handle on x 500, so it covers 490..510. Clearing drops what
    // SetValue reported, leaving only the drag's notifications.
    rig.values.clear();
    ui.Press({505, 500}); // on the handle, 5 pixels right of its centre
    EXPECT_FLOAT_EQ(rig.slider->Value(), 5.0f) << "no jump when the handle itself is pressed";
    // Three equal steps put the handle centre at 509, 518 and 527, that is 5.45, 5.9 and 6.35,
    // rounded to 5, 6 and 6. Only one of them changes the value.
    ui.MoveTo({532, 500}, 3); // handle centre to 527: 6.35
    EXPECT_FLOAT_EQ(rig.slider->Value(), 6.0f);
    ui.Release();
    EXPECT_EQ(rig.values, (std::vector<float>{6.0f})) << "only real changes notify";

    rig.slider->SetValueWithoutNotify(3);
    EXPECT_EQ(rig.values.size(), 1u);
    rig.slider->interactable = false;
    // On an interactable slider this press would give about 9.5; here the value must stay at 3.
    ui.Tap({590, 500});
    EXPECT_FLOAT_EQ(rig.slider->Value(), 3.0f);
}

TEST(TextInputTest, FocusedFieldTakesTypedTextUpToItsLimit)
{
    UiFixture ui({1000, 1000});
    SceneObject& object = ui.CreateElement("Input", {300, 60}, {0, 0});
    auto& input = object.AddComponent<TextInput>();
    auto& label = ui.scene().CreateObject("Text", &object).AddComponent<TextLabel>();
    SceneObject& placeholder = ui.scene().CreateObject("Placeholder", &object);
    input.textComponent = &label;
    input.placeholder = &placeholder;
    input.characterLimit = 5;
    std::vector<std::string> changes, ends;
    input.onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    input.onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });

    // Text fed while nothing has focus is dropped, not saved up: it does not appear after the
    // field is focused either.
    Input::FeedText("ignored");
    ui.StepFrames(1);
    EXPECT_EQ(input.Text(), "") << "not focused yet";

    ui.Tap({500, 500});
    ASSERT_TRUE(input.IsFocused());
    EXPECT_EQ(TextInput::Focused(), &input);
    Input::FeedText("h\xC3\xA9llo world");
    ui.StepFrames(1);
    EXPECT_EQ(input.Text(), "h\xC3\xA9llo") << "five code points, the two-byte one counted once";
    EXPECT_EQ(label.text, input.Text());
    EXPECT_FALSE(placeholder.ActiveSelf());

    // Both keys arrive in one frame and apply in order: the caret goes from 5 to 4, then Backspace
    // removes the second "l" and leaves it at 3. The caret counts code points; in bytes it would
    // be at 4.
    Input::FeedKey(Key::Left);
    Input::FeedKey(Key::Backspace);
    ui.StepFrames(1);
    EXPECT_EQ(input.Text(), "h\xC3\xA9lo");
    EXPECT_EQ(input.CaretPosition(), 3);

    Input::FeedKey(Key::Enter);
    ui.StepFrames(1);
    EXPECT_FALSE(input.IsFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"h\xC3\xA9lo"}));
    EXPECT_EQ(changes.back(), "h\xC3\xA9lo");

    // Focusing again and leaving without typing still reports an end of edit, hence the second
    // entry.
    ui.Tap({500, 500});
    ui.Tap({100, 100}); // a press elsewhere ends the edit
    EXPECT_FALSE(input.IsFocused());
    EXPECT_EQ(ends.size(), 2u);
}

TEST(ColorPickerTest, PressAndDragOnTheSquareAndTheBarSetTheColour)
{
    UiFixture ui({1000, 1000});
    SceneObject& object = ui.CreateElement("Picker", {300, 200}, {0, 0});
    auto& picker = object.AddComponent<ColorPicker>();
    SceneObject& square = ui.CreateElement("Square", {200, 200}, {-50, 0}, &object);
    square.AddComponent<RawImage>();
    SceneObject& bar = ui.CreateElement("Bar", {40, 200}, {120, 0}, &object);
    bar.AddComponent<RawImage>();
    picker.svArea = &square;
    picker.hueBar = &bar;
    std::vector<Color> changes;
    picker.onColorChanged.AddListener([&](Color c) { changes.push_back(c); });

    // Square spans x 350..550, y 400..600; bar spans x 600..640.
    ui.Press({400, 550});
    // Saturation runs left to right, (400 - 350) / 200 = 0.25, and value bottom to top, (550 -
    // 400) / 200 = 0.75.
    EXPECT_NEAR(picker.Saturation(), 0.25f, 1e-4f);
    EXPECT_NEAR(picker.Value(), 0.75f, 1e-4f);
    ui.MoveTo({700, 300}, 2); // dragged off the square: clamped to its corner, the bar untouched
    EXPECT_NEAR(picker.Saturation(), 1.0f, 1e-4f);
    EXPECT_NEAR(picker.Value(), 0.0f, 1e-4f);
    EXPECT_EQ(picker.Hue(), 0.0f);
    ui.Release();

    ui.Press({620, 500});
    // The bar is also 200 high, y 400..600, so its middle is hue 0.5.
    EXPECT_NEAR(picker.Hue(), 0.5f, 1e-4f);
    ui.Release();
    // Hue 1/3 at full saturation and value is pure green. Setting it from code notifies as well,
    // as the last recorded change shows.
    picker.SetHsv(1.0f / 3, 1, 1);
    const Color c = picker.CurrentColor();
    EXPECT_NEAR(c.g, 1, 1e-4f);
    EXPECT_NEAR(c.r, 0, 1e-4f);
    EXPECT_EQ(changes.back(), c);
    ASSERT_TRUE(square.GetComponent<RawImage>()->texture) << "the picker paints its own square";
    auto* painted = dynamic_cast<PixelImage*>(square.GetComponent<RawImage>()->texture.get());
    ASSERT_NE(painted, nullptr);
    // The last column and row hold full saturation and full value, so the painted square runs the
    // same way as the pointer mapping above.
    const Color32 corner = painted->GetPixel(painted->Width() - 1, painted->Height() - 1);
    EXPECT_EQ(corner, (Color32{0, 255, 0, 255})) << "full saturation and value of the current hue";
}

} // namespace
} // namespace studio
