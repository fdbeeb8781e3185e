#include "Scene/AppPictures.h"

#include "Scene/PicturePainter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace studio {

namespace {

Rgba FromBytes(int r, int g, int b, float a = 1) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
Rgba Mix(Rgba x, Rgba y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// The controls' shapes by kind and size: a screen has dozens of buttons of a few sizes, and
// painting each costs more than building the rest of its button. Held weakly, so the pixels go
// with the last picture showing them.
struct ShapeKey {
    char kind;
    int width, height;
    float size;
    bool operator<(const ShapeKey& o) const
    {
        return std::tie(kind, width, height, size) < std::tie(o.kind, o.width, o.height, o.size);
    }
};

template <typename Paint>
std::shared_ptr<Picture> SharedShape(const ShapeKey& key, Paint&& paint)
{
    static std::map<ShapeKey, std::weak_ptr<PixelImage>> painted;
    if (std::shared_ptr<PixelImage> image = painted[key].lock())
        return Picture::Whole(std::move(image));
    if (painted.size() > 256)
        std::erase_if(painted, [](const auto& entry) { return entry.second.expired(); });
    std::shared_ptr<Picture> picture = paint();
    painted[key] = picture->image;
    return picture;
}

} // namespace

std::shared_ptr<Picture> PaintMenuBackdropPicture(int width)
{
    const int height = width * 16 / 9;
    PicturePainter p(width, height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const Rgba top = FromBytes(42, 26, 84), bottom = FromBytes(14, 16, 30);
    p.Fill([&](float, float y) { return Mix(bottom, top, y / h); });
    struct Blob {
        float x, y, r;
        Rgba c;
    };
    const Blob blobs[] = {{0.9f, 0.92f, 0.45f, FromBytes(240, 90, 140, 0.22f)},
        {0.05f, 0.6f, 0.38f, FromBytes(90, 140, 255, 0.18f)}, {0.75f, 0.18f, 0.3f, FromBytes(255, 170, 90, 0.12f)}};
    for (const Blob& b : blobs) {
        const float cx = b.x * w, cy = b.y * h, r = b.r * w;
        p.Shape(cx - 2 * r, cy - 2 * r, cx + 2 * r, cy + 2 * r, b.c, [&](float x, float y) {
            // A soft disc: the distance is stretched so the edge fades over half the radius.
            return (std::hypot(x - cx, y - cy) - r) / (r * 0.5f);
        });
    }
    // Its gradient is opaque and the blobs only tint it: the start screen hides the editor.
    auto picture = p.ToPicture();
    picture->opaque = true;
    return picture;
}

std::shared_ptr<Picture> PaintRoundedRect(int width, int height, float radius)
{
    return SharedShape({'r', width, height, radius}, [&] {
        PicturePainter p(width, height);
        const float hw = width * 0.5f, hh = height * 0.5f;
        p.ConvexShape(0, 0, static_cast<float>(width), static_cast<float>(height), Rgba{1, 1, 1, 1},
            [&](float x, float y) { return PicturePainter::RoundBox(x, y, hw, hh, hw - 0.5f, hh - 0.5f, radius); });
        return p.ToPicture();
    });
}

std::shared_ptr<Picture> PaintDisc(int size, float ringThickness)
{
    return SharedShape({'d', size, size, ringThickness}, [&] {
        PicturePainter p(size, size);
        const float c = size * 0.5f, r = c - 1.0f;
        const Rgba white{1, 1, 1, 1};
        const float box = static_cast<float>(size);
        if (ringThickness > 0)
            p.Shape(0, 0, box, box, white, [&](float x, float y) {
                const float d = Circle(x, y, c, c, r);
                return std::max(d, -d - ringThickness);
            });
        else
            p.ConvexShape(0, 0, box, box, white, [&](float x, float y) { return Circle(x, y, c, c, r); });
        return p.ToPicture();
    });
}

} // namespace studio
