// A text element's data: what to write, in which font, size, colour and placement. Shaping and
// drawing belong to the renderer, which can also install the measurer layout uses.
#pragma once

#include "engine/ui/Graphic.h"

#include <functional>
#include <string>

namespace studio {

// Where text sits in its rectangle.
enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};
// 0, 0.5 or 1 across and up for an anchor (upper is 1).
Vector2 TextAnchorPoint(TextAnchor anchor);

enum class HorizontalWrap { Wrap, Overflow };
enum class VerticalOverflow { Truncate, Overflow };

// What is drawn around and behind the glyphs, so a label reads on any picture. Widths, offsets
// and padding are in the element's units; a colour with alpha 0 turns its part off. Drawn back
// to front: background, shadow, outline, glyphs.
struct TextEffects {
    // A rounded rectangle behind the laid-out lines, `backgroundPadding` larger on every side;
    // its corner radius is capped at half its height, so a one-line label gets a pill.
    Color backgroundColor{0, 0, 0, 0};
    float backgroundPadding = 0;
    float backgroundRadius = 0;
    // The glyphs again, moved by `shadowOffset` (y up), softened over `shadowBlur`.
    Color shadowColor{0, 0, 0, 0};
    Vector2 shadowOffset{0, 0};
    float shadowBlur = 0;
    // A band `outlineWidth` wide around every glyph.
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;

    bool operator==(const TextEffects&) const = default;
};

class TextLabel : public Graphic {
public:
    // UTF-8.
    std::string text;
    // A font by name, as the font registry knows it; empty: the default font.
    std::string font;
    float fontSize = 32;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrap horizontalOverflow = HorizontalWrap::Wrap;
    VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
    float lineSpacing = 1.0f;
    TextEffects effects;

    TextLabel() { color = Color(0.2f, 0.2f, 0.2f, 1); }

    // The size the text needs, wrapped at maxWidth when wrapping (<= 0: no limit), in the
    // element's units. Uses the installed measurer, or a rough estimate without one.
    Vector2 PreferredSize(float maxWidth = 0) const;

    using Measurer = std::function<Vector2(const TextLabel&, float maxWidth)>;
    // The renderer installs its shaper's measure here.
    static void SetMeasurer(Measurer measurer);
};

} // namespace studio
