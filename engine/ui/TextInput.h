// A single-line text field. Pressing it selects and focuses it; while focused it takes the
// text and editing keys typed since the last frame (Input::inputString, Input::keysDown) at the
// caret, up to characterLimit code points (0: no limit). Enter or Escape, or a press elsewhere,
// ends the edit. Its text component shows the text; the placeholder shows while it is empty.
//
// text and caretPosition count Unicode code points of UTF-8 text.
#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

#include <string>

namespace studio {

class TextLabel;

class TextInput : public Selectable, public SelectHandler, public DeselectHandler {
public:
    Ref<TextLabel> textComponent;
    // Shown while the text is empty (any element: a label or an image).
    Ref<SceneObject> placeholder;
    int characterLimit = 0;
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;

    const std::string& Text() const { return text; }
    // Sets the text (cut to the limit), moves the caret to its end, raises onValueChanged if it changed.
    void SetText(const std::string& value);
    void SetTextWithoutNotify(const std::string& value);
    int CaretPosition() const { return caret; }
    void SetCaretPosition(int position);
    bool IsFocused() const { return focused; }
    void ActivateInputField();
    void DeactivateInputField();

    // The focused field, for backends that show an on-screen keyboard; null when none is.
    static TextInput* Focused();

    void OnSelect() override { ActivateInputField(); }
    void OnDeselect() override { DeactivateInputField(); }

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    void Refresh();
    void Insert(const std::string& typed);
    void Erase(int from, int count);
    void Changed();

    std::string text;
    int caret = 0;
    bool focused = false;
};

// UTF-8 helpers.
int CodePointCount(const std::string& utf8);
// Byte offset of a code point index, clamped to the text.
size_t CodePointOffset(const std::string& utf8, int index);

} // namespace studio
