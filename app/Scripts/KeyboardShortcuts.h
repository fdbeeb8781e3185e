// The editor's keyboard, in one place so that each key does one thing:
//   Ctrl+Z (Cmd+Z)                   undo; Ctrl+Shift+Z or Ctrl+Y: redo. While the eraser is open
//                                    these are its own history's.
//   Delete, Backspace                remove the selected sticker or label (not while typing).
//   Escape                           closes what is open, topmost first: a dialog (its negative
//                                    answer or cancel), the eraser, the text menu, the export
//                                    menu, a catalogue sheet, the about panel.
//   Enter                            confirms: a dialog's positive answer or OK, the text menu's
//                                    text, the eraser's done.
// A focused text field keeps Delete and Backspace; Enter there places the text.
#pragma once

#include "engine/core/Component.h"
#include "engine/input/Input.h"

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

    // Set in the scene: the about panel Escape closes last.
    Ref<SceneObject> aboutPanel;

    void Handle(const KeyPress& press);

protected:
    void Awake() override;
    void Update() override;
};

} // namespace studio
