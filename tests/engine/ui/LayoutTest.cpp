/*
 * Checks how canvas scaling, aspect fitting and layout groups turn settings into sizes and
 * positions. The tests build a small tree in a UiFixture, run a layout pass with Layout or a whole
 * frame with StepFrames, and only then read the rectangles, since property changes show up after a
 * pass. Expected numbers are worked out by hand from the parent's size; group tests measure
 * children in the parent's space through LocalBoundsIn.
 */
#include "UiFixture.h"

#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

using test::UiFixture;

TEST(CanvasScalerTest, ScaleWithScreenSizeBlendsWidthAndHeightInLogSpace)
{
    // The scale is widthRatio^(1 - match) * heightRatio^match against the 1080 x 1920 reference.
    // 1600 x 2560 has ratios 1.4815 and 1.3333, so match 0 and 1 give those and 0.5 gives 1.4055.
    // 360 x 640 has the reference's shape, so match makes no difference there.
    struct Case {
        Vector2 screen;
        float match;
        float scale;
    };
    const Case cases[] = {
        {{360, 640}, 0.0f, 1.0f / 3},      {{360, 640}, 0.5f, 1.0f / 3},      {{360, 640}, 1.0f, 1.0f / 3},
        {{1080, 1920}, 0.0f, 1.0f},        {{1080, 1920}, 0.5f, 1.0f},        {{1080, 1920}, 1.0f, 1.0f},
        {{1600, 2560}, 0.0f, 1.481481f},   {{1600, 2560}, 0.5f, 1.405457f},   {{1600, 2560}, 1.0f, 1.333333f},
        // A square screen: halfway in log space is the geometric mean, 0.75, not the plain mean 0.78.
        {{1080, 1080}, 0.5f, 0.75f},       {{1080, 1080}, 0.7f, 0.6684759f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
        EXPECT_NEAR(CanvasScaler::ScaleWithScreen(c.screen, {1080, 1920}, c.match), c.scale, 1e-5f);
    }
}

TEST(CanvasScalerTest, LayoutPassGivesTheCanvasTheFactorAndAFullScreenRoot)
{
    UiFixture ui({1600, 2560});
    auto& scaler = ui.canvasObject->AddComponent<CanvasScaler>();
    scaler.uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {1080, 1920};
    // Only the height counts: 2560 / 1920 = 4/3. In its own units the canvas is then 1200 x 1920.
    scaler.matchWidthOrHeight = 1;
    SceneObject& full = ui.CreateElement("Full", {0, 0}, {0, 0});
    // The stretch overrides the zero size it was created with, so its screen bounds show the size
    // of the canvas itself.
    full.Rect().Stretch();
    ui.StepFrames(1);
    EXPECT_NEAR(ui.canvas->scaleFactor, 4.0f / 3, 1e-5f);
    EXPECT_NEAR(ui.canvasObject->Rect().Size().y, 1920, 1e-2f) << "the canvas is the reference height";
    const Rect bounds = ScreenBounds(full.Rect());
    EXPECT_NEAR(bounds.width, 1600, 1e-2f);
    EXPECT_NEAR(bounds.height, 2560, 1e-2f);

    // A later change of the blend (as a start-up adjuster makes) takes effect in the next pass.
    scaler.matchWidthOrHeight = 0;
    ui.StepFrames(1);
    // Now only the width counts, so the factor is 1600 / 1080, about 1.48.
    EXPECT_NEAR(ui.canvas->scaleFactor, 1600.0f / 1080, 1e-5f);
}

TEST(AspectRatioFitterTest, EachModeSizesTheElement)
{
    // The ratio is width over height. From 300 x 50 at ratio 2, width control gives 300 / 2 = 150
    // high and height control 50 * 2 = 100 wide. In the 400 x 200 parent, fitting at ratio 4 is
    // limited by the width, 400 x 100, while enveloping needs 200 * 4 = 800 to cover the height.
    struct Case {
        AspectMode mode;
        float ratio;
        Vector2 size;
    };
    // Parent 400 x 200; the element starts at 300 x 50.
    const Case cases[] = {
        {AspectMode::WidthControlsHeight, 2, {300, 150}}, {AspectMode::HeightControlsWidth, 2, {100, 50}},
        {AspectMode::FitInParent, 1, {200, 200}},         {AspectMode::FitInParent, 4, {400, 100}},
        {AspectMode::EnvelopeParent, 1, {400, 400}},      {AspectMode::EnvelopeParent, 4, {800, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " ratio " << c.ratio);
        // A new fixture for each case, because the fitter overwrites the element's size and the
        // next case must again start from 300 x 50.
        UiFixture ui({1000, 1000});
        SceneObject& parent = ui.CreateElement("Parent", {400, 200}, {50, 0});
        SceneObject& element = ui.CreateElement("Element", {300, 50}, {0, 0}, &parent);
        auto& fitter = element.AddComponent<AspectRatioFitter>();
        fitter.aspectMode = c.mode;
        fitter.aspectRatio = c.ratio;
        ui.Layout();
        EXPECT_NEAR(element.Rect().Size().x, c.size.x, 1e-3f);
        EXPECT_NEAR(element.Rect().Size().y, c.size.y, 1e-3f);
        // The parent is shifted by 50, so its centre is at pixel 550; resizing must not move the
        // element away from it.
        EXPECT_NEAR(element.Rect().ScreenPoint().x, 550, 1e-3f) << "stays centred on the parent";
        EXPECT_NEAR(element.Rect().ScreenPoint().y, 500, 1e-3f);
    }
}

TEST(AspectRatioFitterTest, FitFollowsTheParentWhenItResizes)
{
    UiFixture ui({1000, 1000});
    SceneObject& parent = ui.CreateElement("Parent", {400, 200}, {0, 0});
    SceneObject& element = ui.CreateElement("Element", {10, 10}, {0, 0}, &parent);
    auto& fitter = element.AddComponent<AspectRatioFitter>();
    fitter.aspectMode = AspectMode::FitInParent;
    fitter.aspectRatio = 0.5f;
    ui.StepFrames(1);
    // The parent's height is the limit here: 200 * 0.5 = 100 wide.
    EXPECT_NEAR(element.Rect().Size().x, 100, 1e-3f);
    parent.Rect().sizeDelta = {100, 600};
    ui.StepFrames(1);
    // Now the width of 100 is the limit and the height follows as 100 / 0.5 = 200, although the
    // parent is 600 high.
    EXPECT_NEAR(element.Rect().Size().x, 100, 1e-3f);
    EXPECT_NEAR(element.Rect().Size().y, 200, 1e-3f);
}

Rect LocalBoundsIn(const UiRect& child)
{
    // The child's rectangle in its parent's space, for axis-aligned, unscaled children.
    const Rect r = child.LocalRect();
    // LocalRect is relative to the child's pivot, so adding the pivot's position gives bounds that
    // can be compared between children with different pivots.
    const Vector3 p = child.LocalPosition();
    return {r.x + p.x, r.y + p.y, r.width, r.height};
}

TEST(LayoutGroupTest, HorizontalGroupPlacesChildrenWithPaddingSpacingAndAlignment)
{
    UiFixture ui({1000, 1000});
    SceneObject& row = ui.CreateElement("Row", {500, 100}, {0, 0});
    auto& group = row.AddComponent<HorizontalLayoutGroup>();
    // The order is left, right, top, bottom: in the 500 x 100 row, left 10 and right 20 leave x
    // -240..230, and top 5 and bottom 15 leave y -35..45.
    group.padding = {10, 20, 5, 15};
    group.spacing = 8;
    group.childAlignment = TextAnchor::MiddleCenter;
    SceneObject& a = ui.CreateElement("A", {50, 40}, {0, 0}, &row);
    SceneObject& hidden = ui.CreateElement("Hidden", {999, 40}, {0, 0}, &row);
    // An inactive child must take neither width nor a gap; its 999 would otherwise push B far to
    // the right.
    hidden.SetActive(false);
    SceneObject& b = ui.CreateElement("B", {100, 60}, {0, 0}, &row);
    // A corner pivot, unlike A's, shows that the group places rectangles and not pivots.
    b.Rect().pivot = {0, 0};
    ui.Layout();

    // Padded area: x -240..230 (470 wide), y -35..45 (80 high); block 158 wide, centred.
    const Rect ra = LocalBoundsIn(a.Rect()), rb = LocalBoundsIn(b.Rect());
    // The block is 50 + 8 + 100 = 158 wide, so A starts at -240 + 156 = -84 and B at -26.
    EXPECT_NEAR(ra.x, -240 + (470 - 158) / 2.0f, 1e-3f);
    EXPECT_NEAR(rb.x, ra.x + 50 + 8, 1e-3f);
    EXPECT_NEAR(ra.y + ra.height / 2, 5, 1e-3f) << "centred across the padded height";
    EXPECT_NEAR(rb.y + rb.height / 2, 5, 1e-3f) << "whatever the child's pivot";
    // The group moves its children but keeps their size unless told to control it.
    EXPECT_EQ(rb.Size(), Vector2(100, 60));
    const Vector2 preferred = group.PreferredSize();
    EXPECT_NEAR(preferred.x, 10 + 20 + 158, 1e-3f);
    // Across the row the tallest active child counts, 60, not the sum of the heights.
    EXPECT_NEAR(preferred.y, 5 + 15 + 60, 1e-3f);
}

TEST(LayoutGroupTest, VerticalGroupControllingWidthStretchesChildrenAcross)
{
    UiFixture ui({1000, 1000});
    SceneObject& column = ui.CreateElement("Column", {300, 400}, {0, 0});
    auto& group = column.AddComponent<VerticalLayoutGroup>();
    group.padding = {10, 10, 0, 0};
    group.spacing = 5;
    // The children become 300 - 10 - 10 = 280 wide and keep their own heights.
    group.controlChildWidth = true;
    SceneObject& a = ui.CreateElement("A", {20, 50}, {0, 0}, &column);
    SceneObject& b = ui.CreateElement("B", {20, 70}, {0, 0}, &column);
    ui.Layout();
    const Rect ra = LocalBoundsIn(a.Rect()), rb = LocalBoundsIn(b.Rect());
    // The column's top is at y 200, so A's lower edge is 200 - 50 = 150; B follows at 150 - 5 - 70
    // = 75.
    EXPECT_EQ(ra, Rect(-140, 150, 280, 50));
    EXPECT_EQ(rb, Rect(-140, 75, 280, 70));
}

TEST(LayoutGroupTest, GridFillsRowsFromTheTopLeftAndAContentFitterGrowsWithIt)
{
    UiFixture ui({1000, 1000});
    SceneObject& content = ui.CreateElement("Content", {330, 10}, {0, 0});
    // With the pivot at the top edge the content grows downwards, and cell positions count from y
    // 0 at the top.
    content.Rect().pivot = {0.5f, 1};
    auto& grid = content.AddComponent<GridLayoutGroup>();
    grid.cellSize = {100, 50};
    grid.spacing = {10, 10};
    auto& fitter = content.AddComponent<ContentSizeFitter>();
    // Only the height is fitted. The width stays 330, which decides the number of columns.
    fitter.verticalFit = FitMode::PreferredSize;
    std::vector<SceneObject*> cells;
    for (int i = 0; i < 7; ++i)
        cells.push_back(&ui.CreateElement("Cell", {1, 1}, {0, 0}, &content));
    ui.Layout();

    // Three cells need 3 * 100 + 2 * 10 = 320, a fourth would need 430. Seven cells in three
    // columns make three rows.
    EXPECT_EQ(grid.GridShape(7), std::make_pair(3, 3)) << "330 wide holds three 100-wide cells with 10 gaps";
    EXPECT_NEAR(content.Rect().Size().y, 3 * 50 + 2 * 10, 1e-3f);
    EXPECT_EQ(LocalBoundsIn(cells[0]->Rect()), Rect(-165, -50, 100, 50));
    // Index 4 is column 1 of row 1: x = -165 + 110 = -55, with its top at -60 and so its lower
    // edge at -110. The cells were created 1 x 1 and take the grid's cell size.
    EXPECT_EQ(LocalBoundsIn(cells[4]->Rect()), Rect(-55, -110, 100, 50));
    EXPECT_EQ(LocalBoundsIn(cells[6]->Rect()), Rect(-165, -170, 100, 50));

    grid.constraint = GridConstraint::FixedColumnCount;
    // Two columns turn seven cells into four rows, the last one half full, and index 2 now starts
    // the second row.
    grid.constraintCount = 2;
    ui.Layout();
    EXPECT_NEAR(content.Rect().Size().y, 4 * 50 + 3 * 10, 1e-3f);
    EXPECT_EQ(LocalBoundsIn(cells[2]->Rect()), Rect(-165, -110, 100, 50));
}

} // namespace
} // namespace studio
