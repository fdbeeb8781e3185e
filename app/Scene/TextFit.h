// Keeps a one-line label inside its rectangle's width: the authored font size while the text
// fits, smaller in proportion when it does not (a caption in a narrower cell, a title in a narrow
// column, a font that runs wider than the one it was laid out with). Measured again only when
// the text, the font or the width changes, so it costs nothing on a still screen.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <string>

namespace studio {

class TextFit : public Component {
public:
    // The size the label is authored at and shown at when it fits; 0 takes the label's own.
    float fontSize = 0;
    // Below this share of fontSize the label is left out rather than shown too small to read
    // (a title that something else on the bar also says); 0 always shows it.
    float hideBelow = 0;

protected:
    void LateUpdate() override
    {
        auto* label = Object().GetComponent<TextLabel>();
        if (!label)
            return;
        if (fontSize <= 0)
            fontSize = label->fontSize;
        const float width = Object().Rect().Size().x;
        if (width == fittedWidth && label->text == fittedText && label->font == fittedFont)
            return;
        fittedWidth = width;
        fittedText = label->text;
        fittedFont = label->font;
        label->fontSize = fontSize;
        const float needed = label->PreferredSize(0).x;
        float fitted = fontSize;
        // A hair under the width, so rounding in the shaper never clips the last letter.
        if (width > 0 && needed > width * 0.98f)
            fitted = fontSize * width * 0.98f / needed;
        label->fontSize = fitted;
        label->SetEnabled(fitted >= fontSize * hideBelow && width > 0);
        if (fitted != fontSize)
            Engine::RequestFrame();
    }

private:
    float fittedWidth = -1;
    std::string fittedText, fittedFont;
};

} // namespace studio
