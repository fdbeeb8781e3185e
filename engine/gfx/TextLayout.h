// Lays out a label's text inside its rectangle: shaped lines, greedy word wrapping, alignment,
// and one quad per inked glyph from the glyph atlas.
//
// Units: the box and the result are in the label's local units, y up. Glyphs are shaped and
// rasterised at size x rasterScale pixels (the label's scale on screen), so text stays sharp when
// the canvas scales it. Lines that do not fit vertically overflow the box, or with
// VerticalClip::Truncate are left out (alignment then places the lines that remain).
#pragma once

#include "engine/gfx/GlyphAtlas.h"
#include "engine/gfx/TextEngine.h"
#include "engine/math/Math.h"

#include <string_view>
#include <vector>

namespace studio {

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Middle, Bottom };
enum class TextWrap { Wrap, Overflow };
enum class VerticalClip { Truncate, Overflow };

struct TextStyle {
    FontId font = kNoFont;
    float size = 14;
    HorizontalAlignment horizontal = HorizontalAlignment::Left;
    VerticalAlignment vertical = VerticalAlignment::Top;
    TextWrap wrap = TextWrap::Wrap;
    VerticalClip verticalClip = VerticalClip::Overflow;
    float lineSpacing = 1;
    float rasterScale = 1;
};

struct LaidOutGlyph {
    Rect rect; // local units
    Rect uv;   // in the atlas
};

struct TextLayout {
    std::vector<LaidOutGlyph> glyphs;
    int lineCount = 0;
    // Union of the lines' advance boxes (ascender to descender), local units.
    Rect bounds;
    uint32_t atlasGeneration = 0;
};

TextLayout LayOutText(std::string_view utf8, const TextStyle& style, Rect box, TextEngine& engine, GlyphAtlas& atlas);

// The size the text needs (lines' widths and heights, local units), wrapped at maxWidth when
// wrapping and maxWidth > 0. Shapes only; nothing is rasterised.
Vector2 MeasureText(std::string_view utf8, const TextStyle& style, float maxWidth, TextEngine& engine);

} // namespace studio
