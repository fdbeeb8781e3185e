// A placed text label: its look (how it stands out from the picture), the size that fits its
// text to the composition, and a tap that opens it in the text tool again.
//
// Sits on the label's root, before its ImageSelection, so a press sees whether the label was
// already selected (its handle shown) before that press selects it. A tap (press and release
// without moving) on a selected label opens it for editing; the first tap only selects it.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/PointerEventData.h"

#include <optional>
#include <string>

namespace studio {

class TextLabel;
class TextTool;

// How a label stands out from the picture under it.
enum class TextLook { Plain, Outline, Shadow, Pill };

// "plain", "outline", "shadow", "pill".
const char* TextLookName(TextLook look);
std::optional<TextLook> TextLookFromName(const std::string& name);

// Near-black for light colours, white for dark ones: what reads against the colour.
Color ContrastColor(Color c);
// Sets the label's effects for a look, in proportion to its font size and against its colour.
void ApplyTextLook(TextLabel& label, TextLook look);

// Chooses the label's font size and rectangle so its text fits `width` (wrapping at words only
// when one line would make it too small) and `height`, never cutting a word or a line off.
// The rectangle hugs the text with room for the look's outline or background.
void FitTextLabel(TextLabel& label, float width, float height);

class PlacedText : public Component, public PointerDownHandler, public PointerClickHandler {
public:
    TextLook look = TextLook::Outline;

    TextLabel* Label() const;
    // Re-applies the look to the label's current colour and size.
    void Refresh();

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerClick(const PointerEventData& data) override;

protected:
    // A label built another way (a restored draft, a copy) shows its look from its first frame.
    void Start() override { Refresh(); }

private:
    bool selectedAtPress = false;
};

} // namespace studio
