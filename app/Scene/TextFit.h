// Keeps a one-line label inside its rectangle's width: the authored font size while the text
// fits, smaller in proportion when it does not (a caption in a narrower cell, a title in a narrow
// column, a font that runs wider than the one it was laid out with). A wrapping label keeps its
// lines inside the rectangle's height the same way. Measured again only when the text, the font
// or the rectangle changes, so it costs nothing on a still screen.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace studio {

class TextFit : public Component {
public:
    // The size the label is authored at and shown at when it fits; 0 takes the label's own.
    float fontSize = 0;
    // Below this share of fontSize the label is left out rather than shown too small to read
    // (a title that something else on the bar also says); 0 always shows it.
    float hideBelow = 0;
    // The text wraps: its lines are fitted to the height (a promotion's words in a card that a
    // narrow column makes narrower).
    bool wrapped = false;

protected:
    void LateUpdate() override
    {
        auto* label = Object().GetComponent<TextLabel>();
        if (!label)
            return;
        if (fontSize <= 0)
            fontSize = label->fontSize;
        const Vector2 box = Object().Rect().Size();
        const float width = box.x;
        if (box == fittedBox && label->text == fittedText && label->font == fittedFont)
            return;
        fittedBox = box;
        fittedText = label->text;
        fittedFont = label->font;
        label->fontSize = fontSize;
        float fitted = fontSize;
        if (wrapped) {
            // Fewer lines come in steps as the letters shrink: shrink by the area's share, a
            // fifth at most each time, until the lines fit.
            for (int i = 0; i < 12 && box.x > 0 && box.y > 0; ++i) {
                label->fontSize = fitted;
                const float needed = label->PreferredSize(box.x).y;
                if (needed <= box.y)
                    break;
                fitted *= std::max(0.8f, std::min(0.97f, std::sqrt(box.y / needed)));
            }
        } else {
            const float needed = label->PreferredSize(0).x;
            // A hair under the width, so rounding in the shaper never clips the last letter.
            if (width > 0 && needed > width * 0.98f)
                fitted = fontSize * width * 0.98f / needed;
        }
        label->fontSize = fitted;
        label->SetEnabled(fitted >= fontSize * hideBelow && width > 0);
        if (fitted != fontSize)
            Engine::RequestFrame();
    }

private:
    Vector2 fittedBox{-1, -1};
    std::string fittedText, fittedFont;
};

} // namespace studio
