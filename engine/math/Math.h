// Vector, colour, rotation and rectangle types on GLM, in the engine's vocabulary.
//
// Conventions: single-precision floats; screen and UI y points up; Euler angles are degrees,
// applied z first, then x, then y (so q = qy * qx * qz), and read back in [0, 360).
#pragma once

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace studio {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Matrix4 = glm::mat4;
using Quaternion = glm::quat;

// 180 / pi in single precision, the factor the components use for degrees.
inline constexpr float kRad2Deg = 57.29578f;
inline constexpr float kDeg2Rad = 0.017453292f;

// A colour with four channels in 0..1, not premultiplied.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    // Linear interpolation per channel, t clamped to [0, 1].
    static Color Lerp(const Color& from, const Color& to, float t)
    {
        t = std::clamp(t, 0.0f, 1.0f);
        return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                from.a + (to.a - from.a) * t};
    }
    // From hue, saturation and value, each 0..1.
    static Color FromHsv(float h, float s, float v, float alpha = 1.0f);
    // Into hue, saturation and value, each 0..1.
    void ToHsv(float& h, float& s, float& v) const;

    Vector4 ToVector() const { return {r, g, b, a}; }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

inline Color Color::FromHsv(float h, float s, float v, float alpha)
{
    h = h - std::floor(h);
    const float sector = h * 6.0f;
    const int i = static_cast<int>(sector) % 6;
    const float f = sector - std::floor(sector);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
    case 0: return {v, t, p, alpha};
    case 1: return {q, v, p, alpha};
    case 2: return {p, v, t, alpha};
    case 3: return {p, q, v, alpha};
    case 4: return {t, p, v, alpha};
    default: return {v, p, q, alpha};
    }
}

inline void Color::ToHsv(float& h, float& s, float& v) const
{
    const float maxC = std::max({r, g, b}), minC = std::min({r, g, b});
    const float delta = maxC - minC;
    v = maxC;
    s = maxC > 0 ? delta / maxC : 0;
    if (delta <= 0) {
        h = 0;
        return;
    }
    if (maxC == r)
        h = (g - b) / delta / 6.0f;
    else if (maxC == g)
        h = ((b - r) / delta + 2.0f) / 6.0f;
    else
        h = ((r - g) / delta + 4.0f) / 6.0f;
    if (h < 0)
        h += 1.0f;
}

// An axis-aligned rectangle: origin (x, y) at its minimum corner, and its size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float left, float bottom, float w, float h) : x(left), y(bottom), width(w), height(h) {}
    static Rect FromMinMax(Vector2 min, Vector2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

    Vector2 Min() const { return {x, y}; }
    Vector2 Max() const { return {x + width, y + height}; }
    Vector2 Size() const { return {width, height}; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Min edges inclusive, max edges exclusive, as for a pixel grid.
    bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    bool Overlaps(const Rect& o) const
    {
        return o.x < x + width && o.x + o.width > x && o.y < y + height && o.y + o.height > y;
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Rotation from Euler angles in degrees: z first, then x, then y.
inline Quaternion QuaternionFromEuler(Vector3 degrees)
{
    const Quaternion qx = glm::angleAxis(degrees.x * kDeg2Rad, Vector3(1, 0, 0));
    const Quaternion qy = glm::angleAxis(degrees.y * kDeg2Rad, Vector3(0, 1, 0));
    const Quaternion qz = glm::angleAxis(degrees.z * kDeg2Rad, Vector3(0, 0, 1));
    return qy * qx * qz;
}

// Wraps an angle in degrees into [0, 360).
inline float WrapDegrees(float degrees)
{
    float d = std::fmod(degrees, 360.0f);
    if (d < 0)
        d += 360.0f;
    if (d >= 360.0f)
        d -= 360.0f;
    return d;
}

// Euler angles in degrees of a rotation (the inverse of QuaternionFromEuler), each in [0, 360).
// x comes back in [0, 90] or [270, 360): a turn beyond +-90 about x reads as its twin with y and
// z turned half round.
inline Vector3 EulerFromQuaternion(Quaternion q)
{
    const Matrix4 m = glm::mat4_cast(glm::normalize(q));
    // For R = Ry * Rx * Rz (m[column][row]): m[2][1] = -sin(x), and (m[0][1], m[1][1]) =
    // cos(x) * (sin(z), cos(z)). Taking cos(x) from that pair rather than asin(sin(x)) keeps x
    // precise near +-90 degrees, where asin loses half its digits.
    const float cosX = std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]);
    const float sinX = -m[2][1];
    const float x = std::atan2(sinX, cosX);
    // Near gimbal lock (x close to +-90) z rests on tiny elements and is only loosely fixed; y is
    // then solved from the large elements given that z, so the pair still gives the rotation.
    const float z = cosX > 1e-6f ? std::atan2(m[0][1], m[1][1]) : 0.0f;
    float y;
    if (cosX > 0.1f) {
        y = std::atan2(m[2][0], m[2][2]);
    } else {
        // m[0][0] = a cos(y) + b sin(y) and m[0][2] = b cos(y) - a sin(y), with a = cos(z), b = sin(x) sin(z).
        const float a = std::cos(z), b = sinX * std::sin(z);
        y = std::atan2(b * m[0][0] - a * m[0][2], a * m[0][0] + b * m[0][2]);
    }
    return {WrapDegrees(x * kRad2Deg), WrapDegrees(y * kRad2Deg), WrapDegrees(z * kRad2Deg)};
}

// The signed angle in degrees of the shortest turn from one direction to another, in (-180, 180].
inline float DeltaAngle(float from, float to)
{
    float d = WrapDegrees(to - from);
    return d > 180.0f ? d - 360.0f : d;
}

} // namespace studio
