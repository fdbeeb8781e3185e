/*
 * Paints a synthetic picture from one seeded random generator and returns it as tightly packed
 * bytes. The noise lattices, blobs and boxes are drawn up first; one pass over the pixels then
 * layers gradient, noise, blobs and boxes, with grain last. All of them pull from the same
 * generator, so changing the order or number of draws changes the picture a seed gives.
 */
#include "bench/PhotoLike.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace studio::bench {

namespace {

// Smooth noise on a lattice of the given cell size, bilinearly interpolated, in 0..1.
class ValueNoise {
public:
    // The two extra points per axis cover the right and lower neighbours At reads: for width 1080
    // and cell 97, x = 1079 reads columns 11 and 12 of 13.
    ValueNoise(int width, int height, int cell, std::mt19937& rng)
        : cell(cell)
        , cols(width / cell + 2)
        , values(size_t(cols) * (height / cell + 2))
    {
        std::uniform_real_distribution<float> u(0.f, 1.f);
        for (float& v : values)
            v = u(rng);
    }
    float At(int x, int y) const
    {
        const int cx = x / cell, cy = y / cell;
        const float fx = float(x % cell) / cell, fy = float(y % cell) / cell;
        // Smoothstep weights level the slope at lattice points, so cell borders leave no creases.
        const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const float a = values[size_t(cy) * cols + cx], b = values[size_t(cy) * cols + cx + 1];
        const float c = values[size_t(cy + 1) * cols + cx], d = values[size_t(cy + 1) * cols + cx + 1];
        return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
    }

private:
    // cols must stay declared before values, whose size is computed from it.
    int cell, cols;
    std::vector<float> values;
};

struct Blob {
    float x, y, radius;
    float r, g, b;
};

struct Box {
    int x0, y0, x1, y1;
    uint8_t r, g, b;
};

} // namespace

std::vector<uint8_t> PhotoLikePixels(int width, int height, int channels, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.f, 1.f);
    const ValueNoise coarse(width, height, 97, rng), medium(width, height, 23, rng), fine(width, height, 5, rng);
    std::vector<Blob> blobs(12);
    for (Blob& b : blobs)
        b = { u(rng) * width, u(rng) * height, (0.08f + 0.25f * u(rng)) * std::min(width, height), u(rng) * 255,
            u(rng) * 255, u(rng) * 255 };
    std::vector<Box> boxes(8);
    for (Box& b : boxes) {
        const int x0 = int(u(rng) * width), y0 = int(u(rng) * height);
        b = { x0, y0, x0 + int(u(rng) * width / 3), y0 + int(u(rng) * height / 5), uint8_t(rng()), uint8_t(rng()),
            uint8_t(rng()) };
    }
    std::uniform_int_distribution<int> grain(-3, 3);

    std::vector<uint8_t> out(size_t(width) * height * channels);
    uint8_t* p = out.data();
    for (int y = 0; y < height; ++y) {
        const float t = float(y) / height;
        for (int x = 0; x < width; ++x, p += channels) {
            // Sky-to-ground gradient, then texture.
            float r = 70 + 120 * t, g = 110 + 60 * t, b = 200 - 120 * t;
            // The weights sum to 1, so tex stays in 0..1 and shifts red by at most 45 either way.
            const float tex = 0.55f * coarse.At(x, y) + 0.3f * medium.At(x, y) + 0.15f * fine.At(x, y);
            r += (tex - 0.5f) * 90;
            g += (tex - 0.5f) * 80;
            b += (tex - 0.5f) * 70;
            for (const Blob& bl : blobs) {
                const float dx = x - bl.x, dy = y - bl.y;
                const float d2 = (dx * dx + dy * dy) / (bl.radius * bl.radius);
                if (d2 < 1) {
                    // Fades from 1 at the centre to 0 at the rim; half a radius out, d2 is 0.25
                    // and w is 0.5625.
                    const float w = (1 - d2) * (1 - d2);
                    r += (bl.r - r) * w;
                    g += (bl.g - g) * w;
                    b += (bl.b - b) * w;
                }
            }
            for (const Box& bx : boxes)
                if (x >= bx.x0 && x < bx.x1 && y >= bx.y0 && y < bx.y1) {
                    // A box replaces the colour beneath it, so edges stay hard and later boxes
                    // win.
                    r = bx.r + (tex - 0.5f) * 20;
                    g = bx.g + (tex - 0.5f) * 20;
                    b = bx.b + (tex - 0.5f) * 20;
                }
            const int n = grain(rng);
            // Clamping comes before narrowing, as 268 would wrap to 12.
            p[0] = uint8_t(std::clamp(int(r) + n, 0, 255));
            p[1] = uint8_t(std::clamp(int(g) + n, 0, 255));
            p[2] = uint8_t(std::clamp(int(b) + n, 0, 255));
            if (channels == 4)
                p[3] = 255;
        }
    }
    return out;
}

} // namespace studio::bench
