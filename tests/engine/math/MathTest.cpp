// Euler angles, angle differences and colour conversions.
#include "engine/math/Math.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace studio {
namespace {

std::string Show(Vector3 v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }

// The same rotation, built one axis at a time in the documented order: z, then x, then y.
Vector3 RotateZThenXThenY(Vector3 degrees, Vector3 v)
{
    // The vector gets w = 0, which makes it a direction, so the 4x4 matrix can only turn it.
    auto turn = [](float deg, Vector3 axis, Vector3 p) {
        return Vector3(glm::rotate(Matrix4(1.0f), deg * kDeg2Rad, axis) * Vector4(p, 0));
    };
    // The order of these three turns is the rule under test. Written as matrices it is Y * X * Z *
    // v, with z nearest the vector.
    v = turn(degrees.z, {0, 0, 1}, v);
    v = turn(degrees.x, {1, 0, 0}, v);
    return turn(degrees.y, {0, 1, 0}, v);
}

// Largest distance between where two rotations send the three unit axes.
float RotationDistance(Quaternion a, Quaternion b)
{
    // Rotations are compared by their effect on vectors, because q and -q are different numbers
    // for the same rotation.
    float worst = 0;
    for (Vector3 axis : {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)})
        worst = std::max(worst, glm::length(a * axis - b * axis));
    return worst;
}

// The expected values come from separate axis matrices, so a mistake in QuaternionFromEuler cannot
// hide in both sides. For example, (90, 0, 0) sends +y to +z.
TEST(MathTest, EulerAnglesApplyZThenXThenY)
{
    const Vector3 angles[] = {{90, 0, 0}, {0, 90, 0}, {0, 0, 90}, {30, 45, 60}, {-20, 170, 95}, {89, 10, -40}};
    for (Vector3 e : angles) {
        SCOPED_TRACE(Show(e));
        const Quaternion q = QuaternionFromEuler(e);
        // The vector (1, 2, 3) has a different size on each axis, so swapped axes show up in the
        // result.
        for (Vector3 v : {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 2, 3)}) {
            const Vector3 expected = RotateZThenXThenY(e, v);
            const Vector3 got = q * v;
            EXPECT_LT(glm::length(got - expected), 1e-5f) << Show(got) << " vs " << Show(expected);
        }
    }
}

TEST(MathTest, EulerAnglesReadBackInZeroTo360)
{
    struct Case {
        Vector3 in, out;
    };
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{0, 370, 0}, {0, 10, 0}},
        {{0, 0, -90}, {0, 0, 270}},
        {{0, 0, 180}, {0, 0, 180}},
        {{0, -0.001f, 0}, {0, 359.999f, 0}},
        // Beyond +-90 degrees of x the same rotation reads back with x folded and y, z turned half round.
        {{100, 0, 0}, {80, 180, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.in));
        const Vector3 got = EulerFromQuaternion(QuaternionFromEuler(c.in));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(got[i], 0.0f);
            EXPECT_LT(got[i], 360.0f);
            // The comparison does not wrap: a zero that reads back as 359.9999 is within the range
            // checked above but fails here.
            EXPECT_NEAR(got[i], c.out[i], 2e-3f) << Show(got);
        }
    }
}

// The rotations are compared, not the angles. An x of 135 reads back folded to 45, and at x = +-90
// the y and z turns share an axis, so many triples give the same rotation.
TEST(MathTest, EulerRoundTripGivesTheSameRotation)
{
    // A grid over every axis, with the gimbal-lock edges at x = +-90 and just off them.
    const float xs[] = {-90, -89.99f, -89.5f, -60, -1, 0, 0.5f, 45, 89.5f, 89.99f, 90, 135, 270};
    const float ys[] = {-170, -45, 0, 30, 179.5f, 300};
    const float zs[] = {-120, 0, 20, 90, 200};
    for (float x : xs)
        for (float y : ys)
            for (float z : zs) {
                const Vector3 e(x, y, z);
                SCOPED_TRACE(Show(e));
                const Quaternion q = QuaternionFromEuler(e);
                const Vector3 back = EulerFromQuaternion(q);
                EXPECT_LT(RotationDistance(QuaternionFromEuler(back), q), 2e-4f) << Show(back);
            }
}

// Results lie above -180 and up to 180. An exact half turn is +180 from either side, so both 0 ->
// 180 and 0 -> -180 give 180. Whole turns drop out: 350 -> 10 is -340 + 360 = 20, and 0 -> 540 is
// 540 - 360 = 180.
TEST(MathTest, DeltaAngleIsTheShortestSignedTurn)
{
    struct Case {
        float from, to, delta;
    };
    const Case cases[] = {{0, 90, 90},     {90, 0, -90},      {350, 10, 20},   {10, 350, -20}, {0, 180, 180},
                          {0, -180, 180},  {720, 45, 45},     {-45, 45, 90},   {0, 540, 180},  {30, 30, 0},
                          {179, -179, 2},  {-179, 179, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} -> {}", c.from, c.to));
        EXPECT_NEAR(DeltaAngle(c.from, c.to), c.delta, 1e-4f);
    }
}

// Hue is a fraction of the full circle, so green is 1/3. Greys have no hue, and the table fixes
// theirs at 0.
TEST(MathTest, ColorHsvRoundTrip)
{
    struct Case {
        Color rgb;
        float h, s, v;
    };
    // For (0.2, 0.4, 0.6) the largest part is 0.6 and the spread 0.4, so s = 0.4 / 0.6 = 2/3. Blue
    // is largest, so h = (4 + (0.2 - 0.4) / 0.4) / 6 = 3.5 / 6 = 7/12.
    const Case cases[] = {
        {{1, 0, 0}, 0, 1, 1},           {{0, 1, 0}, 1 / 3.0f, 1, 1},     {{0, 0, 1}, 2 / 3.0f, 1, 1},
        {{1, 1, 0}, 1 / 6.0f, 1, 1},    {{1, 0, 1}, 5 / 6.0f, 1, 1},     {{0, 1, 1}, 0.5f, 1, 1},
        {{0.5f, 0.5f, 0.5f}, 0, 0, 0.5f}, {{1, 1, 1}, 0, 0, 1},          {{0, 0, 0}, 0, 0, 0},
        {{0.2f, 0.4f, 0.6f}, 7 / 12.0f, 2 / 3.0f, 0.6f},                 {{0.9f, 0.1f, 0.3f}, 0.9583333f, 0.8888889f, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("({}, {}, {})", c.rgb.r, c.rgb.g, c.rgb.b));
        float h, s, v;
        c.rgb.ToHsv(h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
        // ToHsv gives back no alpha, so the caller has to hand it to FromHsv, which must pass it
        // through unchanged.
        const Color back = Color::FromHsv(h, s, v, 0.25f);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-5f);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-5f);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-5f);
        EXPECT_EQ(back.a, 0.25f);
    }
    // Hue wraps: 1 is red again, just under 1 is nearly red.
    EXPECT_EQ(Color::FromHsv(1, 1, 1), Color(1, 0, 0));
    // 0.9999 * 6 = 5.9994 lies in the last sixth, where blue falls to 0: 1 - 0.9994 = 0.0006,
    // within the tolerance below.
    const Color almost = Color::FromHsv(0.9999f, 1, 1);
    EXPECT_NEAR(almost.r, 1, 1e-5f);
    EXPECT_NEAR(almost.b, 0, 1e-3f);
}

} // namespace
} // namespace studio
