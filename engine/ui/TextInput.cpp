/*
 * Edits UTF-8 text at a caret counted in code points, converting to byte offsets only where the
 * string is cut or joined. While focused, Update feeds typed text to Insert and editing keys to
 * Erase; both finish in Changed, which refreshes the label and placeholder before raising
 * onValueChanged. Enter, Escape, deselection, disabling and loss of interactability all end in
 * DeactivateInputField. The file-wide focusedInput is shared by all fields and names the one
 * activated last.
 */
#include "engine/ui/TextInput.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <climits>

namespace studio {

void TextInput::Awake()
{
    // Scenarios fill the field by name, as a person would by typing.
    RegisterMethod("SetText", [this](const std::string& value) { SetText(value); });
    Refresh();
}

namespace {
Ref<TextInput> focusedInput;
}

int CodePointCount(const std::string& s)
{
    // Bytes of the form 10xxxxxx continue a code point, so counting the others counts code points:
    // "aéb" is four bytes but three code points.
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

size_t CodePointOffset(const std::string& s, int index)
{
    if (index <= 0)
        return 0;
    int seen = 0;
    // In "aéb" index 2 gives byte 3, since the second byte of é is not counted. An index past the
    // end falls through to the text's size.
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == index)
            return i;
    return s.size();
}

TextInput* TextInput::Focused() { return focusedInput.Get(); }

void TextInput::SetTextWithoutNotify(const std::string& value)
{
    text = value;
    // Cuts at a code point boundary, so a character of several bytes is never split.
    if (characterLimit > 0 && CodePointCount(text) > characterLimit)
        text.resize(CodePointOffset(text, characterLimit));
    caret = CodePointCount(text);
    Refresh();
}

void TextInput::SetText(const std::string& value)
{
    const std::string before = text;
    SetTextWithoutNotify(value);
    // Compared after the cut: a longer value that shortens to the same text raises nothing.
    if (text != before)
        onValueChanged.Invoke(text);
}

void TextInput::SetCaretPosition(int position) { caret = std::clamp(position, 0, CodePointCount(text)); }

void TextInput::ActivateInputField()
{
    // Activating a focused field again leaves its caret where it is.
    if (!IsInteractable() || focused)
        return;
    focused = true;
    focusedInput = this;
    caret = CodePointCount(text);
}

void TextInput::DeactivateInputField()
{
    if (!focused)
        return;
    // Cleared before the selection is, so if that calls OnDeselect the nested call returns at once
    // and onEndEdit is raised a single time.
    focused = false;
    // Another field may have taken focus already; its registration must stay.
    if (focusedInput.Get() == this)
        focusedInput.Reset();
    if (EventSystem* es = EventSystem::Current(); es && es->SelectedObject() == &Object())
        es->SetSelectedObject(nullptr);
    onEndEdit.Invoke(text);
}

void TextInput::OnDisable() { DeactivateInputField(); }

void TextInput::Refresh()
{
    if (TextLabel* label = textComponent.Get())
        label->text = text;
    if (SceneObject* p = placeholder.Get())
        p->SetActive(text.empty());
}

void TextInput::Changed()
{
    Refresh();
    onValueChanged.Invoke(text);
}

void TextInput::Insert(const std::string& typed)
{
    std::string accepted;
    // Room is counted in code points: a limit of 5 with 3 present leaves 2. Skipped control
    // characters use none of it.
    int room = characterLimit > 0 ? characterLimit - CodePointCount(text) : INT_MAX;
    for (size_t i = 0; i < typed.size() && room > 0;) {
        size_t len = 1;
        const auto lead = static_cast<unsigned char>(typed[i]);
        // The lead byte tells how many bytes the code point has; a sequence cut off at the end of
        // the input is shortened to the bytes left.
        if (lead >= 0xF0)
            len = 4;
        else if (lead >= 0xE0)
            len = 3;
        else if (lead >= 0xC0)
            len = 2;
        len = std::min(len, typed.size() - i);
        // Control characters (newlines, tabs) have no place in a single-line field.
        if (len > 1 || lead >= 0x20) {
            accepted.append(typed, i, len);
            --room;
        }
        i += len;
    }
    if (accepted.empty())
        return;
    text.insert(CodePointOffset(text, caret), accepted);
    caret += CodePointCount(accepted);
    Changed();
}

void TextInput::Erase(int from, int count)
{
    const int total = CodePointCount(text);
    from = std::clamp(from, 0, total);
    // Delete at the end of the text becomes a count of 0 and returns without an event.
    count = std::clamp(count, 0, total - from);
    if (count == 0)
        return;
    const size_t a = CodePointOffset(text, from), b = CodePointOffset(text, from + count);
    text.erase(a, b - a);
    // Fits both keys: Backspace passes the position before the caret, Delete the caret itself.
    caret = from;
    Changed();
}

void TextInput::Update()
{
    if (!focused)
        return;
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    // Text goes in before the keys are handled, so characters arriving in the same frame as Enter
    // are part of the text onEndEdit receives.
    if (!Input::inputString().empty())
        Insert(Input::inputString());
    for (Key key : Input::keysDown()) {
        switch (key) {
        case Key::Backspace:
            // Without this check Erase would clamp -1 to 0 and remove the first character.
            if (caret > 0)
                Erase(caret - 1, 1);
            break;
        case Key::Delete:
            Erase(caret, 1);
            break;
        case Key::Left:
            SetCaretPosition(caret - 1);
            break;
        case Key::Right:
            SetCaretPosition(caret + 1);
            break;
        case Key::Home:
            caret = 0;
            break;
        case Key::End:
            caret = CodePointCount(text);
            break;
        case Key::Enter:
        case Key::Escape:
            DeactivateInputField();
            // The field is no longer focused, so the frame's remaining keys are dropped.
            return;
        case Key::Tab:
        case Key::Up:
        case Key::Down:
        case Key::Space: // typed as text
        case Key::Z:
        case Key::Y:
        case Key::V:
            break;
        }
    }
}

} // namespace studio
