/*
 * Checks the controller that drags, scales and turns the selected layer with one or two fingers.
 * The table test hands made-up touch frames straight to Step and compares the layer's placement,
 * the selection and the number of start and end events once the frames are used up. The last test
 * sends real presses through the UI instead, where ImageSelection picks the layer and ToolsPanel
 * refuses tools as long as a layer is held. Lifting the fingers of a one- or two-finger gesture
 * releases the layer, so it must be selected again before the next one.
 */
#include "Scripts/ImageSelection.h"
#include "Scripts/ToolsPanel.h"
#include "Scripts/TouchImageController.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace studio {
namespace {

using test::UiFixture;
using Frame = std::vector<TouchSample>;

// Position and delta are given separately and need not agree; one row below sends a delta of (25,
// 0) with the finger still at the centre.
TouchSample T(Vector2 at, TouchStage stage, Vector2 delta = {0, 0})
{
    TouchSample t;
    t.position = at;
    t.stage = stage;
    t.deltaPosition = delta;
    return t;
}
constexpr auto B = TouchStage::Began;
constexpr auto M = TouchStage::Moved;
constexpr auto S = TouchStage::Stationary;
constexpr auto E = TouchStage::Ended;
constexpr auto C = TouchStage::Canceled;

// A 400 x 400 target at the centre of a 1080 x 1920 screen: x 340..740, y 760..1160.
constexpr Vector2 kCentre{540, 960};
// Left of 340 and below 760, so outside the target on both axes.
constexpr Vector2 kOutside{100, 100};

// The table fills these fields by position, so their order must match the rows; swapping two
// numeric fields would still compile. Fields left off at the end of a row keep their defaults.
struct GestureCase {
    const char* name;
    std::vector<Frame> frames;
    int rotationReverse = 1;
    float canvasScale = 1;
    // Expected afterwards.
    Vector2 moved{0, 0};
    float scale = 1;
    float angle = 0;
    bool selected = false;
    int starts = 0;
    int ends = 0;
    // The flips turned another layer (the photo) over, not this target.
    bool otherLayerFlipped = false;
};

// Two fingers on a horizontal line through the centre, d apart, the line turned by `degrees`.
Frame Pinch(float d, float degrees, TouchStage s0, TouchStage s1, Vector2 c = kCentre)
{
    // The first finger is at c - half and the second at c + half. Pinch(200, 30) gives a half of
    // (86.6, 50), so the fingers are at (453.4, 910) and (626.6, 1010).
    const float a = degrees * kDeg2Rad;
    const Vector2 half = Vector2(std::cos(a), std::sin(a)) * (d * 0.5f);
    return {T(c - half, s0), T(c + half, s1)};
}

TEST(TouchImageController, GestureSteps)
{
    // Scale is the current finger distance over the one at the start, times the scale at the
    // start: distances 200, 260, 120, 300 end at 300 / 200 = 1.5. A start outside the target
    // records nothing, so its row reuses the first pinch's distance of 200 and scale of 1, giving
    // 1.5 again; measured from the scale of 2 reached by then, it would be 3. A start distance of
    // 0 gives no ratio, so the scale stays as it is, while the angle still changes.
    const std::vector<GestureCase> cases = {
        {"one finger drags by the screen delta and ends on lift",
         {{T(kCentre, B)}, {T(kCentre + Vector2(10, 0), M, {10, 0})}, {T(kCentre + Vector2(30, -5), M, {20, -5})},
          {T(kCentre + Vector2(30, -5), S)}, {T(kCentre + Vector2(30, -5), E)}},
         1, 1, {30, -5}, 1, 0, false, 1, 1},
        {"at canvas scale 2 a 10-pixel drag is 5 canvas units, so the layer stays under the finger",
         {{T(kCentre, B)}, {T(kCentre + Vector2(10, 0), M, {10, 0})}},
         1, 2, {5, 0}, 1, 0, true, 1, 0},
        {"at canvas scale 0.5 it is 20 units",
         {{T(kCentre, B)}, {T(kCentre + Vector2(10, -4), M, {10, -4})}},
         1, 0.5f, {20, -8}, 1, 0, true, 1, 0},
        {"a touch beginning outside moves nothing but still ends the gesture",
         {{T(kOutside, B)}, {T(kOutside + Vector2(50, 0), M, {50, 0})}, {T(kOutside, C)}},
         1, 1, {0, 0}, 1, 0, false, 0, 1},
        {"scale is measured from the gesture's start",
         {Pinch(200, 0, B, B), Pinch(260, 0, M, M), Pinch(120, 0, M, S), Pinch(300, 0, M, M)},
         1, 1, {0, 0}, 1.5f, 0, true, 0, 0},
        {"rotation follows the line step by step",
         {Pinch(200, 0, B, B), Pinch(200, 10, M, M), Pinch(200, 20, M, M), Pinch(200, 30, S, M)},
         1, 1, {0, 0}, 1, 30, true, 0, 0},
        {"a flipped factor turns the other way",
         {Pinch(200, 0, B, B), Pinch(200, 15, M, M), Pinch(200, 30, M, M)},
         -1, 1, {0, 0}, 1, 330, true, 0, 0},
        {"after the photo's flip, another layer still turns with the fingers",
         {Pinch(200, 0, B, B), Pinch(200, 15, M, M), Pinch(200, 30, M, M)},
         -1, 1, {0, 0}, 1, 30, true, 0, 0, true},
        {"fingers starting at one point do not scale but still turn",
         {Pinch(0, 0, B, B), Pinch(100, 90, M, M)},
         1, 1, {0, 0}, 1, 90, true, 0, 0},
        {"a start with neither finger inside keeps the initial zeros",
         {{T({100, 100}, B), T({300, 100}, B)}, {T({100, 100}, M), T({300, 300}, M)}},
         1, 1, {0, 0}, 1, 45, true, 0, 0},
        {"a start outside reuses the last qualifying start",
         {Pinch(200, 0, B, B), Pinch(400, 0, M, M), Pinch(400, 0, E, E), {T(kCentre, B)}, {T(kCentre, E)},
          {T({100, 100}, B), T({300, 100}, B)}, {T({100, 100}, M), T({400, 100}, M)}},
         1, 1, {0, 0}, 1.5f, 0, true, 1, 2},
        {"both lifted ends the pinch",
         {Pinch(200, 0, B, B), Pinch(300, 0, M, M), Pinch(300, 0, E, E)},
         1, 1, {0, 0}, 1.5f, 0, false, 0, 1},
        {"fingers lifted in different frames: the one-finger start drags on",
         {{T(kCentre, B)}, {T(kCentre, S), T(kCentre + Vector2(100, 0), B)},
          {T(kCentre, S), T(kCentre + Vector2(100, 0), E)}, {T(kCentre + Vector2(7, 3), M, {7, 3})},
          {T(kCentre + Vector2(7, 3), E)}},
         1, 1, {7, 3}, 1, 0, false, 1, 1},
        {"fingers lifted in different frames: a two-finger start does not drag",
         {Pinch(200, 0, B, B), Pinch(200, 0, S, E), {T(kCentre, M, {25, 0})}},
         1, 1, {0, 0}, 1, 0, true, 0, 0},
        {"three fingers do nothing and end nothing",
         {{T(kCentre, B), T(kCentre, B), T(kCentre, B)}, {T(kCentre, M, {9, 9}), T(kCentre, M), T(kCentre, M)},
          {T(kCentre, E), T(kCentre, E), T(kCentre, E)}},
         1, 1, {0, 0}, 1, 0, true, 0, 0},
        {"no touches do nothing",
         {{}, {}},
         1, 1, {0, 0}, 1, 0, true, 0, 0},
    };

    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        UiFixture ui;
        ui.canvas->scaleFactor = c.canvasScale;
        // Dividing by the canvas scale keeps the target 400 pixels wide on screen: at scale 2 it
        // is 200 units. The same touch positions therefore hit it in every row.
        SceneObject& target = ui.CreateElement("Target", Vector2(400, 400) / c.canvasScale, {0, 0});
        auto& controller = ui.scene().CreateObject("Controller").AddComponent<TouchImageController>();
        ui.StepFrames(1);
        controller.SetImageRect(&target.Rect());
        if (c.rotationReverse < 0)
            controller.ReverseRotation();
        SceneObject& photo = ui.CreateElement("Photo", {100, 100}, {300, 300});
        // The reversed factor counts only when the flipped element is the target itself. The same
        // frames with a factor of -1 end at 330 degrees when it is, and at 30 when the photo was
        // flipped instead.
        controller.flippedRect = c.otherLayerFlipped ? &photo.Rect() : &target.Rect();
        int starts = 0, ends = 0;
        controller.OnDraggingStart.Subscribe([&](SceneObject& o) {
            EXPECT_EQ(&o, &target);
            ++starts;
        });
        controller.OnDraggingEnd.Subscribe([&](SceneObject& o) {
            EXPECT_EQ(&o, &target);
            ++ends;
        });
        for (const Frame& f : c.frames) {
            // A released target is selected again for the next gesture, as a press would.
            if (!controller.IsImageSelected())
                controller.SetImageRect(&target.Rect());
            // Step is called directly, so a row decides exactly which touches share a frame.
            controller.Step(f);
        }
        // Nothing is selected again after the last frame, so this shows whether that frame
        // released the target.
        EXPECT_EQ(controller.IsImageSelected(), c.selected);
        // Movement is in canvas units, that is, pixels divided by the canvas scale: 10 pixels at
        // scale 2 are 5 units.
        EXPECT_NEAR(target.Rect().anchoredPosition.x, c.moved.x, 1e-4);
        EXPECT_NEAR(target.Rect().anchoredPosition.y, c.moved.y, 1e-4);
        EXPECT_NEAR(target.Rect().localScale.x, c.scale, 1e-4);
        EXPECT_NEAR(target.Rect().localScale.z, c.scale, 1e-4);
        // Compares around the full circle, so 330 and -30 count as the same angle and a result
        // just under 360 still matches 0.
        EXPECT_NEAR(DeltaAngle(target.Rect().LocalEulerAngles().z, c.angle), 0, 1e-2);
        // Starts and ends need not pair up. Only a one-finger drag that begins on the target
        // reports a start, while a lifted pinch or a touch that began outside still reports an
        // end.
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(ends, c.ends);
    }
}

TEST(TouchImageController, AngleBetweenTouches)
{
    // The angle is that of the line from the first point to the second: (2, 2) to (1, 1) points
    // along (-1, -1), which is -135 degrees. Two equal points have no direction and give 0.
    struct Case {
        Vector2 a, b;
        float degrees;
    } cases[] = {{{0, 0}, {1, 0}, 0}, {{0, 0}, {0, 5}, 90}, {{2, 2}, {1, 1}, -135}, {{3, 3}, {3, 3}, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(TouchImageController::GetAngleBetweenTouches(c.a, c.b), c.degrees, 1e-4);
}

TEST(TouchImageController, ReverseAndResetRotation)
{
    UiFixture ui;
    auto& controller = ui.scene().CreateObject("Controller").AddComponent<TouchImageController>();
    EXPECT_EQ(controller.RotationReverse(), 1);
    controller.ReverseRotation();
    EXPECT_EQ(controller.RotationReverse(), -1);
    controller.ReverseRotation();
    EXPECT_EQ(controller.RotationReverse(), 1);
    // The third reversal leaves the factor at -1, so the reset has something to undo and is seen
    // to set 1.
    controller.ReverseRotation();
    controller.ResetRotation();
    EXPECT_EQ(controller.RotationReverse(), 1);
}

// Through real input: the press that selects the layer is seen by the gesture step in the same
// frame, so the drag starts at once; a second layer cannot be taken while one is the target.
TEST(TouchImageController, PressSelectsAndDragsInOneGesture)
{
    UiFixture ui;
    SceneObject& layer = ui.CreateElement("Layer", {400, 400}, {0, 0});
    layer.AddComponent<ImageSelection>();
    // Its centre is at (540 - 400, 960 - 800) = (140, 160), where the second finger presses later.
    SceneObject& other = ui.CreateElement("Other", {100, 100}, {-400, -800});
    other.AddComponent<ImageSelection>();
    SceneObject& shell = ui.scene().CreateObject("Shell");
    auto& controller = shell.AddComponent<TouchImageController>();
    auto& panel = shell.AddComponent<ToolsPanel>();
    panel.touchImageController = &controller;
    int starts = 0, ends = 0;
    controller.OnDraggingStart.Subscribe([&](SceneObject&) { ++starts; });
    controller.OnDraggingEnd.Subscribe([&](SceneObject&) { ++ends; });
    ui.StepFrames(1);

    ui.Press(kCentre);
    EXPECT_EQ(controller.imageRect.Get(), &layer.Rect());
    // The drag has started without another frame being run, so the selection must come before the
    // gesture step within the press frame.
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(panel.CanSelectTool("MoveRotate"));
    ui.MoveTo(kCentre + Vector2(60, 40), 4);
    // A second finger on the other layer neither selects it nor ends the drag.
    ui.Press({140, 160}, 1);
    EXPECT_EQ(controller.imageRect.Get(), &layer.Rect());
    // The second finger goes first. The gesture began with one finger, so it goes on, and only the
    // next release ends it, which is why a single end is counted.
    ui.Release(1);
    ui.Release();
    // At canvas scale 1 the pixel steps of the move add up to the same number of units.
    EXPECT_NEAR(layer.Rect().anchoredPosition.x, 60, 1e-3);
    EXPECT_NEAR(layer.Rect().anchoredPosition.y, 40, 1e-3);
    EXPECT_FALSE(controller.IsImageSelected());
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(panel.CanSelectTool("MoveRotate"));
}

} // namespace
} // namespace studio
