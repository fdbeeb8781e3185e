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

using P = PaintPoint;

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

void PolygonShape(PicturePainter& painter, std::vector<P> v, float scale, Rgba colour)
{
    for (P& p : v)
        p = {p.x * scale, p.y * scale};
    painter.Poly(std::move(v), colour);
}

} // namespace

std::shared_ptr<Picture> PaintBackgroundPicture(int width)
{
    const int height = width * 4 / 3;
    PicturePainter p(width, height);
    const Rgba top = FromBytes(24, 34, 78), bottom = FromBytes(82, 36, 96);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Gradient with a soft warm spotlight behind where the head goes.
    const float sx = w * 0.5f, sy = h * 0.62f, sr = w * 0.62f;
    const Rgba spot = FromBytes(255, 196, 150);
    p.Fill([&](float x, float y) {
        Rgba c = Mix(bottom, top, y / h);
        const float d = std::hypot(x - sx, (y - sy) * 0.9f) / sr;
        const float glow = std::clamp(1 - d, 0.0f, 1.0f);
        c = Mix(c, spot, glow * glow * 0.55f);
        return c;
    });
    // Bokeh: light discs of a few sizes, brighter towards the top.
    Lcg random{20240611u};
    for (int i = 0; i < 26; ++i) {
        const float cx = random.Next() * w, cy = h * (0.35f + random.Next() * 0.65f);
        const float r = w * (0.02f + random.Next() * 0.06f);
        const Rgba tint = Mix(FromBytes(140, 200, 255, 0.16f), FromBytes(255, 210, 240, 0.2f), random.Next());
        p.Shape(cx - r, cy - r, cx + r, cy + r, tint, [&](float x, float y) { return Circle(x, y, cx, cy, r); });
    }
    // A floor: a darker band at the bottom with a soft horizon line.
    const float floorTop = h * 0.16f;
    p.Shape(0, 0, w, floorTop, FromBytes(20, 14, 36, 0.55f), [&](float, float y) { return y - floorTop; });
    p.Shape(0, floorTop - 2, w, floorTop + 2, FromBytes(255, 200, 220, 0.25f),
        [&](float, float y) { return std::abs(y - floorTop) - 1.0f; });
    return p.ToPicture();
}

std::shared_ptr<Picture> PaintCostumeFramePicture(int width)
{
    const int height = width * 4 / 3;
    PicturePainter p(width, height);
    // Drawn on a 600 x 800 grid, scaled to the picture.
    const float s = static_cast<float>(width) / 600.0f;
    const Rgba jacket = FromBytes(28, 34, 52), lapel = FromBytes(20, 24, 38), shirt = FromBytes(242, 243, 247);
    const Rgba shade = FromBytes(205, 208, 218), tie = FromBytes(170, 28, 48), tieDark = FromBytes(120, 16, 34);

    // Jacket: shoulders rounded into the arms, down to the bottom edge.
    p.Shape(0, 0, 600 * s, 430 * s, jacket, [&](float x, float y) {
        const float body = PicturePainter::RoundBox(x, y, 300 * s, 120 * s, 275 * s, 300 * s, 120 * s);
        return std::max(body, -y - 1.0f);
    });
    // Shirt in the V of the collar.
    PolygonShape(p, {{214, 420}, {386, 420}, {300, 170}}, s, shirt);
    // Collar points, shaded.
    PolygonShape(p, {{214, 420}, {262, 420}, {300, 346}, {250, 330}}, s, shade);
    PolygonShape(p, {{386, 420}, {338, 420}, {300, 346}, {350, 330}}, s, shade);
    // Tie: knot and blade.
    PolygonShape(p, {{284, 352}, {316, 352}, {322, 322}, {278, 322}}, s, tieDark);
    PolygonShape(p, {{280, 322}, {320, 322}, {336, 196}, {300, 160}, {264, 196}}, s, tie);
    PolygonShape(p, {{300, 322}, {320, 322}, {336, 196}, {300, 160}}, s, tieDark);
    // Lapels folding over the shirt.
    PolygonShape(p, {{200, 425}, {228, 425}, {300, 160}, {272, 150}, {230, 260}, {176, 300}}, s, lapel);
    PolygonShape(p, {{400, 425}, {372, 425}, {300, 160}, {328, 150}, {370, 260}, {424, 300}}, s, lapel);
    // Pocket square and buttons.
    PolygonShape(p, {{400, 236}, {458, 236}, {446, 262}, {428, 248}, {414, 264}}, s, shirt);
    PolygonShape(p, {{396, 232}, {462, 232}, {462, 226}, {396, 226}}, s, lapel);
    for (float by : {118.0f, 64.0f}) {
        const float cx = 300 * s, cy = by * s, r = 9 * s;
        p.Shape(cx - r, cy - r, cx + r, cy + r, FromBytes(70, 78, 102),
            [&](float x, float y) { return Circle(x, y, cx, cy, r); });
    }
    // Seams where the sleeves meet the body.
    for (float sx : {120.0f, 480.0f}) {
        const float cx = sx * s;
        p.Shape(cx - 3 * s, 0, cx + 3 * s, 330 * s, lapel, [&](float x, float y) {
            return std::max(std::abs(x - cx) - 1.5f * s, y - 330 * s + 60 * s * std::abs(x - cx) / (3 * s));
        });
    }
    return p.ToPicture();
}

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
    return p.ToPicture();
}

std::shared_ptr<Picture> PaintRoundedRect(int width, int height, float radius)
{
    return SharedShape({'r', width, height, radius}, [&] {
        PicturePainter p(width, height);
        const float hw = width * 0.5f, hh = height * 0.5f;
        p.Shape(0, 0, static_cast<float>(width), static_cast<float>(height), Rgba{1, 1, 1, 1},
            [&](float x, float y) { return PicturePainter::RoundBox(x, y, hw, hh, hw - 0.5f, hh - 0.5f, radius); });
        return p.ToPicture();
    });
}

std::shared_ptr<Picture> PaintDisc(int size, float ringThickness)
{
    return SharedShape({'d', size, size, ringThickness}, [&] {
        PicturePainter p(size, size);
        const float c = size * 0.5f, r = c - 1.0f;
        p.Shape(0, 0, static_cast<float>(size), static_cast<float>(size), Rgba{1, 1, 1, 1}, [&](float x, float y) {
            const float d = Circle(x, y, c, c, r);
            return ringThickness > 0 ? std::max(d, -d - ringThickness) : d;
        });
        return p.ToPicture();
    });
}

} // namespace studio
