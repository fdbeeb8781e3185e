/*
 * Answers how much room a label's text needs, from the installed measurer or else from a
 * per-character estimate, and turns anchors into fractions.
 */
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <cmath>

namespace studio {

namespace {
// A function-local static is built on first use, so a measurer can be installed even during static
// initialisation.
TextLabel::Measurer& InstalledMeasurer()
{
    static TextLabel::Measurer m;
    return m;
}
} // namespace

Vector2 TextAnchorPoint(TextAnchor anchor)
{
    // Relies on the enum's rows of three: MiddleRight is 5, giving column 2 and row 1, so {1,
    // 0.5}.
    const int i = static_cast<int>(anchor);
    return {static_cast<float>(i % 3) * 0.5f, 1.0f - static_cast<float>(i / 3) * 0.5f};
}

void TextLabel::SetMeasurer(Measurer measurer) { InstalledMeasurer() = std::move(measurer); }

Vector2 TextLabel::PreferredSize(float maxWidth) const
{
    if (const auto& m = InstalledMeasurer())
        return m(*this, maxWidth);
    // Without a shaper: an average glyph is about half an em wide (code points, not bytes).
    const float advance = fontSize * 0.5f;
    const float lineHeight = fontSize * 1.2f * lineSpacing;
    float longest = 0, lines = 1, current = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80)
            continue;
        if (c == '\n') {
            longest = std::max(longest, current);
            current = 0;
            ++lines;
            continue;
        }
        current += advance;
        // Breaks at any character, not at words. At size 32 and maxWidth 40, the third character
        // reaches 48, so the line closes at 32 and the next starts at 16.
        if (horizontalOverflow == HorizontalWrap::Wrap && maxWidth > 0 && current > maxWidth) {
            longest = std::max(longest, current - advance);
            current = advance;
            ++lines;
        }
    }
    longest = std::max(longest, current);
    return {longest, lines * lineHeight};
}

} // namespace studio
