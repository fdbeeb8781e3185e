/*
 * Paints the bundled frames, backgrounds and stickers in code and hands them out as pictures,
 * putting the slow painting off. Recipes hold a picture's size and paint function and live in
 * function-local statics. A new image is filled at once when its recipe already has cached pixels;
 * otherwise it joins a queue. PaintPendingCataloguePictures later empties that queue, painting a
 * recipe at most once per process and filling the images still alive, and CataloguePainting calls
 * it one frame after its start. In the drawings y grows upward and later shapes cover earlier
 * ones.
 */
#include "Scene/BundledCatalogue.h"

#include "Scene/AppPictures.h"
#include "Scene/PicturePainter.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace studio {

namespace {

// Colour channels come in as 0 to 255 and are scaled to 0 to 1, but alpha is already 0 to 1:
// Rgb(255, 255, 255, 0.35f) is white at 35 percent.
Rgba Rgb(int r, int g, int b, float a = 1) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
Rgba Mix(Rgba x, Rgba y, float t)
{
    // Clamping holds the end colours outside the range, so a gradient that runs past its end
    // cannot produce channels below or above the two colours.
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Pixels of one painted picture, straight alpha, bottom row first.
struct Painted {
    int width = 0, height = 0;
    std::vector<Color32> pixels;
};

using P = PaintPoint;

// Takes the painter's size in pixels, not grid units; PaintPendingCataloguePictures compares this
// size with the image that waits for it.
Painted Result(const PicturePainter& c) { return {c.width, c.height, c.Pixels()}; }

// Copies the pixels out of a finished picture, so that painters returning a Picture can serve as
// recipes too. Both the picture and its image must be set, as neither is checked.
Painted FromPicture(const std::shared_ptr<Picture>& picture)
{
    return {picture->image->Width(), picture->image->Height(), picture->image->GetPixels()};
}

// ---- Costume frames: a 600 x 800 grid; the body stays below y = 430, the face goes above it.

constexpr int kFrameWidth = 600;
constexpr int kFrameHeight = 800;

// The shoulders are the rounded top of a box centred at y = 120 and 300 tall each way, so it
// reaches y = 420 and its lower corners lie far below the canvas. With the default half width it
// spans x = 25 to 575.
void Body(PicturePainter& c, Rgba colour, float halfWidth = 275)
{
    c.Shape(0, 0, 600, 430, colour, [=](float x, float y) {
        // Distances are negative inside a shape, so max keeps only what lies inside both. The
        // second term cuts the box off just below y = 0.
        return std::max(PicturePainter::RoundBox(x, y, 300, 120, halfWidth, 300, 120), -y - 1.0f);
    });
}

enum class Neckwear { Tie, BowTie };

// The looks are filled in by position and the first seven fields share one type, so reordering
// them would swap colours without a compile error.
struct SuitLook {
    Rgba jacket, lapel, shirt, shirtShade, neckwear, neckwearShade, buttons;
    Neckwear kind;
};

// Works from back to front: jacket, shirt, neckwear, then the lapels, which must come after the
// shirt to cover its slanted edges. PaintGeneral uses the result as its lower layer.
Painted PaintSuit(const SuitLook& look)
{
    PicturePainter c(kFrameWidth, kFrameHeight, 600);
    Body(c, look.jacket);
    c.Poly({{214, 420}, {386, 420}, {300, 170}}, look.shirt);
    c.Poly({{214, 420}, {262, 420}, {300, 346}, {250, 330}}, look.shirtShade);
    c.Poly({{386, 420}, {338, 420}, {300, 346}, {350, 330}}, look.shirtShade);
    if (look.kind == Neckwear::Tie) {
        c.Poly({{284, 352}, {316, 352}, {322, 322}, {278, 322}}, look.neckwearShade);
        c.Poly({{280, 322}, {320, 322}, {336, 196}, {300, 160}, {264, 196}}, look.neckwear);
        // Only the right half of the blade, from x = 300, gets the shade, which makes a fold down
        // the middle of the tie.
        c.Poly({{300, 322}, {320, 322}, {336, 196}, {300, 160}}, look.neckwearShade);
    } else {
        c.Poly({{300, 340}, {238, 368}, {238, 312}}, look.neckwear);
        c.Poly({{300, 340}, {362, 368}, {362, 312}}, look.neckwear);
        c.Box(300, 340, 16, 14, 5, look.neckwearShade);
        for (float y : {270.0f, 220.0f})
            c.Disc(300, y, 7, look.shirtShade);
    }
    // The two lapels mirror each other about x = 300, so a point at x on one side sits at 600 - x
    // on the other: 176 becomes 424. Move points in pairs.
    c.Poly({{200, 425}, {228, 425}, {300, 160}, {272, 150}, {230, 260}, {176, 300}}, look.lapel);
    c.Poly({{400, 425}, {372, 425}, {300, 160}, {328, 150}, {370, 260}, {424, 300}}, look.lapel);
    c.Poly({{400, 236}, {458, 236}, {446, 262}, {428, 248}, {414, 264}}, look.shirt);
    for (float y : {118.0f, 64.0f})
        c.Disc(300, y, 9, look.buttons);
    for (float x : {120.0f, 480.0f})
        c.Line({x, 0}, {x, 300}, 4, look.lapel);
    return Result(c);
}

Painted PaintAstronaut()
{
    PicturePainter c(kFrameWidth, kFrameHeight, 600);
    const Rgba suit = Rgb(236, 238, 242), shade = Rgb(196, 201, 210), dark = Rgb(70, 76, 88);
    Body(c, suit, 285);
    // Folds of the bulky suit.
    for (float x : {150.0f, 450.0f})
        c.Line({x, 20}, {x, 280}, 10, shade);
    c.Box(300, 30, 250, 14, 7, shade);
    // The helmet's neck ring around the face.
    c.Ellipse(300, 425, 150, 52, Rgb(150, 156, 168));
    // The darker, smaller ellipse covers the middle of the grey one, and what stays visible of the
    // grey forms the ring.
    c.Ellipse(300, 430, 118, 30, dark);
    c.Shape(150, 373, 450, 477, Rgb(255, 255, 255, 0.35f), [](float x, float y) {
        return std::abs(PicturePainter::EllipseDistance(x, y, 300, 425, 150, 52)) - 3;
    });
    // Chest control panel.
    c.Box(300, 250, 92, 56, 14, Rgb(92, 104, 128));
    // This box is 8 units smaller on each side than the one below it, which leaves a lighter
    // border around the panel.
    c.Box(300, 250, 84, 48, 10, Rgb(58, 66, 84));
    const Rgba lamps[] = {Rgb(240, 70, 70), Rgb(80, 210, 120), Rgb(250, 200, 60)};
    for (int i = 0; i < 3; ++i)
        c.Disc(250 + 50.0f * i, 262, 12, lamps[i]);
    c.Box(300, 222, 60, 6, 3, Rgb(120, 200, 255));
    // Shoulder patches.
    c.Disc(110, 320, 34, Rgb(40, 70, 160));
    c.Poly({{110, 344}, {117, 327}, {134, 327}, {121, 315}, {126, 298}, {110, 308}, {94, 298}, {99, 315}, {86, 327},
               {103, 327}},
        Rgb(255, 255, 255));
    c.Box(490, 320, 36, 24, 4, Rgb(220, 50, 60));
    c.Box(490, 320, 36, 8, 0, Rgb(255, 255, 255));
    return Result(c);
}

Painted PaintSuperhero()
{
    PicturePainter c(kFrameWidth, kFrameHeight, 600);
    // The cape shows at both sides, behind the body.
    c.Poly({{0, 0}, {600, 0}, {560, 400}, {40, 400}}, Rgb(170, 20, 36));
    c.Poly({{0, 0}, {70, 0}, {90, 390}, {40, 400}}, Rgb(130, 12, 28));
    c.Poly({{600, 0}, {530, 0}, {510, 390}, {560, 400}}, Rgb(130, 12, 28));
    const Rgba suit = Rgb(36, 78, 200);
    c.Shape(40, 0, 560, 425, suit, [](float x, float y) {
        // Narrower than Body's default: a half width of 235 spans x = 65 to 535, so the cape
        // painted earlier stays visible left and right.
        return std::max(PicturePainter::RoundBox(x, y, 300, 120, 235, 300, 110), -y - 1.0f);
    });
    // Round collar and a muscle line.
    c.Shape(180, 380, 420, 440, Rgb(26, 58, 160), [](float x, float y) {
        return std::abs(PicturePainter::EllipseDistance(x, y, 300, 430, 110, 34)) - 5;
    });
    c.Line({300, 70}, {300, 170}, 5, Rgb(26, 58, 160));
    // Emblem: a gold shield with a red star.
    c.Poly({{300, 160}, {392, 250}, {360, 320}, {240, 320}, {208, 250}}, Rgb(250, 200, 40));
    c.Poly({{300, 302}, {311, 272}, {344, 272}, {318, 254}, {328, 222}, {300, 241}, {272, 222}, {282, 254}, {256, 272},
               {289, 272}},
        Rgb(200, 24, 40));
    // Belt.
    c.Box(300, 40, 250, 20, 6, Rgb(250, 200, 40));
    c.Box(300, 40, 26, 20, 5, Rgb(200, 150, 20));
    return Result(c);
}

Painted PaintKing()
{
    PicturePainter c(kFrameWidth, kFrameHeight, 600);
    const Rgba robe = Rgb(150, 18, 44), robeDark = Rgb(110, 10, 32), gold = Rgb(240, 190, 60);
    Body(c, robe);
    c.Line({300, 0}, {300, 330}, 6, robeDark);
    // The ermine collar across the shoulders, white with black tufts.
    const Rgba fur = Rgb(248, 246, 240);
    c.Shape(60, 300, 540, 440, fur, [](float x, float y) {
        // A band 72 units wide along an ellipse, 36 to either side of its edge. The next line cuts
        // off the part above y = 440, leaving the face area free.
        const float ring = std::abs(PicturePainter::EllipseDistance(x, y, 300, 430, 180, 80)) - 36;
        return std::max(ring, y - 440.0f);
    });
    // The constant seed gives the same tufts on each run, so the picture does not change between
    // starts.
    Lcg random{77u};
    for (int i = 0; i < 14; ++i) {
        // The angle runs from 3.3 to 6.1 radians, inside the range from pi to two pi where the
        // sine is negative, so the tufts follow the lower, visible part of the collar.
        const float a = 3.3f + 2.8f * static_cast<float>(i) / 13.0f;
        const float cx = 300 + 180 * std::cos(a), cy = 430 + 80 * std::sin(a) + (random.Next() - 0.5f) * 20;
        if (cy < 432)
            c.Poly({{cx, cy + 8}, {cx + 5, cy - 6}, {cx - 5, cy - 6}}, Rgb(20, 20, 24));
    }
    // A gold chain with a pendant.
    for (int i = 0; i <= 16; ++i) {
        const float t = static_cast<float>(i) / 16.0f;
        // The chain sags in the middle: at t = 0 and t = 1 the power is 1 and y = 350, while at t
        // = 0.5 it is 0 and the bead lies at (300, 260), just touching the pendant whose top is at
        // 258.
        const float x = 190 + 220 * t, y = 260 + 90 * std::pow(std::abs(2 * t - 1), 1.6f);
        c.Disc(x, y, 9, gold);
    }
    c.Disc(300, 226, 32, gold);
    c.Disc(300, 226, 16, Rgb(200, 30, 60));
    c.Disc(294, 232, 5, Rgb(255, 200, 210));
    return Result(c);
}

// Reuses the whole suit with other colours and draws the badges on a second canvas, because
// PaintSuit returns finished pixels and not a painter to continue with. Both canvases must have
// the same size, since the blend below pairs pixels by index.
Painted PaintGeneral()
{
    SuitLook look{Rgb(84, 96, 58), Rgb(66, 76, 44), Rgb(214, 204, 170), Rgb(180, 170, 138), Rgb(58, 66, 40),
        Rgb(44, 50, 30), Rgb(228, 184, 70), Neckwear::Tie};
    Painted base = PaintSuit(look);
    PicturePainter c(kFrameWidth, kFrameHeight, 600);
    // Epaulettes, medals and gold buttons over the olive suit.
    const Rgba gold = Rgb(236, 188, 64), goldDark = Rgb(190, 140, 40);
    for (float x : {92.0f, 508.0f}) {
        c.Box(x, 398, 62, 18, 9, gold);
        // Five strands of fringe at offsets -44, -22, 0, 22 and 44, which stay within the
        // epaulette's half width of 62.
        for (int i = -2; i <= 2; ++i)
            c.Line({x + i * 22.0f, 382}, {x + i * 22.0f, 362}, 5, goldDark);
    }
    const Rgba ribbons[][2] = {{Rgb(200, 40, 50), Rgb(250, 250, 250)}, {Rgb(40, 90, 180), Rgb(250, 210, 60)},
        {Rgb(40, 140, 70), Rgb(230, 60, 60)}};
    for (int i = 0; i < 3; ++i) {
        const float x = 160 + 34.0f * i;
        c.Box(x, 300, 14, 22, 2, ribbons[i][0]);
        c.Box(x, 300, 5, 22, 0, ribbons[i][1]);
        c.Disc(x, 262, 14, gold);
        c.Disc(x, 262, 7, goldDark);
    }
    // At radius 10 these cover the suit's own buttons of radius 9 at y = 118 and 64, and add a
    // third at 170.
    for (float y : {118.0f, 64.0f, 170.0f})
        c.Disc(300, y, 10, gold);
    Painted top = Result(c);
    // Paint the badges over the suit: straight-alpha "over" of the two layers.
    for (size_t i = 0; i < base.pixels.size(); ++i) {
        const Color32 s = top.pixels[i];
        // Skipping clear badge pixels leaves the suit as it is and also keeps outA above zero,
        // which the division in mix relies on.
        if (s.a == 0)
            continue;
        Color32& d = base.pixels[i];
        // Colours are weighted by alpha and divided by the combined alpha, as straight alpha
        // needs. With s.a = 128 over an opaque pixel, a is about 0.502 and outA is 1, so channel
        // values 200 over 100 give 150. Over a clear pixel da is 0 and the badge colour comes
        // through unchanged.
        const float a = s.a / 255.0f, da = d.a / 255.0f, outA = a + da * (1 - a);
        auto mix = [&](uint8_t sc, uint8_t dc) {
            return static_cast<uint8_t>(std::lround((sc * a + dc * da * (1 - a)) / outA));
        };
        d = {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), static_cast<uint8_t>(std::lround(outA * 255))};
    }
    return base;
}

// ---- Backgrounds: a 600 x 800 grid, opaque.

Painted PaintWarmStudio()
{
    PicturePainter c(kFrameWidth, kFrameHeight, 600);
    const Rgba top = Rgb(255, 176, 120), bottom = Rgb(170, 60, 92);
    c.Fill([&](float x, float y) {
        Rgba base = Mix(bottom, top, y / 800);
        // The glow is 1 at (300, 520) and falls to 0 at 420 units sideways, but only at 525 units
        // up or down because y is scaled by 0.8. Squaring it softens the outer edge.
        const float glow = std::clamp(1 - std::hypot(x - 300, (y - 520) * 0.8f) / 420, 0.0f, 1.0f);
        return Mix(base, Rgb(255, 236, 200), glow * glow * 0.6f);
    });
    // Soft light rays fanning from the top.
    for (int i = 0; i < 7; ++i) {
        // The rays start at y = 820, above the canvas, so their top edge does not show. Their feet
        // step by 120 units, and where two overlap the low alpha adds up to a brighter patch.
        const float x = -60 + 120.0f * i;
        c.Poly({{270, 820}, {330, 820}, {x + 50, 0}, {x - 10, 0}}, Rgb(255, 255, 255, 0.07f));
    }
    c.Shape(0, 0, 600, 120, Rgb(80, 20, 40, 0.45f), [](float, float y) { return y - 120; });
    return Result(c);
}

Painted PaintBeach()
{
    PicturePainter c(kFrameWidth, kFrameHeight, 600);
    const float horizon = 330;
    c.Fill([&](float, float y) {
        // Sky and water each have their own gradient, with the blend factor starting again at the
        // horizon; the colours jump there and draw the waterline.
        if (y > horizon)
            return Mix(Rgb(255, 208, 150), Rgb(120, 96, 190), (y - horizon) / (800 - horizon));
        return Mix(Rgb(20, 70, 130), Rgb(60, 130, 190), y / horizon);
    });
    // The sun's lower edge is at y = 322, 8 units below the horizon, so it seems to be setting.
    // The halo goes over it as well, tinting it slightly.
    c.Disc(300, horizon + 70, 78, Rgb(255, 236, 190));
    c.Disc(300, horizon + 70, 98, Rgb(255, 230, 180, 0.25f));
    // The sun's reflection on the water.
    for (int i = 0; i < 8; ++i) {
        // Going down from y = 316 to 134, the streaks shrink from a half width of 70 to 28. The
        // last one ends at y = 130, just above the sand's highest crest at 128.
        const float y = horizon - 14 - i * 26.0f, hw = 70 - i * 6.0f;
        c.Box(300, y, hw, 4, 4, Rgb(255, 220, 170, 0.55f));
    }
    // The distance is measured straight down from a wavy edge between y = 92 and 128. The painted
    // area is 130 high, so it holds the crests; a larger wave needs a taller area.
    c.Shape(0, 0, 600, 130, Rgb(238, 204, 150), [](float x, float y) { return y - (110 + 18 * std::sin(x / 90)); });
    // A palm at the right.
    c.Line({520, 100}, {470, 520}, 18, Rgb(70, 50, 40));
    for (int i = 0; i < 6; ++i) {
        // The six leaves fan from 0.3 to 3.05 radians, nearly a half circle, and the -30 on their
        // tips makes them droop.
        const float a = 0.3f + i * 0.55f;
        c.Line({470, 520}, {470 + 120 * std::cos(a), 520 + 60 * std::sin(a) - 30}, 22, Rgb(36, 80, 50));
    }
    return Result(c);
}

Painted PaintMountains()
{
    PicturePainter c(kFrameWidth, kFrameHeight, 600);
    c.Fill([](float, float y) { return Mix(Rgb(220, 236, 250), Rgb(90, 150, 225), y / 800); });
    c.Disc(460, 660, 46, Rgb(255, 250, 220));
    // The ridge runs from x = -20 to 620, so its side edges fall outside the canvas. The far ridge
    // comes before the near one, which overlaps it.
    c.Poly({{-20, 200}, {120, 470}, {230, 360}, {360, 560}, {500, 380}, {620, 480}, {620, 200}}, Rgb(130, 150, 200));
    // The snow caps repeat the peaks of the ridges they sit on, here (360, 560), so moving a peak
    // means moving its cap too.
    c.Poly({{320, 510}, {360, 560}, {400, 508}, {380, 496}, {360, 516}, {340, 494}}, Rgb(250, 252, 255));
    c.Poly({{80, 420}, {120, 470}, {160, 430}}, Rgb(250, 252, 255));
    c.Poly({{-20, 120}, {90, 330}, {210, 250}, {330, 420}, {460, 260}, {620, 360}, {620, 120}}, Rgb(64, 92, 120));
    c.Poly({{290, 364}, {330, 420}, {372, 370}, {350, 360}, {332, 380}, {312, 356}}, Rgb(240, 246, 252));
    // This edge waves between y = 120 and 160, so it hides the flat base of the near ridge at y =
    // 120. The darker hill in front stays between 56 and 84.
    c.Shape(0, 0, 600, 170, Rgb(72, 130, 70), [](float x, float y) { return y - (140 + 20 * std::sin(x / 70)); });
    c.Shape(0, 0, 600, 90, Rgb(50, 104, 54), [](float x, float y) { return y - (70 + 14 * std::cos(x / 50)); });
    return Result(c);
}

Painted PaintCityNight()
{
    PicturePainter c(kFrameWidth, kFrameHeight, 600);
    c.Fill([](float, float y) { return Mix(Rgb(60, 34, 96), Rgb(8, 12, 36), y / 800); });
    // One seeded sequence feeds the stars and then the buildings and windows, so changing the
    // number of stars also changes the whole skyline.
    Lcg random{4242u};
    for (int i = 0; i < 40; ++i)
        c.Disc(random.Next() * 600, 420 + random.Next() * 380, 1.2f + random.Next() * 1.6f, Rgb(255, 255, 255, 0.8f));
    c.Disc(120, 680, 44, Rgb(250, 244, 220));
    // A nearly opaque disc in a dark night colour, shifted up and to the right, covers most of the
    // moon and leaves a crescent.
    c.Disc(140, 692, 40, Rgb(12, 16, 42, 0.9f));
    float x = -10;
    // Buildings stand side by side until the right edge is passed, and the last may run off the
    // canvas. The step is the building's width, 60 plus a random part, which moves x forward so
    // the loop ends.
    while (x < 600) {
        const float w = 60 + random.Next() * 60, h = 180 + random.Next() * 260;
        const Rgba wall = Mix(Rgb(18, 20, 40), Rgb(34, 34, 64), random.Next());
        // Each side is drawn 3 units short of the building's width, so 6 units of sky show between
        // neighbours.
        c.Box(x + w * 0.5f, h * 0.5f, w * 0.5f - 3, h * 0.5f, 2, wall);
        for (float wy = 30; wy < h - 20; wy += 28)
            for (float wx = x + 12; wx < x + w - 14; wx += 20)
                if (random.Next() < 0.45f)
                    c.Box(wx + 4, wy, 5, 7, 1, Rgb(255, 214, 120, 0.9f));
        x += w;
    }
    return Result(c);
}

Painted PaintSpace()
{
    PicturePainter c(kFrameWidth, kFrameHeight, 600);
    c.Fill([](float x, float y) {
        const Rgba base = Mix(Rgb(6, 4, 18), Rgb(40, 14, 70), y / 800);
        // A second colour fades out from (150, 560) and reaches zero 300 units away; the square
        // keeps its rim soft.
        const float nebula = std::clamp(1 - std::hypot(x - 150, y - 560) / 300, 0.0f, 1.0f);
        return Mix(base, Rgb(200, 80, 160), nebula * nebula * 0.45f);
    });
    Lcg random{9001u};
    for (int i = 0; i < 90; ++i)
        c.Disc(random.Next() * 600, random.Next() * 800, 0.8f + random.Next() * 2.2f,
            Rgb(255, 255, 255, 0.5f + 0.5f * random.Next()));
    // A ringed planet: the back of the ring, the planet, the front of the ring.
    auto ring = [](float x, float y) {
        const float dx = x - 440, dy = y - 640;
        // Rotates the point about the planet's centre before measuring against an upright ellipse,
        // which tilts the ring: 0.94 and 0.34 are about the cosine and sine of 20 degrees.
        const float rx = dx * 0.94f + dy * 0.34f, ry = -dx * 0.34f + dy * 0.94f;
        return std::abs(PicturePainter::EllipseDistance(rx, ry, 0, 0, 150, 34)) - 7;
    };
    // The term 640 - y keeps the half of the ring above the planet's centre. The planet then
    // covers its middle, and the later call with y - 640 lays the lower half across the planet.
    c.Shape(270, 560, 610, 720, Rgb(255, 214, 170, 0.75f), [&](float x, float y) { return std::max(ring(x, y), 640 - y); });
    c.Disc(440, 640, 92, Rgb(232, 126, 80));
    c.Shape(348, 548, 532, 732, Rgb(180, 80, 50, 0.6f), [](float x, float y) {
        // The first term holds the cloud band inside the planet's radius of 92; the second is a
        // slanted strip 20 units high that rises 0.3 for each unit to the right.
        return std::max(std::hypot(x - 440, y - 640) - 92, std::abs(y - 620 - 0.3f * (x - 440)) - 10);
    });
    c.Shape(270, 560, 610, 720, Rgb(255, 214, 170, 0.85f), [&](float x, float y) { return std::max(ring(x, y), y - 640); });
    c.Disc(110, 180, 26, Rgb(120, 170, 255));
    c.Disc(104, 186, 26, Rgb(6, 4, 18, 0.5f));
    return Result(c);
}

Painted PaintGoldenHall()
{
    PicturePainter c(kFrameWidth, kFrameHeight, 600);
    c.Fill([](float x, float y) {
        const Rgba base = Mix(Rgb(70, 36, 20), Rgb(196, 140, 60), y / 800);
        const float glow = std::clamp(1 - std::hypot(x - 300, y - 640) / 380, 0.0f, 1.0f);
        return Mix(base, Rgb(255, 230, 160), glow * 0.6f);
    });
    for (float x : {60.0f, 200.0f, 400.0f, 540.0f}) {
        c.Box(x, 460, 34, 340, 4, Rgb(226, 184, 96));
        c.Box(x - 12, 460, 8, 330, 4, Rgb(250, 220, 140, 0.6f));
        c.Box(x, 790, 48, 16, 4, Rgb(240, 200, 110));
        c.Box(x, 124, 48, 16, 4, Rgb(240, 200, 110));
    }
    // The carpet widens from 120 units at y = 120 to 440 at the bottom edge, which reads as depth.
    // The gold stripes after it widen in the same way.
    c.Poly({{240, 120}, {360, 120}, {520, 0}, {80, 0}}, Rgb(170, 24, 36));
    c.Poly({{252, 120}, {262, 120}, {170, 0}, {150, 0}}, Rgb(240, 190, 80));
    c.Poly({{348, 120}, {338, 120}, {430, 0}, {450, 0}}, Rgb(240, 190, 80));
    // The chandelier.
    c.Disc(300, 700, 70, Rgb(255, 240, 190, 0.35f));
    c.Disc(300, 700, 26, Rgb(255, 240, 200));
    // The lamps form a shallow arch: the outer two sit at y = 648 and the middle one, where abs(2
    // - i) is 0, at 676.
    for (int i = 0; i < 5; ++i)
        c.Disc(230 + 35.0f * i, 676 - 14 * std::abs(2 - i), 8, Rgb(255, 250, 220));
    return Result(c);
}

// ---- Stickers: a 300 x 300 grid on transparent.

constexpr int kStickerSize = 300;

Painted PaintSmiley()
{
    PicturePainter c(kStickerSize, kStickerSize, 300);
    c.Disc(150, 150, 136, Rgb(226, 150, 20));
    c.Disc(150, 150, 126, Rgb(255, 206, 48));
    c.Disc(120, 190, 36, Rgb(255, 230, 120, 0.5f));
    c.Ellipse(108, 178, 16, 26, Rgb(60, 36, 20));
    c.Ellipse(192, 178, 16, 26, Rgb(60, 36, 20));
    c.Shape(70, 60, 230, 150, Rgb(60, 36, 20), [](float x, float y) {
        // The mouth is a band between radii 68 and 84 of a circle around the face's centre; the
        // next line keeps only what lies below y = 128.
        const float arc = std::abs(std::hypot(x - 150, y - 150) - 76) - 8;
        return std::max(arc, y - 128);
    });
    c.Disc(82, 126, 16, Rgb(255, 120, 90, 0.5f));
    c.Disc(218, 126, 16, Rgb(255, 120, 90, 0.5f));
    return Result(c);
}

Painted PaintHeart()
{
    PicturePainter c(kStickerSize, kStickerSize, 300);
    auto heart = [](float x, float y, float grow) {
        // min joins shapes, here two round lobes and then a triangle below them. Subtracting grow
        // moves the whole edge outward, so one function serves both the dark outline at 8 and the
        // red heart at 0.
        const float lobes = std::min(std::hypot(x - 100, y - 190) - 68, std::hypot(x - 200, y - 190) - 68);
        const float point = PicturePainter::Polygon(x, y, {{40, 172}, {260, 172}, {150, 32}});
        return std::min(lobes, point) - grow;
    };
    c.Shape(10, 10, 290, 290, Rgb(160, 16, 46), [&](float x, float y) { return heart(x, y, 8); });
    c.Shape(10, 10, 290, 290, Rgb(236, 42, 78), [&](float x, float y) { return heart(x, y, 0); });
    c.Ellipse(98, 210, 26, 18, Rgb(255, 255, 255, 0.55f));
    return Result(c);
}

Painted PaintSunglasses()
{
    PicturePainter c(kStickerSize, kStickerSize, 300);
    const Rgba frame = Rgb(24, 24, 30);
    c.Line({14, 176}, {64, 166}, 12, frame);
    c.Line({286, 176}, {236, 166}, 12, frame);
    c.Line({120, 162}, {180, 162}, 14, frame);
    // The two frames overlap between x = 146 and 154, so they join in the middle. The lens is 10
    // units smaller on each side, which leaves the rim.
    for (float cx : {84.0f, 216.0f}) {
        c.Box(cx, 142, 70, 48, 30, frame);
        c.Box(cx, 142, 60, 38, 24, Rgb(40, 44, 70));
        c.Line({cx - 38, 156}, {cx - 10, 172}, 8, Rgb(255, 255, 255, 0.45f));
        c.Line({cx - 30, 132}, {cx + 10, 156}, 6, Rgb(255, 255, 255, 0.25f));
    }
    return Result(c);
}

// Ten points a tenth of a turn apart, alternating between the outer and the inner radius. The
// first angle is a quarter turn, so a tip points straight up: for centre (150, 140) and outer
// radius 146 it is (150, 286).
std::vector<P> StarPoints(float cx, float cy, float outer, float inner)
{
    std::vector<P> v;
    for (int i = 0; i < 10; ++i) {
        const float a = 1.5707964f + i * 0.62831855f;
        const float r = i % 2 == 0 ? outer : inner;
        v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return v;
}

Painted PaintStar()
{
    PicturePainter c(kStickerSize, kStickerSize, 300);
    // The points are computed once, when the lambda is made, and not again for each pixel. The -4
    // widens the star and rounds its tips, and the smaller star on top leaves the rest as a
    // border.
    c.Shape(0, 0, 300, 300, Rgb(214, 140, 10), [v = StarPoints(150, 140, 146, 62)](float x, float y) {
        return PicturePainter::Polygon(x, y, v) - 4;
    });
    c.Poly(StarPoints(150, 140, 136, 58), Rgb(255, 204, 40));
    c.Poly({{150, 276}, {150, 140}, {184, 158}}, Rgb(255, 236, 130, 0.7f));
    return Result(c);
}

Painted PaintPartyHat()
{
    PicturePainter c(kStickerSize, kStickerSize, 300);
    const std::vector<P> cone{{150, 262}, {54, 34}, {246, 34}};
    c.Poly(cone, Rgb(130, 60, 210));
    // Stripes, clipped to the cone.
    const Rgba stripes[] = {Rgb(255, 206, 48), Rgb(60, 200, 220), Rgb(255, 90, 140)};
    for (int i = 0; i < 3; ++i) {
        // Stripe centres lie at y = 70, 130 and 190. The lambda names its own height yy because y
        // already holds the centre.
        const float y = 70 + 60.0f * i;
        c.Shape(40, y - 14, 260, y + 14, stripes[i], [=](float x, float yy) {
            return std::max(std::abs(yy - y + 0.35f * (x - 150)) - 12, PicturePainter::Polygon(x, yy, cone));
        });
    }
    c.Box(150, 34, 102, 14, 12, Rgb(255, 206, 48));
    c.Disc(150, 264, 24, Rgb(255, 90, 140));
    c.Disc(142, 272, 8, Rgb(255, 200, 220));
    return Result(c);
}

Painted PaintBalloon()
{
    PicturePainter c(kStickerSize, kStickerSize, 300);
    c.Line({150, 82}, {140, 40}, 4, Rgb(120, 120, 130));
    c.Line({140, 40}, {158, 6}, 4, Rgb(120, 120, 130));
    // The knot reaches up to y = 90 and the balloon's lower end is at 80, so painting the balloon
    // afterwards hides the joint.
    c.Poly({{150, 90}, {136, 70}, {164, 70}}, Rgb(200, 40, 110));
    c.Ellipse(150, 186, 92, 106, Rgb(240, 70, 140));
    c.Ellipse(116, 228, 22, 34, Rgb(255, 255, 255, 0.5f));
    return Result(c);
}

Painted PaintCrown()
{
    PicturePainter c(kStickerSize, kStickerSize, 300);
    const Rgba gold = Rgb(250, 196, 40), goldDark = Rgb(200, 140, 20);
    c.Poly({{30, 70}, {270, 70}, {286, 226}, {220, 150}, {150, 246}, {80, 150}, {14, 226}}, goldDark);
    c.Poly({{40, 78}, {260, 78}, {272, 206}, {220, 138}, {150, 228}, {80, 138}, {28, 206}}, gold);
    c.Box(150, 76, 124, 22, 8, goldDark);
    // The balls sit 2 units above the dark outline's tips at y = 226 and 246. With radius 14 the
    // outer ones just touch the sticker's sides at x = 0 and 300.
    for (float x : {14.0f, 150.0f, 286.0f})
        c.Disc(x, x == 150.0f ? 248 : 228, 14, gold);
    c.Disc(150, 150, 20, Rgb(220, 30, 60));
    c.Disc(86, 112, 14, Rgb(40, 110, 230));
    c.Disc(214, 112, 14, Rgb(40, 190, 110));
    c.Disc(144, 156, 6, Rgb(255, 210, 220));
    return Result(c);
}

Painted PaintDiamond()
{
    PicturePainter c(kStickerSize, kStickerSize, 300);
    // The whole outline comes first in a middle blue, and the lower centre facet is never painted
    // over, so it keeps this colour.
    c.Poly({{80, 236}, {220, 236}, {282, 176}, {150, 20}, {18, 176}}, Rgb(40, 140, 200));
    c.Poly({{80, 236}, {220, 236}, {282, 176}, {18, 176}}, Rgb(150, 230, 255));
    c.Poly({{80, 236}, {120, 176}, {150, 236}}, Rgb(200, 245, 255));
    c.Poly({{150, 236}, {180, 176}, {220, 236}}, Rgb(200, 245, 255));
    c.Poly({{18, 176}, {150, 20}, {120, 176}}, Rgb(70, 180, 230));
    c.Poly({{282, 176}, {150, 20}, {180, 176}}, Rgb(20, 110, 170));
    c.Disc(96, 214, 6, Rgb(255, 255, 255));
    return Result(c);
}

// One picture of the catalogue: its size, known before it is painted, and its painter.
struct Recipe {
    // Must match what paint returns, because the image is created at this size before painting; a
    // different result is logged and not shown.
    int width, height;
    std::function<Painted()> paint;
    std::optional<Painted> painted; // once per process
};

struct GroupRecipe {
    const char* name;
    std::vector<Recipe> pictures;
};

// Pictures handed out before their recipe was painted, waiting for PaintPendingCataloguePictures.
struct PendingPicture {
    // Held weakly, so waiting in the queue does not keep the pixels of a discarded picture alive.
    std::weak_ptr<PixelImage> image;
    // Points into the static recipe groups. Their vectors must not grow or shrink once pictures
    // have been handed out, or this pointer would dangle.
    Recipe* recipe;
};
std::vector<PendingPicture>& Pending()
{
    static std::vector<PendingPicture> pending;
    return pending;
}

void Fill(PixelImage& image, const Painted& painted)
{
    image.SetPixels(painted.pixels);
    image.Apply();
}

// A fresh picture of the recipe: painted at once when it was painted before, else waiting.
std::shared_ptr<Picture> Hand(Recipe& recipe)
{
    auto image = std::make_shared<PixelImage>(recipe.width, recipe.height, PixelFormat::RGBA32);
    // A recipe painted earlier costs only a copy of its pixels. An unpainted one queues the image,
    // and each call gets its own image either way.
    if (recipe.painted)
        Fill(*image, *recipe.painted);
    else
        Pending().push_back({image, &recipe});
    // The move has to come last: the queue entry is made from image, which is null after this.
    // From here on the returned picture owns the pixels.
    return Picture::Whole(std::move(image));
}

// The groups are taken by mutable reference because Hand keeps pointers to their recipes, and
// painting later stores the pixels there. Passing a temporary copy would leave those pointers
// dangling.
std::shared_ptr<ImagesContainerSO> Make(std::vector<GroupRecipe>& groups)
{
    auto catalogue = std::make_shared<ImagesContainerSO>();
    for (GroupRecipe& recipe : groups) {
        ImageGroup group{recipe.name, {}};
        for (Recipe& picture : recipe.pictures)
            group.Images.push_back(Hand(picture));
        catalogue->ImageGroups.push_back(std::move(group));
    }
    return catalogue;
}

Recipe Frame(std::function<Painted()> paint) { return {kFrameWidth, kFrameHeight, std::move(paint), std::nullopt}; }
Recipe Sticker(std::function<Painted()> paint) { return {kStickerSize, kStickerSize, std::move(paint), std::nullopt}; }

SuitLook Tuxedo()
{
    return {Rgb(18, 18, 22), Rgb(40, 40, 48), Rgb(250, 250, 252), Rgb(214, 216, 224), Rgb(16, 16, 20), Rgb(40, 40, 46),
        Rgb(40, 40, 48), Neckwear::BowTie};
}

SuitLook NavySuit()
{
    return {Rgb(30, 56, 110), Rgb(22, 42, 86), Rgb(206, 226, 250), Rgb(168, 192, 224), Rgb(244, 186, 40),
        Rgb(200, 140, 20), Rgb(80, 104, 156), Neckwear::Tie};
}

std::vector<GroupRecipe>& ForegroundRecipes()
{
    // Built on the first call and kept for the whole process, as the queue needs. The first
    // picture of the first group doubles as the starting foreground, so reordering the list
    // changes what the app starts with.
    static std::vector<GroupRecipe> groups{
        {"Suits", {Frame([] { return FromPicture(PaintCostumeFramePicture(kFrameWidth)); }),
                      Frame([] { return PaintSuit(Tuxedo()); }), Frame([] { return PaintSuit(NavySuit()); })}},
        {"Costumes", {Frame(PaintAstronaut), Frame(PaintSuperhero)}},
        {kPremiumSuitsGroup, {Frame(PaintKing), Frame(PaintGeneral)}},
    };
    return groups;
}

std::vector<GroupRecipe>& BackgroundRecipes()
{
    // The same rules hold here: the first entry is also the starting background, and neither the
    // first group nor its picture list may be empty.
    static std::vector<GroupRecipe> groups{
        {"Studio", {Frame([] { return FromPicture(PaintBackgroundPicture(kFrameWidth)); }), Frame(PaintWarmStudio)}},
        {"Outdoors", {Frame(PaintBeach), Frame(PaintMountains), Frame(PaintCityNight)}},
        {kPremiumBackgroundsGroup, {Frame(PaintSpace), Frame(PaintGoldenHall)}},
    };
    return groups;
}

} // namespace

std::shared_ptr<ImagesContainerSO> BundledForegrounds() { return Make(ForegroundRecipes()); }

// Makes a separate image from the same recipe as the catalogue's first picture, so the two are
// painted once but do not share pixels.
std::shared_ptr<Picture> BundledStartingForeground() { return Hand(ForegroundRecipes().front().pictures.front()); }

// The values are fractions of the frame, so they fit any size it is shown at: 0.5, 0.675, about
// 0.317 and 0.25. The float literals keep the divisions from being whole-number ones, which would
// give 0.
FrameFaceOpening BundledFaceOpening()
{
    // On the 600 x 800 grid: a face box 190 wide and 200 tall, standing on the neck at y = 430.
    return {300.0f / kFrameWidth, 540.0f / kFrameHeight, 190.0f / kFrameWidth, 200.0f / kFrameHeight};
}

std::shared_ptr<ImagesContainerSO> BundledBackgrounds() { return Make(BackgroundRecipes()); }

std::shared_ptr<Picture> BundledStartingBackground() { return Hand(BackgroundRecipes().front().pictures.front()); }

std::shared_ptr<ImagesContainerSO> BundledStickers()
{
    // Kept inside this function because nothing else needs these recipes; they are static for the
    // same reason as the others, since queued entries point at them.
    static std::vector<GroupRecipe> groups{
        {"Fun", {Sticker(PaintSmiley), Sticker(PaintHeart), Sticker(PaintSunglasses), Sticker(PaintStar)}},
        {"Party", {Sticker(PaintPartyHat), Sticker(PaintBalloon)}},
        {kPremiumStickersGroup, {Sticker(PaintCrown), Sticker(PaintDiamond)}},
    };
    return Make(groups);
}

// Returns how many images were filled, not how many recipes were painted. If a starting picture
// and its catalogue twin both wait, the recipe is painted once and the count rises by 2.
int PaintPendingCataloguePictures()
{
    int painted = 0;
    // The exchange empties the shared queue before the loop, so an entry is handled once, and
    // anything queued during painting waits for the next call without disturbing this iteration.
    for (const PendingPicture& pending : std::exchange(Pending(), {})) {
        // The lock keeps the image alive until it is filled. When it is already gone, the recipe
        // is left unpainted, which saves the work until some picture needs it.
        const std::shared_ptr<PixelImage> image = pending.image.lock();
        if (!image)
            continue; // its scene is gone
        Recipe& recipe = *pending.recipe;
        if (!recipe.painted)
            recipe.painted = recipe.paint();
        // Checked before filling, since the image was sized from the recipe and not from the
        // painted result. A mismatch is logged and not retried, as the entry has already left the
        // queue.
        if (recipe.painted->width != image->Width() || recipe.painted->height != image->Height()) {
            Log::Error("A bundled picture came out {}x{} instead of {}x{}; it stays empty.", recipe.painted->width,
                recipe.painted->height, image->Width(), image->Height());
            continue;
        }
        Fill(*image, *recipe.painted);
        ++painted;
    }
    return painted;
}

void CataloguePainting::Start() { StartRoutine(PaintAfterTheFirstFrame()); }

Routine CataloguePainting::PaintAfterTheFirstFrame()
{
    // Waiting a frame lets the first one appear before the slow work. Then the whole queue is
    // painted in one go; pictures queued afterwards need another call.
    co_await NextFrame{};
    PaintPendingCataloguePictures();
}

} // namespace studio
