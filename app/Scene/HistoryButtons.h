// Keeps the top bar's Undo and Redo buttons in step with the editor history: a button that has
// nothing to walk to takes no press and shows faded.
#pragma once

#include "Scripts/EditHistory.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"

#include <vector>

namespace studio {

class HistoryButtons : public Component {
public:
    // Set in the scene.
    Ref<EditHistory> history;
    Ref<Button> undo;
    Ref<Button> redo;

protected:
    void Start() override { Refresh(); }
    // After the frame's edits, so the buttons never show a stale state while frames are idle.
    void LateUpdate() override { Refresh(); }

private:
    void Refresh()
    {
        const EditHistory* h = history.Get();
        Show(undo.Get(), h && h->CanUndo());
        Show(redo.Get(), h && h->CanRedo());
    }
    static void Show(Button* button, bool available)
    {
        if (!button || button->interactable == available)
            return;
        button->interactable = available;
        std::vector<TextLabel*> labels;
        button->Object().GetComponentsInChildren(labels, IncludeInactive::Yes);
        for (TextLabel* label : labels)
            label->color.a = available ? 1.0f : 0.35f;
    }
};

} // namespace studio
