// Something an element can draw: a PixelImage (CPU pixels uploaded on apply) or a render target
// (GPU only). The GPU side is created lazily once a graphics device exists, so CPU-only code
// (tests of layout and pixel maths) runs without one.
//
// GPU copies of pictures hold premultiplied alpha (the CPU pixels stay straight): filtering and
// blending then give what a browser shows, with no dark fringe where a texel meets a transparent one.
#pragma once

#include "engine/core/Ref.h"

#include <algorithm>
#include <cstdint>

namespace studio {

enum class PixelFormat { RGBA32, RGB24 };

inline int BytesPerPixel(PixelFormat f) { return f == PixelFormat::RGBA32 ? 4 : 3; }

// An integer rectangle of pixels: origin at its bottom-left, y up.
struct RectInt {
    int x = 0, y = 0, width = 0, height = 0;
    friend constexpr bool operator==(const RectInt&, const RectInt&) = default;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    // The overlap of two rectangles; empty (zero size) when they do not meet.
    static RectInt Intersect(const RectInt& a, const RectInt& b)
    {
        const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
        const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
        if (x1 <= x0 || y1 <= y0)
            return {x0, y0, 0, 0};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // The smallest rectangle holding both (either may be empty).
    static RectInt Union(const RectInt& a, const RectInt& b)
    {
        if (a.IsEmpty())
            return b;
        if (b.IsEmpty())
            return a;
        const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

class Texture : public Handled {
public:
    ~Texture() override = default;
    int Width() const { return width; }
    int Height() const { return height; }
    PixelFormat Format() const { return format; }
    // GPU texture name, 0 while there is none.
    virtual uint32_t GpuTexture() const = 0;

protected:
    Texture(int w, int h, PixelFormat f) : width(w), height(h), format(f) {}
    int width;
    int height;
    PixelFormat format;
};

} // namespace studio
