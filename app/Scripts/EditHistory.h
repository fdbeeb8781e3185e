// One undo history for every edit of the montage: a gesture on a layer, a catalogue pick, a
// sticker or label added or removed, a flip, a crop, a photo placed or replaced, an eraser stroke.
//
// A step is recorded after its change has been made and holds only what it needs to go either
// way: two transforms, two picture handles, the tiles an eraser stroke changed, a removed layer
// kept aside. Undo and Redo walk the steps; a new step drops the ones that were undone. While the
// eraser is open, Undo and Redo are the eraser's own (its stacks behave as they always have);
// its strokes join this history as steps when it closes.
//
// Steps never record other steps: while a step is undone or redone, and while a draft is being
// restored (Suspend), Record does nothing.
//
// Recording an edit from a tool:
//   auto before = LayerTransform::Of(rect);  ...change rect...
//   EditHistory::RecordTransform("Move", rect, before);
// or, for anything else, EditHistory::Record("Label colour", undoFunction, redoFunction).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/UiRect.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace studio {

class EraserTool;

// One recorded edit. The change is already made when the step is recorded; Undo and Redo are
// called strictly alternately, Undo first, each with the composition in the state the step left
// (or found) it in.
class EditStep {
public:
    explicit EditStep(std::string stepName) : name(std::move(stepName)) {}
    virtual ~EditStep() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // Bytes the step holds beyond the composition itself.
    virtual size_t Bytes() const { return sizeof(*this); }
    // The step leaves the history for good (undone steps dropped by a new edit, the oldest steps
    // past the limits, a cleared history); `undone` says which side of it is on screen.
    virtual void Drop(bool undone) { (void)undone; }

    const std::string name;
    // Given by the history when the step joins it, in order: 1, 2, 3, ...
    uint64_t serial = 0;
};

// The parts of a UiRect a gesture, a handle or a flip change.
struct LayerTransform {
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{0, 0};
    Vector3 localScale{1, 1, 1};
    Quaternion localRotation{1, 0, 0, 0};

    static LayerTransform Of(const UiRect& rect);
    void ApplyTo(UiRect& rect) const;
    bool operator==(const LayerTransform&) const = default;
};

class EditHistory : public Component {
public:
    static inline Ref<EditHistory> Instance;

    // Limits: past either, the oldest steps go.
    size_t maxSteps = 1000;
    size_t maxBytes = size_t{256} << 20;
    // A replaced photo is kept for undo only up to this size (placed picture and working copy):
    // a larger one would double the memory of the largest thing the editor holds. 24 MiB keeps
    // photos up to about 3 MP at their own resolution, and any photo edited at screen size.
    size_t maxPhotoBytes = size_t{24} << 20;
    // Set in the scene: while it is open, Undo and Redo are its own.
    Ref<EraserTool> eraserTool;

    // Raised after every change of the history (a step recorded, undone, redone, dropped).
    Event<> OnChanged;

    void Push(std::unique_ptr<EditStep> step);
    // Steps in order, as one batch (the strokes of an eraser session). Returns the first one's
    // serial (the others follow it one by one); 0 when nothing joined.
    uint64_t PushStrokes(std::vector<std::unique_ptr<EditStep>> strokes);
    // Hands back the last `count` steps (serials first .. first + count - 1) if nothing happened
    // to the history since `atRevision`, none of them is undone and each `belongs`; else nothing.
    std::vector<std::unique_ptr<EditStep>> TakeBackLast(uint64_t firstSerial, size_t count, uint64_t atRevision,
        const std::function<bool(const EditStep&)>& belongs);
    // A change that is not a step yet (a stroke of the open eraser): bumps the revision.
    void NoteChange();
    // The scene's history, if there is one; every helper below does nothing without it.
    static EditHistory* Current() { return Instance.Get(); }
    static void Record(std::unique_ptr<EditStep> step);
    static void Record(std::string name, std::function<void()> undo, std::function<void()> redo, size_t bytes = 0);
    // A step between `before` and the rect's transform now; nothing when they are equal.
    static void RecordTransform(std::string name, UiRect& rect, const LayerTransform& before);
    // The layer was just added (a sticker, a label): undo takes it away, redo brings it back.
    static void RecordAdded(std::string name, SceneObject& layer);
    // Takes the layer out of the composition as an undoable step; it is kept aside, inactive,
    // until the step leaves the history. Without a history the layer is destroyed.
    static void Remove(std::string name, SceneObject& layer, const LayerTransform* restoreTransform = nullptr);

    // The editor's Undo and Redo (buttons and keyboard shortcuts).
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    size_t UndoCount() const { return cursor; }
    size_t RedoCount() const { return steps.size() - cursor; }
    // Name of the step Undo (Redo) would take back (bring back); empty when none.
    std::string UndoName() const { return cursor > 0 ? steps[cursor - 1]->name : std::string(); }
    std::string RedoName() const { return cursor < steps.size() ? steps[cursor]->name : std::string(); }
    // Bytes held by the steps.
    size_t Bytes() const;
    // Drops every step (a new montage, a restored draft).
    void Clear();
    // Bumped by every recorded, undone or redone step: what a draft saver watches.
    uint64_t Revision() const { return revision; }

    // While alive, nothing is recorded (restoring a draft, building a composition).
    class Suspend {
    public:
        explicit Suspend(EditHistory* history);
        ~Suspend();
        Suspend(const Suspend&) = delete;
        Suspend& operator=(const Suspend&) = delete;

    private:
        Ref<EditHistory> history;
    };
    bool IsRecording() const { return suspended == 0; }

    // The parent removed layers wait in, inactive.
    SceneObject& RemovedLayers();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void DropOldest();
    void Changed();

    std::deque<std::unique_ptr<EditStep>> steps;
    size_t cursor = 0; // steps[0, cursor) are done
    size_t bytes = 0;
    int suspended = 0;
    uint64_t revision = 0;
    uint64_t lastSerial = 0;
    Ref<SceneObject> removedLayers;
};

} // namespace studio
