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

    TextLabel() { color = Color(0.2f, 0.2f, 0.2f, 1); }

    // The size the text needs, wrapped at maxWidth when wrapping (<= 0: no limit), in the
    // element's units. Uses the installed measurer, or a rough estimate without one.
    Vector2 PreferredSize(float maxWidth = 0) const;

    using Measurer = std::function<Vector2(const TextLabel&, float maxWidth)>;
    // The renderer installs its shaper's measure here.
    static void SetMeasurer(Measurer measurer);
};

} // namespace studio
