/*
 * Checks the magnifier box shown under a touch and the cursor that follows the pointer. When a
 * touch begins, the magnifier picks a corner for its box, captures a square around the finger and
 * enlarges it into its own texture, which the box displays. Those steps are first checked one by
 * one through direct calls, then together through presses and frames. The cursor tests cover
 * touches, a hovering mouse and the container's bounds.
 */
#include "Scripts/TouchZoom/TouchZoom.h"
#include "Scripts/ToolCursor.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

using test::UiFixture;

struct ZoomWorld {
    ZoomWorld()
    {
        SceneObject& box = ui.scene().CreateObject("ZoomBox", ui.canvasObject);
        box.Rect().sizeDelta = {200, 200};
        raw = &box.AddComponent<RawImage>();
        zoom = &ui.scene().CreateObject("Zoom").AddComponent<TouchZoom>();
        // Both links are set before the first frame runs, because by its end the tests expect the
        // box to be hidden and the zoomed texture to exist.
        zoom->zoomBoxTransform = &box.Rect();
        zoom->zoomBoxRawImage = raw;
        ui.StepFrames(1);
    }
    UiFixture ui;
    RawImage* raw = nullptr;
    TouchZoom* zoom = nullptr;
};

TEST(TouchZoom, BoxSideFollowsWhereTheTouchBegins)
{
    // The limit is half the 1920 pixel height: a touch below 960 puts the box at the top right,
    // one from 960 up at the bottom right, so it stays out of the finger's half. The rows
    // alternate between the corners, so a value left over from the row before would be noticed.
    struct Case {
        float y;
        Vector2 corner, position;
    } cases[] = {{959, {1, 1}, {-10, -10}}, {960, {1, 0}, {-10, 10}}, {0, {1, 1}, {-10, -10}}, {1919, {1, 0}, {-10, 10}}};
    ZoomWorld w;
    for (const Case& c : cases) {
        w.zoom->SetZoomBoxPosition({500, c.y});
        const UiRect& r = w.raw->Rect();
        EXPECT_EQ(r.anchorMin, c.corner) << c.y;
        EXPECT_EQ(r.anchorMax, c.corner) << c.y;
        EXPECT_EQ(r.pivot, c.corner) << c.y;
        EXPECT_EQ(r.anchoredPosition, c.position) << c.y;
    }
}

TEST(TouchZoom, CaptureAreaIsClampedIntoTheScreen)
{
    // The area starts 50 pixels left of and below the touch and is pushed inside without
    // shrinking. For (1070, 1900) that is (1020, 1850), limited to 1080 - 100 = 980 and 1920 - 100
    // = 1820. Fractions are dropped.
    struct Case {
        Vector2 touch;
        RectInt area;
    } cases[] = {{{30, 500}, {0, 450, 100, 100}},
                 {{1070, 1900}, {980, 1820, 100, 100}},
                 {{540.9f, 960.9f}, {490, 910, 100, 100}},
                 {{-20, -5}, {0, 0, 100, 100}}};
    ZoomWorld w;
    for (const Case& c : cases)
        EXPECT_EQ(w.zoom->CaptureRect(c.touch), c.area) << c.touch.x << "," << c.touch.y;
}

TEST(TouchZoom, EachPixelBecomesABlock)
{
    ZoomWorld w;
    ASSERT_TRUE(w.zoom->zoomedTexture);
    ASSERT_EQ(w.zoom->zoomedTexture->Width(), 200);
    ASSERT_EQ(w.zoom->zoomedTexture->Height(), 200);
    // Red and green hold the pixel's own coordinates, so no two pixels are alike; the alpha sum
    // reaches 198 at most and fits a byte.
    PixelImage source(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            source.SetPixel(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, static_cast<uint8_t>(x + y)});
    w.zoom->ScaleTexture(source);
    const PixelImage& z = *w.zoom->zoomedTexture;
    // Integer division maps each 2 x 2 block to one source pixel: (5, 3) reads from (2, 1).
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(z.GetPixel(x, y), source.GetPixel(x / 2, y / 2)) << x << "," << y;
}

TEST(TouchZoom, BoxShownWhileAFingerIsDown)
{
    ZoomWorld w;
    EXPECT_FALSE(w.raw->Object().ActiveSelf()) << "hidden before the first run";
    w.ui.Press({300, 400});
    EXPECT_TRUE(w.raw->Object().ActiveSelf());
    EXPECT_EQ(w.raw->Rect().anchorMin, Vector2(1, 1));
    // The capture routine ran at the end of the frame and the box shows the enlarged picture.
    EXPECT_EQ(w.raw->texture, w.zoom->zoomedTexture);
    w.ui.StepFrames(2); // held still: stationary
    EXPECT_TRUE(w.raw->Object().ActiveSelf());
    // The finger crosses into the upper half, where a new touch would get the bottom corner.
    w.ui.MoveTo({300, 1500}, 3);
    EXPECT_EQ(w.raw->Rect().anchorMin, Vector2(1, 1)) << "the side is chosen once per touch";
    w.ui.Release();
    EXPECT_FALSE(w.raw->Object().ActiveSelf());

    // Disabled under a resting finger, the magnifier hides its box rather than leave it frozen
    // on screen; a touch it did not see begin shows the box where it was last placed.
    w.ui.Press({300, 1500});
    w.zoom->SetEnabled(false);
    EXPECT_FALSE(w.raw->Object().ActiveSelf());
    w.ui.Release();
    EXPECT_FALSE(w.raw->Object().ActiveSelf());
    w.ui.StepFrames(1);
    w.ui.Press({300, 400});
    w.ui.Release();
    w.ui.Press({300, 400});
    w.zoom->SetEnabled(true);
    w.ui.MoveTo({310, 400});
    EXPECT_TRUE(w.raw->Object().ActiveSelf());
    // The magnifier was disabled when the finger went down at y 400, which would have given corner
    // (1, 1). The box is still where the earlier press at y 1500 put it.
    EXPECT_EQ(w.raw->Rect().anchorMin, Vector2(1, 0));
    w.ui.Release();
}

TEST(ToolCursor, FollowsTouchesAndAHoveringMouseInsideItsContainer)
{
    UiFixture ui;
    SceneObject& container = ui.CreateElement("Section", {600, 600}, {0, 0}); // x 240..840, y 660..1260
    SceneObject& cursorObject = ui.CreateElement("Cursor", {10, 10}, {0, 0}, &container);
    auto& cursor = cursorObject.AddComponent<ToolCursor>();
    cursor.container = &container.Rect();
    cursor.rectTransform = &cursorObject.Rect();
    ui.StepFrames(1);

    cursor.SetSize(75.2f);
    EXPECT_EQ(cursorObject.Rect().sizeDelta, Vector2(75.2f, 75.2f));
    EXPECT_EQ(cursorObject.Rect().anchoredPosition, Vector2(0, 0));

    ui.Press({600, 1000});
    // The position is measured from the container's centre at (540, 960), so (600, 1000) becomes
    // (60, 40).
    EXPECT_EQ(cursorObject.Rect().anchoredPosition, Vector2(60, 40));
    ui.MoveTo({700, 900}, 2);
    EXPECT_EQ(cursorObject.Rect().anchoredPosition, Vector2(160, -60));
    // Outside the container it stops at its last inside point; resting fingers are ignored.
    ui.MoveTo({900, 900});
    EXPECT_EQ(cursorObject.Rect().anchoredPosition, Vector2(160, -60));
    ui.StepFrames(2);
    EXPECT_EQ(cursorObject.Rect().anchoredPosition, Vector2(160, -60));
    ui.Release();
    ui.StepFrames(2);
    // With no finger down a hovering mouse moves it, inside the container only.
    Input::FeedMouseMove(500, 800);
    ui.StepFrames(1);
    EXPECT_EQ(cursorObject.Rect().anchoredPosition, Vector2(-40, -160));
    // x = 1000 is beyond the container's right edge at 840, so the cursor keeps its last place.
    Input::FeedMouseMove(1000, 800);
    ui.StepFrames(1);
    EXPECT_EQ(cursorObject.Rect().anchoredPosition, Vector2(-40, -160));
}

} // namespace
} // namespace studio
