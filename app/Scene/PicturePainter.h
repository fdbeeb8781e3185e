// Paints the app's own pictures in code: straight-alpha float pixels, y up, shapes given by
// signed distance functions (negative inside) with a one-pixel soft edge. Coordinates are on a
// design grid scaled to the picture (by default one unit a pixel), so a shape keeps its place at
// any picture size. Deterministic, so every run and every target paints the same pixels.
#pragma once

#include "engine/gfx/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace studio {

struct Rgba {
    float r, g, b, a;
};

struct PaintPoint {
    float x, y;
};

class PicturePainter {
public:
    // gridWidth <= 0: the grid is the picture's pixels.
    PicturePainter(int w, int h, float gridWidth = 0)
        : width(w), height(h), s(gridWidth > 0 ? static_cast<float>(w) / gridWidth : 1.0f),
          pixels(static_cast<size_t>(w) * h, Rgba{0, 0, 0, 0})
    {
    }

    // Covers every pixel with a colour chosen at each pixel centre (grid coordinates).
    template <typename F>
    void Fill(F&& colourAt)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[Index(x, y)] = colourAt((x + 0.5f) / s, (y + 0.5f) / s);
    }
    // Paints colour where distance(x, y) < 0 (grid units), inside the grid box (x0, y0)..(x1, y1).
    template <typename D>
    void Shape(float x0, float y0, float x1, float y1, Rgba colour, D&& distance)
    {
        const int ix0 = std::clamp(static_cast<int>(std::floor(x0 * s)) - 1, 0, width);
        const int iy0 = std::clamp(static_cast<int>(std::floor(y0 * s)) - 1, 0, height);
        const int ix1 = std::clamp(static_cast<int>(std::ceil(x1 * s)) + 1, 0, width);
        const int iy1 = std::clamp(static_cast<int>(std::ceil(y1 * s)) + 1, 0, height);
        for (int y = iy0; y < iy1; ++y)
            for (int x = ix0; x < ix1; ++x) {
                const float d = distance((x + 0.5f) / s, (y + 0.5f) / s) * s;
                const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
                if (coverage > 0)
                    Over(pixels[Index(x, y)], colour, coverage);
            }
    }
    // Shape for a convex distance (a disc, a rounded box, a stroke): along a row the covered
    // pixels are one run, so only its two soft ends are measured and the pixels between are
    // painted at full coverage, as Shape would paint them. The controls' pictures are mostly
    // inside: measuring every pixel of them held the start screen up.
    template <typename D>
    void ConvexShape(float x0, float y0, float x1, float y1, Rgba colour, D&& distance)
    {
        const int ix0 = std::clamp(static_cast<int>(std::floor(x0 * s)) - 1, 0, width);
        const int iy0 = std::clamp(static_cast<int>(std::floor(y0 * s)) - 1, 0, height);
        const int ix1 = std::clamp(static_cast<int>(std::ceil(x1 * s)) + 1, 0, width);
        const int iy1 = std::clamp(static_cast<int>(std::ceil(y1 * s)) + 1, 0, height);
        for (int y = iy0; y < iy1; ++y) {
            // Paints one pixel as Shape does; true when it is wholly covered.
            const auto paint = [&](int x) {
                const float d = distance((x + 0.5f) / s, (y + 0.5f) / s) * s;
                const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
                if (coverage > 0)
                    Over(pixels[Index(x, y)], colour, coverage);
                return coverage >= 1.0f;
            };
            int left = ix0;
            while (left < ix1 && !paint(left))
                ++left;
            if (left == ix1)
                continue;
            int right = ix1 - 1;
            while (right > left && !paint(right))
                --right;
            for (int x = left + 1; x < right; ++x)
                Over(pixels[Index(x, y)], colour, 1.0f);
        }
    }
    void Disc(float cx, float cy, float r, Rgba c)
    {
        ConvexShape(cx - r, cy - r, cx + r, cy + r, c, [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; });
    }
    void Ring(float cx, float cy, float r, float thickness, Rgba c)
    {
        const float o = r + thickness * 0.5f;
        Shape(cx - o, cy - o, cx + o, cy + o, c,
            [=](float x, float y) { return std::abs(std::hypot(x - cx, y - cy) - r) - thickness * 0.5f; });
    }
    void Ellipse(float cx, float cy, float rx, float ry, Rgba c)
    {
        ConvexShape(cx - rx, cy - ry, cx + rx, cy + ry, c, [=](float x, float y) { return EllipseDistance(x, y, cx, cy, rx, ry); });
    }
    void Box(float cx, float cy, float hw, float hh, float radius, Rgba c)
    {
        ConvexShape(cx - hw, cy - hh, cx + hw, cy + hh, c, [=](float x, float y) { return RoundBox(x, y, cx, cy, hw, hh, radius); });
    }
    void Poly(std::vector<PaintPoint> v, Rgba c)
    {
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const PaintPoint& p : v) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        Shape(x0, y0, x1, y1, c, [v = std::move(v)](float x, float y) { return Polygon(x, y, v); });
    }
    // A straight stroke between two points, thickness wide, with round ends.
    void Line(PaintPoint a, PaintPoint b, float thickness, Rgba c)
    {
        const float h = thickness * 0.5f;
        ConvexShape(std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h, std::max(a.y, b.y) + h, c,
            [=](float x, float y) {
                const float ex = b.x - a.x, ey = b.y - a.y, wx = x - a.x, wy = y - a.y;
                const float t = std::clamp((wx * ex + wy * ey) / std::max(ex * ex + ey * ey, 1e-6f), 0.0f, 1.0f);
                return std::hypot(wx - ex * t, wy - ey * t) - h;
            });
    }

    static float RoundBox(float x, float y, float cx, float cy, float hw, float hh, float r)
    {
        const float qx = std::abs(x - cx) - (hw - r), qy = std::abs(y - cy) - (hh - r);
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
    }
    // Close to the true distance near the edge, which is all the soft edge needs.
    static float EllipseDistance(float x, float y, float cx, float cy, float rx, float ry)
    {
        return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1.0f) * std::min(rx, ry);
    }
    // Signed distance to a convex or concave polygon (even-odd inside test).
    static float Polygon(float x, float y, const std::vector<PaintPoint>& v)
    {
        float d = 1e30f;
        bool inside = false;
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            const float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
            const float wx = x - v[i].x, wy = y - v[i].y;
            const float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
            d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
            if ((v[i].y > y) != (v[j].y > y) && x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
                inside = !inside;
        }
        return inside ? -d : d;
    }

    // The pixels as a picture (bottom row first), uploaded.
    std::shared_ptr<Picture> ToPicture() const
    {
        auto image = std::make_shared<PixelImage>(width, height, PixelFormat::RGBA32);
        uint8_t* out = image->Data();
        for (size_t i = 0; i < pixels.size(); ++i, out += 4) {
            const Color32 c = ToBytes(pixels[i]);
            out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
        }
        image->Apply();
        return Picture::Whole(image);
    }

    int width, height;

private:
    static Color32 ToBytes(const Rgba& p)
    {
        // Rounds half up, as lround does for these non-negative values, without its call per channel.
        auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        return {byte(p.r), byte(p.g), byte(p.b), byte(p.a)};
    }
    size_t Index(int x, int y) const { return static_cast<size_t>(x) + static_cast<size_t>(y) * width; }
    static void Over(Rgba& dst, Rgba src, float coverage)
    {
        const float a = src.a * coverage;
        const float outA = a + dst.a * (1 - a);
        if (outA <= 0)
            return;
        dst.r = (src.r * a + dst.r * dst.a * (1 - a)) / outA;
        dst.g = (src.g * a + dst.g * dst.a * (1 - a)) / outA;
        dst.b = (src.b * a + dst.b * dst.a * (1 - a)) / outA;
        dst.a = outA;
    }

    float s;
    std::vector<Rgba> pixels;
};

// A small deterministic generator, so painted pictures are the same on every run.
struct Lcg {
    uint32_t state;
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
};

} // namespace studio
