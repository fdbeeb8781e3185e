// UiRect geometry: anchors and pivots in the parent's space, the world matrix down from a
// screen-space canvas root, and screen points back to local ones.
#include "CoreTestSupport.h"

#include "engine/core/UiRect.h"

namespace studio::test {
namespace {

// Holds a canvas of 540 x 960 units that covers the whole screen: at scale 2 it is 1080 x 1920
// pixels, and its position is the screen's centre. One unit of an unscaled child is therefore two
// pixels, which is where the factors of 2 in the expected values come from.
class UiRectTest : public EngineTest {
public:
    UiRectTest()
    {
        // A screen-space canvas root on a 1080 x 1920 screen at scale factor 2.
        canvas = &GetScene().CreateObject("Canvas");
        UiRect& c = canvas->Rect();
        c.sizeDelta = {540, 960};
        c.localScale = {2, 2, 1};
        c.anchoredPosition = {540, 960};
    }
    // Creates the object under the canvas unless a parent is given, and returns its rect. The
    // owning object is reached back through Object() when it has to be a parent itself.
    UiRect& Child(const char* name, SceneObject* parent = nullptr)
    {
        return GetScene().CreateObject(name, parent ? parent : canvas).Rect();
    }
    SceneObject* canvas = nullptr;
};

// Compares x and y only; callers drop the z of world corners by converting them to Vector2 first.
void ExpectNear(Vector2 got, Vector2 want, float tolerance = 1e-3f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

TEST_F(UiRectTest, AnchorsPivotAndSizePlaceTheElementOnScreen)
{
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        Vector2 screenMin, screenMax; // bottom-left and top-right corners, screen pixels
    };
    // In the second case the centre is (540 + 2 * 10, 960 - 2 * 20) = (560, 920), and half the
    // size is (100, 50) pixels, giving (460, 870) to (660, 970). With stretched anchors sizeDelta
    // is added to the anchored span: 540 - 20 = 520 units is 1040 pixels, from 20 to 1060.
    const Case cases[] = {
        {"centred box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {440, 910}, {640, 1010}},
        {"moved by its anchored position", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {10, -20},
         {460, 870}, {660, 970}},
        {"bottom-left corner, pivot at its own corner", {0, 0}, {0, 0}, {0, 0}, {30, 40}, {5, 5}, {10, 10}, {70, 90}},
        {"top-right corner, pivot at its own corner", {1, 1}, {1, 1}, {1, 1}, {30, 40}, {0, 0}, {1020, 1840},
         {1080, 1920}},
        {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {20, 40}, {1060, 1880}},
        {"stretched across the bottom strip", {0, 0}, {1, 0.25f}, {0.5f, 0}, {0, 0}, {0, 0}, {0, 0}, {1080, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiRect& r = Child(c.what);
        r.anchorMin = c.anchorMin;
        r.anchorMax = c.anchorMax;
        r.pivot = c.pivot;
        r.sizeDelta = c.sizeDelta;
        r.anchoredPosition = c.anchoredPosition;
        // Corner 0 is the bottom-left one and corner 2 the diagonally opposite top-right one, so
        // these two settle the whole upright box.
        const auto corners = r.WorldCorners();
        ExpectNear(Vector2(corners[0]), c.screenMin);
        ExpectNear(Vector2(corners[2]), c.screenMax);
        // The pivot is the element's screen point.
        ExpectNear(r.ScreenPoint(), c.screenMin + (c.screenMax - c.screenMin) * c.pivot);
        // The element itself is unscaled, so this is the canvas's scale passed down; anchors and
        // size must not leak into it.
        EXPECT_EQ(r.LossyScale(), Vector3(2, 2, 1));
    }
}

TEST_F(UiRectTest, ScreenPointsMapIntoRotatedScaledElements)
{
    UiRect& holder = Child("Holder");
    holder.anchoredPosition = {100, 0};
    holder.SetLocalEulerAngles({0, 0, 90});
    UiRect& r = Child("Element", &holder.Object());
    r.sizeDelta = {100, 40};
    r.localScale = {0.5f, 0.5f, 1};
    // World: screen centre + 2 * (100, 0) = (740, 960); the element's x runs up the screen, scaled by 2 * 0.5.
    ExpectNear(r.ScreenPoint(), {740, 960});
    struct Case {
        Vector2 screen;
        Vector2 local;
        bool inside;
    };
    // The holder's quarter turn points local x up the screen and local y to the left, at one pixel
    // per unit. So 40 pixels up is x = 40, and 10 pixels left is y = 10. The half size is (50,
    // 20), so x = 51 and y = -21 lie just outside.
    const Case cases[] = {
        {{740, 960}, {0, 0}, true},    {{740, 1000}, {40, 0}, true},   {{730, 960}, {0, 10}, true},
        {{740, 1011}, {51, 0}, false}, {{761, 960}, {0, -21}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("({}, {})", c.screen.x, c.screen.y));
        const auto local = r.ScreenPointToLocalPoint(c.screen);
        ASSERT_TRUE(local.has_value());
        // A point outside the rectangle still has a local point; only ContainsScreenPoint tells
        // the two apart.
        ExpectNear(*local, c.local);
        EXPECT_EQ(r.ContainsScreenPoint(c.screen), c.inside);
    }
}

TEST_F(UiRectTest, ElementSeenEdgeOnHasNoLocalPoint)
{
    UiRect& r = Child("EdgeOn");
    r.SetLocalEulerAngles({0, 90, 0});
    // Turned 90 degrees about y, the element's plane lies along the viewing direction. Its whole
    // width falls on one screen column, so no single local x matches a screen point, and the hit
    // test has to answer no.
    EXPECT_FALSE(r.ScreenPointToLocalPoint({540, 960}).has_value());
    EXPECT_FALSE(r.ContainsScreenPoint({540, 960}));
    // At 60 degrees one local unit along x covers 2 * cos(60) = 1 pixel, so 20 pixels right of the
    // centre is x = 20.
    r.SetLocalEulerAngles({0, 60, 0});
    // Tilted away, the element still answers; its x is foreshortened by cos(60).
    ExpectNear(*r.ScreenPointToLocalPoint({540 + 20, 960}), {20, 0});
}

TEST_F(UiRectTest, RotatingInOwnSpaceMultipliesOnTheRight)
{
    UiRect& r = Child("Turned");
    r.SetLocalEulerAngles({30, 0, 0});
    // A copy taken before the turn, because Rotate changes the rotation in place. The first turn
    // is about another axis, so multiplying in the wrong order would give a different result.
    const Quaternion before = r.localRotation;
    r.Rotate({0, 0, 45}, Space::Self);
    const Quaternion expected = before * QuaternionFromEuler({0, 0, 45});
    // A quaternion and its negative stand for the same rotation, so the dot product may be 1 or
    // -1; the absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(r.localRotation, expected)), 1.0f, 1e-6f);
    r.SetLocalEulerAngles({0, 0, -30});
    // Angles are read back in a positive range: -30 comes out as 330.
    EXPECT_NEAR(r.LocalEulerAngles().z, 330.0f, 1e-3f);
}

TEST_F(UiRectTest, SetPositionLandsThePivotOnAWorldPoint)
{
    UiRect& holder = Child("Holder");
    // The parent is turned and scaled, so SetPosition has to undo both to find the local place of
    // a world point.
    holder.SetLocalEulerAngles({0, 0, 30});
    holder.localScale = {1.5f, 1.5f, 1};
    UiRect& r = Child("Element", &holder.Object());
    // Anchors along the parent's bottom edge lie away from its centre, so the anchored position
    // differs from the offset to the parent's pivot and has to be worked out from the anchors.
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 0};
    r.SetPosition({300, 700, 0});
    ExpectNear(r.ScreenPoint(), {300, 700});
}

} // namespace
} // namespace studio::test
