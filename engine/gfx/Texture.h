// Something an element can draw: a PixelImage (CPU pixels uploaded on apply) or a render target
// (GPU only). The GPU side is created lazily once a graphics device exists, so CPU-only code
// (tests of layout and pixel maths) runs without one.
#pragma once

#include "engine/core/Ref.h"

#include <cstdint>

namespace studio {

enum class PixelFormat { RGBA32, RGB24 };

inline int BytesPerPixel(PixelFormat f) { return f == PixelFormat::RGBA32 ? 4 : 3; }

// An integer rectangle of pixels: origin at its bottom-left, y up.
struct RectInt {
    int x = 0, y = 0, width = 0, height = 0;
    friend constexpr bool operator==(const RectInt&, const RectInt&) = default;
};

class Texture : public Handled {
public:
    ~Texture() override = default;
    int Width() const { return width; }
    int Height() const { return height; }
    PixelFormat Format() const { return format; }

protected:
    Texture(int w, int h, PixelFormat f) : width(w), height(h), format(f) {}
    int width;
    int height;
    PixelFormat format;
};

} // namespace studio
