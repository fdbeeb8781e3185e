/*
 * Drives the sticker's grab handle in two ways: by calling its pointer methods directly with
 * hand-made events, and by pressing and dragging through the fixture's UI. The direct tests pin
 * the arithmetic that turns a drag into a scale and an angle, and the conditions under which a
 * drag starts. The later ones add the touch controller, the tools panel and the manager, and check
 * which handle is shown after presses on a sticker, beside it, or with the eraser open.
 * ScaleRotateWithGrabAndDrag::Active is static, so the tests read the shown handle from it without
 * going through a particular sticker.
 */
#include "Scripts/EraserTool.h"
#include "Scripts/ImageSelection.h"
#include "Scripts/Movement/ScaleRotateWithGrabAndDrag.h"
#include "Scripts/Movement/ScaleRotateWithGrabAndDragManager.h"
#include "Scripts/ToolsPanel.h"
#include "Scripts/TouchImageController.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace studio {
namespace {

using test::UiFixture;

// Pointer positions are this point plus an offset. It has to match the middle of the default
// fixture's screen, where an element placed at {0, 0} sits.
constexpr Vector2 kCentre{540, 960};

// A 200 x 200 sticker at the screen's centre; its first child is the handle, whose grab graphic
// sits 100 px right of the centre.
struct Sticker {
    // These pointers own nothing. The objects live in the fixture's scene, so a Sticker must not
    // be used after its fixture is gone or its root is destroyed.
    SceneObject* root;
    SceneObject* grab;
    ScaleRotateWithGrabAndDrag* handle;
};

Sticker MakeSticker(UiFixture& ui, Vector2 at = {0, 0})
{
    SceneObject& root = ui.CreateElement("Sticker", {200, 200}, at);
    root.SetTag("Sticker");
    root.AddComponent<ImageSelection>();
    SceneObject& handleObject = ui.scene().CreateObject("Handle", &root);
    handleObject.Rect().Stretch();
    auto& handle = handleObject.AddComponent<ScaleRotateWithGrabAndDrag>();
    // The graphic is 40 wide and centred on the sticker's right edge, so it covers 80 to 120 from
    // the centre and half of it lies outside the 200-wide root.
    SceneObject& grab = ui.CreateElement("Grab", {40, 40}, {100, 0}, &handleObject);
    // Tagged too, so a press on it that misses the sticker still keeps the handle.
    grab.SetTag("Sticker");
    // Image A is the layer that gets scaled and turned, and image B is the graphic that has to be
    // pressed to start a drag.
    handle.imageA = &root.Rect();
    handle.imageB = &grab.Rect();
    return {&root, &grab, &handle};
}

// Fills in the raycast result by hand, so a test can name the object under the pointer
// independently of the position it gives.
PointerEventData PointerOn(SceneObject* over, Vector2 at)
{
    PointerEventData d;
    d.position = at;
    d.pointerCurrentRaycast.object = over;
    return d;
}

// Each move is compared with the press and not with the move before it. From {100, 0} to {0, 200}
// the distance from the centre goes from 100 to 200, giving scale 2, and the direction turns from
// 0 to 90 degrees. A further move to {-50, 0} gives 50 / 100 = 0.5 and 180 degrees.
TEST(ScaleRotateWithGrabAndDrag, ScaleAndTurnFromThePress)
{
    struct Case {
        const char* name;
        Vector2 press;     // offset from the centre
        std::vector<Vector2> moves;
        // The scale sensitivity multiplies the distance ratio, so at 2 an unmoved finger already
        // gives 1 x 2 = 2. The rotation sensitivity multiplies the angle turned, so 90 degrees at
        // 0.5 becomes 45.
        float scaleSensitivity = 1, rotationSensitivity = 1;
        Vector3 startScale{1, 1, 1};
        float startAngle = 0;
        float scale, angle;
    };
    const std::vector<Case> cases = {
        {"right to above doubles and turns a quarter", {100, 0}, {{0, 200}}, 1, 1, {1, 1, 1}, 0, 2, 90},
        {"then left halves and turns half round", {100, 0}, {{0, 200}, {-50, 0}}, 1, 1, {1, 1, 1}, 0, 0.5f, 180},
        {"clockwise is negative", {100, 0}, {{0, -100}}, 1, 1, {1, 1, 1}, 0, 1, 270},
        {"back to the press point restores", {100, 0}, {{30, 80}, {-60, 10}, {100, 0}}, 1, 1, {1.5f, 1.5f, 1}, 20,
         1.5f, 20},
        {"measured from the layer as it was at the press", {100, 0}, {{0, 200}}, 1, 1, {1.5f, 1.5f, 1}, 30, 3, 120},
        {"scale sensitivity 2 doubles at once", {100, 0}, {{100, 0}}, 2, 1, {1, 1, 1}, 0, 2, 0},
        {"rotation sensitivity halves the turn", {100, 0}, {{0, 100}}, 1, 0.5f, {1, 1, 1}, 0, 1, 45},
        {"a press on the centre keeps the scale and turns nothing", {0, 0}, {{0, 150}, {-80, 0}}, 1, 1,
         {1.25f, 1.25f, 1}, 10, 1.25f, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiFixture ui;
        Sticker s = MakeSticker(ui);
        ui.StepFrames(1);
        s.root->Rect().localScale = c.startScale;
        s.root->Rect().SetLocalEulerAngles({0, 0, c.startAngle});
        s.handle->scaleSensitivity = c.scaleSensitivity;
        s.handle->rotationSensitivity = c.rotationSensitivity;
        s.handle->OnPointerDown(PointerOn(s.grab, kCentre + c.press));
        ASSERT_TRUE(s.handle->IsDragging());
        for (Vector2 m : c.moves)
            s.handle->DragTo(kCentre + m);
        const Vector3 scale = s.root->Rect().localScale;
        // A press exactly on the centre starts at distance 0, and dividing by that would put
        // infinity or NaN into the scale.
        EXPECT_TRUE(std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z));
        EXPECT_NEAR(scale.x, c.scale, 1e-4);
        EXPECT_NEAR(scale.y, c.scale, 1e-4);
        // Depth grows by the same factor as the sides: starting at {1.5, 1.5, 1} and ending at 3
        // across, z is expected to be 1 x 3 / 1.5 = 2.
        EXPECT_NEAR(scale.z, c.startScale.z * c.scale / c.startScale.x, 1e-4);
        // Compared as a difference of angles, because a turn of -90 and one of 270 are the same
        // rotation.
        EXPECT_NEAR(DeltaAngle(s.root->Rect().EulerAngles().z, c.angle), 0, 1e-2);
        EXPECT_NEAR(s.root->Rect().EulerAngles().x, 0, 1e-3);
        s.handle->OnPointerUp(PointerOn(s.grab, kCentre));
        EXPECT_FALSE(s.handle->IsDragging());
        // Moves after the release change nothing.
        const Vector3 before = s.root->Rect().localScale;
        s.handle->DragTo(kCentre + Vector2(300, 300));
        EXPECT_EQ(s.root->Rect().localScale, before);
    }
}

TEST(ScaleRotateWithGrabAndDrag, PressOutsideTheGrabGraphicStartsNothing)
{
    UiFixture ui;
    Sticker s = MakeSticker(ui);
    ui.StepFrames(1);
    // The position is that of a valid press, but the raycast names the handle's own object instead
    // of the grab graphic, and that alone must prevent the drag.
    s.handle->OnPointerDown(PointerOn(&s.handle->Object(), kCentre + Vector2(100, 0)));
    EXPECT_FALSE(s.handle->IsDragging());
    s.handle->DragTo(kCentre + Vector2(0, 200));
    EXPECT_EQ(s.root->Rect().localScale, Vector3(1, 1, 1));
}

TEST(ScaleRotateWithGrabAndDrag, MissingImagesAreLoggedAndTheHandleStillShows)
{
    UiFixture ui;
    LogCapture log;
    SceneObject& root = ui.CreateElement("Sticker", {200, 200}, {0, 0});
    SceneObject& handleObject = ui.scene().CreateObject("Handle", &root);
    // Neither image is assigned. The handle must still register itself as Active and stay visible
    // after reporting the error.
    auto& handle = handleObject.AddComponent<ScaleRotateWithGrabAndDrag>();
    ui.StepFrames(1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Image A and Image B must be assigned."));
    EXPECT_EQ(ScaleRotateWithGrabAndDrag::Active.Get(), &handle);
    EXPECT_TRUE(handleObject.ActiveSelf());
}

// Through real pointers: the drag reaches the handle through the event system, and the layer
// under it is not taken as the gesture target.
TEST(ScaleRotateWithGrabAndDrag, DraggingTheGrabPointThroughTheUi)
{
    UiFixture ui;
    Sticker s = MakeSticker(ui);
    SceneObject& shell = ui.scene().CreateObject("Shell");
    auto& controller = shell.AddComponent<TouchImageController>();
    shell.AddComponent<ToolsPanel>().touchImageController = &controller;
    shell.AddComponent<ScaleRotateWithGrabAndDragManager>();
    ui.StepFrames(1);

    // This point is the middle of the grab graphic and also lies on the sticker's edge, so the
    // test shows that the handle wins the press over the layer.
    ui.Press(kCentre + Vector2(100, 0));
    EXPECT_TRUE(s.handle->IsDragging());
    EXPECT_FALSE(controller.IsImageSelected());
    // The same movement as the first row of the table. Positions passed on the way must not add
    // up, since the result depends on the press and the final point only.
    ui.MoveTo(kCentre + Vector2(0, 200), 8);
    EXPECT_NEAR(s.root->Rect().localScale.x, 2, 1e-3);
    EXPECT_NEAR(s.root->Rect().EulerAngles().z, 90, 1e-2);
    ui.Release();
    EXPECT_FALSE(s.handle->IsDragging());
    EXPECT_TRUE(s.handle->Object().ActiveSelf()) << "a press on the sticker keeps its handle";
}

TEST(ScaleRotateWithGrabAndDrag, OneHandleShownAtATime)
{
    UiFixture ui;
    Sticker first = MakeSticker(ui, {-300, 0});
    ui.StepFrames(1);
    // Created a frame after the first sticker, so it is clear which of the two is the newer one.
    Sticker second = MakeSticker(ui, {300, 0});
    ui.StepFrames(1);
    // A new sticker comes with its handle shown and the previous one hidden.
    EXPECT_FALSE(first.handle->Object().ActiveSelf());
    EXPECT_TRUE(second.handle->Object().ActiveSelf());
    EXPECT_EQ(ScaleRotateWithGrabAndDrag::Active.Get(), second.handle);
    // Showing the active one again keeps it shown.
    second.handle->Show();
    EXPECT_TRUE(second.handle->Object().ActiveSelf());
    first.handle->Show();
    EXPECT_TRUE(first.handle->Object().ActiveSelf());
    EXPECT_FALSE(second.handle->Object().ActiveSelf());
}

// A sticker above the screen's centre with the controller, panel, eraser and manager wired
// together. The constructor runs one frame, so each test block starts from a scene that is already
// running.
struct ManagerWorld {
    ManagerWorld()
    {
        sticker = MakeSticker(ui, {0, 300});
        SceneObject& shell = ui.scene().CreateObject("Shell");
        controller = &shell.AddComponent<TouchImageController>();
        panel = &shell.AddComponent<ToolsPanel>();
        panel->touchImageController = controller;
        SceneObject& eraserObject = ui.scene().CreateObject("Eraser");
        eraser = &eraserObject.AddComponent<EraserTool>();
        panel->eraserTool = eraser;
        shell.AddComponent<ScaleRotateWithGrabAndDragManager>();
        ui.StepFrames(1);
    }
    // Declared before the pointers into its scene, so it is fully built when the constructor body
    // starts to fill them.
    UiFixture ui;
    Sticker sticker{};
    TouchImageController* controller = nullptr;
    ToolsPanel* panel = nullptr;
    EraserTool* eraser = nullptr;
};

TEST(ScaleRotateWithGrabAndDragManager, PressesElsewhereHideTheHandle)
{
    // Lies 50 left of the sticker's centre. The grab graphic begins 80 to the right, so this press
    // lands on the sticker and not on the handle's graphic.
    const Vector2 onSticker = kCentre + Vector2(-50, 300);
    {
        SCOPED_TRACE("a press on a sticker keeps it; one on nothing hides it");
        ManagerWorld w;
        // Frames without a touch come between the taps, as they do between real ones.
        w.ui.Tap(onSticker);
        w.ui.StepFrames(1);
        EXPECT_TRUE(w.sticker.handle->Object().ActiveSelf());
        w.ui.Tap({100, 100});
        w.ui.StepFrames(1);
        EXPECT_FALSE(w.sticker.handle->Object().ActiveSelf());
        // A press on the sticker shows the handle again, through its selection.
        w.ui.Tap(onSticker);
        w.ui.StepFrames(1);
        EXPECT_TRUE(w.sticker.handle->Object().ActiveSelf());
    }
    {
        SCOPED_TRACE("a held press is examined once");
        ManagerWorld w;
        w.ui.Press(onSticker);
        w.sticker.handle->Object().SetActive(true);
        // The finger slides off the sticker while still down. If the press were judged again on
        // later frames, the handle would be hidden here.
        w.ui.MoveTo({100, 100}, 3);
        EXPECT_TRUE(w.sticker.handle->Object().ActiveSelf());
        w.ui.Release();
    }
    {
        SCOPED_TRACE("while the eraser is open a press on a sticker neither selects nor hides");
        ManagerWorld w;
        w.eraser->Activate();
        w.ui.Press(onSticker);
        // Selection is what normally follows such a press, so both results matter: the eraser
        // blocks the selection, yet the press still counts as being on a sticker.
        EXPECT_FALSE(w.controller->IsImageSelected());
        EXPECT_TRUE(w.sticker.handle->Object().ActiveSelf());
        w.ui.Release();
    }
    {
        SCOPED_TRACE("after the shown sticker is deleted a press elsewhere finds nothing to hide");
        ManagerWorld w;
        w.ui.scene().Destroy(w.sticker.root);
        w.ui.StepFrames(1);
        // Active must read as empty once its object is gone; otherwise the next press would try to
        // hide a destroyed handle.
        EXPECT_FALSE(ScaleRotateWithGrabAndDrag::Active);
        w.ui.Tap({100, 100});
        EXPECT_FALSE(ScaleRotateWithGrabAndDrag::Active);
    }
}

} // namespace
} // namespace studio
