/*
 * Checks how a UiRect maps screen points into its own plane and how canvas and parent transforms
 * reach it. Each row of a table builds an element on a fresh fixture, and one test puts them all
 * through the same queries; two more tests cover accumulated scale and the canvas root. No frame
 * is run here, so a changed canvas factor is applied by hand with ApplyScreenRect before anything
 * is measured.
 */
#include "UiFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace studio {
namespace {

using test::UiFixture;

// Each case builds an element on a 1000 x 2000 canvas (scale 1 unless it says otherwise) and
// asks what lies under one screen point.
struct RectCase {
    const char* name;
    std::function<UiRect&(UiFixture&)> build;
    Vector2 screen;
    // Measured from the pivot in the element's own units, with turn and scale undone.
    std::optional<Vector2> local; // none: the plane is edge-on
    bool inside;
    std::optional<Vector2> screenPoint = std::nullopt; // of the element's pivot
};

UiRect& Element(UiFixture& ui, Vector2 size, Vector2 position, SceneObject* parent = nullptr)
{
    return ui.CreateElement("Element", size, position, parent).Rect();
}

// The canvas centre is (500, 1000), where a pivot sits before anchoredPosition is added. In the
// first case the pivot is at (600, 1050), so (690, 1010) is (90, -40) from it, within the half
// size of (100, 50).
const RectCase kCases[] = {
    {"point anchors at the centre",
     [](UiFixture& ui) -> UiRect& { return Element(ui, {200, 100}, {100, 50}); }, {690, 1010}, Vector2(90, -40), true,
     Vector2(600, 1050)},
    {"point anchors, just past the right edge",
     [](UiFixture& ui) -> UiRect& { return Element(ui, {200, 100}, {100, 50}); }, {701, 1050}, Vector2(101, 0), false},
    {"stretched anchors with insets",
     [](UiFixture& ui) -> UiRect& {
         UiRect& r = Element(ui, {0, 0}, {0, 0});
         r.anchorMin = {0, 0};
         r.anchorMax = {1, 1};
         // With the anchors apart, sizeDelta is added to the span between them: 1000 - 100 by 2000
         // - 200 is 900 x 1800. The left edge is at 50 and the bottom at 100, so (51, 101) is just
         // inside.
         r.sizeDelta = {-100, -200};
         return r;
     },
     {51, 101}, Vector2(-449, -899), true, Vector2(500, 1000)},
    {"stretched anchors, inside the inset",
     [](UiFixture& ui) -> UiRect& {
         UiRect& r = Element(ui, {0, 0}, {0, 0});
         r.anchorMin = {0, 0};
         r.anchorMax = {1, 1};
         r.sizeDelta = {-100, -200};
         return r;
     },
     {49, 1000}, Vector2(-451, 0), false},
    {"bottom-left anchor with a top-left pivot",
     [](UiFixture& ui) -> UiRect& {
         UiRect& r = Element(ui, {200, 100}, {10, 500});
         r.anchorMin = r.anchorMax = {0, 0};
         // With this pivot the rect spans x 0 to 200 and y -100 to 0, so points inside have a
         // negative y.
         r.pivot = {0, 1};
         return r;
     },
     {15, 495}, Vector2(5, -5), true, Vector2(10, 500)},
    {"top-left pivot: above the top edge",
     [](UiFixture& ui) -> UiRect& {
         UiRect& r = Element(ui, {200, 100}, {10, 500});
         r.anchorMin = r.anchorMax = {0, 0};
         r.pivot = {0, 1};
         return r;
     },
     {15, 505}, Vector2(5, 5), false},
    {"turned 90 degrees and scaled 2: along its own x is up the screen",
     [](UiFixture& ui) -> UiRect& {
         UiRect& r = Element(ui, {200, 100}, {0, 0});
         r.localScale = {2, 2, 1};
         // The point is 190 pixels above the pivot; undoing the turn makes that +x, and undoing
         // the scale gives 95, short of the half width of 100.
         r.SetLocalEulerAngles({0, 0, 90});
         return r;
     },
     {500, 1190}, Vector2(95, 0), true},
    {"turned 90 degrees and scaled 2: its short side is now across",
     [](UiFixture& ui) -> UiRect& {
         UiRect& r = Element(ui, {200, 100}, {0, 0});
         r.localScale = {2, 2, 1};
         r.SetLocalEulerAngles({0, 0, 90});
         return r;
     },
     {610, 1000}, Vector2(0, -55), false},
    {"parent scaled 0.5 holding a child scaled 2",
     [](UiFixture& ui) -> UiRect& {
         UiRect& parent = Element(ui, {400, 400}, {200, 0});
         parent.localScale = {0.5f, 0.5f, 1};
         UiRect& child = Element(ui, {50, 50}, {100, 100}, &parent.Object());
         // The parent's scale halves the offset of 100, so the pivot is at (700 + 50, 1000 + 50).
         // The two scales cancel, and 24 pixels stay 24 units, inside the half width of 25.
         child.localScale = {2, 2, 1};
         return child;
     },
     {774, 1050}, Vector2(24, 0), true, Vector2(750, 1050)},
    {"canvas scale factor 2",
     [](UiFixture& ui) -> UiRect& {
         ui.canvas->scaleFactor = 2;
         ui.canvas->ApplyScreenRect();
         return Element(ui, {100, 100}, {50, 0});
     },
     {699, 1000}, Vector2(49.5f, 0), true, Vector2(600, 1000)},
    {"turned 180 degrees about y: local x is mirrored",
     [](UiFixture& ui) -> UiRect& {
         UiRect& r = Element(ui, {200, 100}, {100, 0});
         r.SetLocalEulerAngles({0, 180, 0});
         return r;
     },
     {630, 1020}, Vector2(-30, 20), true, Vector2(600, 1000)},
    {"turned 90 degrees about y: edge-on, no point",
     [](UiFixture& ui) -> UiRect& {
         UiRect& r = Element(ui, {200, 100}, {0, 0});
         r.SetLocalEulerAngles({0, 90, 0});
         return r;
     },
     {500, 1000}, std::nullopt, false},
};

TEST(UiRectTest, ScreenPointsMapIntoTheElementAsDrawn)
{
    for (const RectCase& c : kCases) {
        SCOPED_TRACE(c.name);
        UiFixture ui({1000, 2000});
        UiRect& rect = c.build(ui);
        const auto local = rect.ScreenPointToLocalPoint(c.screen);
        // Fatal on a mismatch, so local is dereferenced below only when it holds a value.
        ASSERT_EQ(local.has_value(), c.local.has_value());
        if (c.local) {
            EXPECT_NEAR(local->x, c.local->x, 1e-3f);
            EXPECT_NEAR(local->y, c.local->y, 1e-3f);
        }
        EXPECT_EQ(rect.ContainsScreenPoint(c.screen), c.inside);
        if (c.screenPoint) {
            EXPECT_NEAR(rect.ScreenPoint().x, c.screenPoint->x, 1e-3f);
            EXPECT_NEAR(rect.ScreenPoint().y, c.screenPoint->y, 1e-3f);
        }
    }
}

TEST(UiRectTest, LossyScaleIncludesTheCanvasAndEveryParent)
{
    UiFixture ui({1000, 2000});
    ui.canvas->scaleFactor = 1.5f;
    ui.canvas->ApplyScreenRect();
    UiRect& parent = Element(ui, {100, 100}, {0, 0});
    parent.localScale = {2, 3, 1};
    UiRect& child = Element(ui, {10, 10}, {0, 0}, &parent.Object());
    child.localScale = {0.5f, 1, 1};
    // Factors multiply per axis: x is 1.5 * 2 * 0.5 = 1.5, y is 1.5 * 3 * 1 = 4.5.
    const Vector3 s = child.LossyScale();
    EXPECT_FLOAT_EQ(s.x, 1.5f);
    EXPECT_FLOAT_EQ(s.y, 4.5f);
}

TEST(UiRectTest, CanvasRootCoversTheScreenInPixels)
{
    for (float factor : {1.0f, 0.5f, 2.25f}) {
        SCOPED_TRACE(factor);
        UiFixture ui({1080, 1920});
        ui.canvas->scaleFactor = factor;
        ui.canvas->ApplyScreenRect();
        const auto corners = ui.canvasObject->Rect().WorldCorners();
        EXPECT_NEAR(corners[0].x, 0, 1e-3f);
        EXPECT_NEAR(corners[0].y, 0, 1e-3f);
        EXPECT_NEAR(corners[2].x, 1080, 1e-2f);
        EXPECT_NEAR(corners[2].y, 1920, 1e-2f);
        // Size is in canvas units while the corners are in pixels: at factor 2.25 the width is
        // 480.
        EXPECT_NEAR(ui.canvasObject->Rect().Size().x, 1080 / factor, 1e-2f);
    }
}

} // namespace
} // namespace studio
