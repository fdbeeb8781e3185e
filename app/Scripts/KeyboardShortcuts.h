// The editor's keyboard, in one place so that each key does one thing:
//   Ctrl+Z (Cmd+Z)                   undo; Ctrl+Shift+Z or Ctrl+Y: redo. While the eraser is open
//                                    these are its own history's.
//   Delete, Backspace                remove the selected sticker or label (not while typing).
//   Escape                           closes what is open, topmost first: a dialog (its negative
//                                    answer or cancel), the eraser, a sheet the scene adds (the
//                                    crop's cancel), the text menu, the export menu, a catalogue
//                                    sheet, the about panel.
//   Enter                            confirms: a dialog's positive answer or OK, the text menu's
//                                    text, the eraser's done, an added sheet's confirm (Crop).
//   Tab, Shift+Tab                   the keyboard's focus to the next (previous) control a person
//                                    can press now (buttons, sliders, the colour picker, the text
//                                    field), in reading order: rows from the top, each from the
//                                    left; a ring around the control shows it. Enter or Space
//                                    presses a focused button; a press of the mouse or a finger
//                                    ends the focus.
//   Left/Right, Up/Down, Home, End   move a focused slider by a twentieth of its range (Home,
//                                    End: to its ends); on the colour picker, Left/Right change
//                                    the saturation, Up/Down the brightness, with Shift the hue.
// A focused text field keeps Delete, Backspace, the arrows, Home, End and Space; Tab leaves it
// for the next control, Enter there places the text.
#pragma once

#include "engine/core/Component.h"
#include "engine/input/Input.h"

#include <functional>
#include <vector>

namespace studio {

class KeyboardShortcuts : public Component {
public:
    // The editor's one undo and redo; false when there was nothing to do.
    bool Undo();
    bool Redo();
    // What Escape and Enter do; false when nothing was open to close or confirm.
    bool CloseTopmost();
    bool ConfirmTopmost();
    // Removes the selected sticker or label; false when none is selected.
    bool DeleteSelected();
    // Tab and Shift+Tab (step 1, -1); false when no control can be pressed.
    bool MoveFocus(int step);
    // Enter or Space on the focused button; false when none has the focus or it cannot be
    // pressed now.
    bool PressFocused();
    // An arrow, Home or End on the focused slider or colour picker; false when neither has the
    // focus.
    bool AdjustFocused(Key key, bool shift);

    // Set in the scene: the about panel Escape closes last.
    Ref<SceneObject> aboutPanel;
    // Set in the scene: sheets of the scene's own (the crop), each with what Escape and Enter do
    // while it is shown.
    struct Sheet {
        Ref<SceneObject> panel;
        std::function<void()> close;
        std::function<void()> confirm;
    };
    std::vector<Sheet> sheets;

    void Handle(const KeyPress& press);

protected:
    void Awake() override;
    void Update() override;
    void LateUpdate() override;

private:
    // Where the ring goes now: around the control the keyboard focused, while it has the focus
    // and can be pressed; a focus from a press (the text field) shows no ring.
    void PlaceFocusRing();
    Ref<SceneObject> keyboardFocus;
    Ref<SceneObject> ring;
};

} // namespace studio
