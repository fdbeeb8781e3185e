/*
 * Keeps one row of steps and a cursor: the steps before the cursor are done, those from it on are
 * undone. The static helpers wrap an edit in a step and hand it to Push, which cuts off the undone
 * tail, appends the step and trims the oldest past the limits. Undo and Redo run the step beside
 * the cursor with recording suspended, then move the cursor. PushStrokes and TakeBackLast move
 * eraser strokes in and out as a batch. The byte total follows each step that joins or leaves, and
 * Drop lets a leaving step free the layer it kept aside.
 */
#include "Scripts/EditHistory.h"

#include "Scripts/EraserTool.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <algorithm>

namespace studio {

namespace {

// A step made of two caller-supplied functions. What they capture must still be usable whenever
// the step runs, possibly long after the edit.
class LambdaStep : public EditStep {
public:
    LambdaStep(std::string name, std::function<void()> undo, std::function<void()> redo, size_t extra)
        : EditStep(std::move(name)), undoFunction(std::move(undo)), redoFunction(std::move(redo)), extraBytes(extra)
    {
    }
    void Undo() override
    {
        // Calling an empty std::function throws, so a missing direction simply does nothing.
        if (undoFunction)
            undoFunction();
    }
    void Redo() override
    {
        if (redoFunction)
            redoFunction();
    }
    // sizeof does not see what the functions' captures hold on the heap; the caller states that as
    // extra, and it counts towards maxBytes.
    size_t Bytes() const override { return sizeof(*this) + extraBytes; }

private:
    std::function<void()> undoFunction;
    std::function<void()> redoFunction;
    size_t extraBytes;
};

// Sets one of two complete transforms instead of adding a difference, so repeated undo and redo
// cannot build up rounding errors.
class TransformStep : public EditStep {
public:
    TransformStep(std::string name, UiRect& rect, LayerTransform from, LayerTransform to)
        : EditStep(std::move(name)), layer(&rect.Object()), before(from), after(to)
    {
    }
    void Undo() override { Apply(before); }
    void Redo() override { Apply(after); }
    size_t Bytes() const override { return sizeof(*this); }

private:
    void Apply(const LayerTransform& t)
    {
        // The layer is looked up at each use: one destroyed since the step was recorded makes the
        // step do nothing, instead of touching a dead rect.
        if (SceneObject* object = layer.Get())
            t.ApplyTo(object->Rect());
    }
    Ref<SceneObject> layer;
    LayerTransform before, after;
};

// A layer taken out of the composition (or put into it): out, it waits inactive under the
// history's holder, so bringing it back gives exactly what was there.
class PresenceStep : public EditStep {
public:
    PresenceStep(std::string name, SceneObject& object, bool presentAfter, SceneObject* home, size_t index,
                 std::optional<LayerTransform> restore)
        : EditStep(std::move(name)), layer(&object), parent(home), siblingIndex(index), added(presentAfter),
          restoreTransform(restore)
    {
    }
    void Undo() override { Set(!added); }
    void Redo() override { Set(added); }
    size_t Bytes() const override { return sizeof(*this); }
    // Destroys the layer if it is out of the composition on the side being dropped. An added layer
    // whose step is undone goes, and so does a removed one whose step is still done; in the two
    // other cases the layer is on screen and stays.
    void Drop(bool undone) override
    {
        // Out of the composition for good: nothing can bring it back any more.
        const bool present = undone ? !added : added;
        SceneObject* object = layer.Get();
        if (!present && object && !object->IsBeingDestroyed())
            object->GetScene().Destroy(object);
    }

private:
    void Set(bool present)
    {
        SceneObject* object = layer.Get();
        EditHistory* history = EditHistory::Current();
        if (!object || !history)
            return;
        if (present) {
            SceneObject* home = parent.Get();
            if (!home)
                return;
            object->SetParent(home);
            // The parent may have fewer children now than when the index was taken. The layer
            // already counts as a child here, so ChildCount is at least 1 and the subtraction
            // cannot wrap: index 5 among 3 children becomes 2.
            object->SetSiblingIndex(std::min(siblingIndex, home->ChildCount() - 1));
            if (restoreTransform)
                restoreTransform->ApplyTo(object->Rect());
        } else {
            object->SetParent(&history->RemovedLayers());
        }
    }
    Ref<SceneObject> layer;
    Ref<SceneObject> parent;
    size_t siblingIndex;
    bool added;
    std::optional<LayerTransform> restoreTransform;
};

} // namespace

LayerTransform LayerTransform::Of(const UiRect& rect)
{
    return {rect.anchoredPosition, rect.sizeDelta, rect.localScale, rect.localRotation};
}

void LayerTransform::ApplyTo(UiRect& rect) const
{
    rect.anchoredPosition = anchoredPosition;
    rect.sizeDelta = sizeDelta;
    rect.localScale = localScale;
    rect.localRotation = localRotation;
}

void EditHistory::Awake()
{
    Instance = this;
    RegisterMethod("Undo", [this](const std::string&) { Undo(); });
    RegisterMethod("Redo", [this](const std::string&) { Redo(); });
}

void EditHistory::OnDestroy()
{
    // The scene goes with its layers; the steps' references read as absent, so dropping is safe.
    steps.clear();
    cursor = 0;
    bytes = 0;
}

// Creates the holder on first use, as an inactive child of the history's own object. It makes a
// new one if the old holder is gone.
SceneObject& EditHistory::RemovedLayers()
{
    if (SceneObject* holder = removedLayers.Get())
        return *holder;
    SceneObject& holder = GetScene().CreateObject("RemovedLayers", &Object());
    holder.SetActive(false);
    removedLayers = &holder;
    return holder;
}

// Call this after steps, cursor and bytes are settled, because listeners run inside it and may
// query the history.
void EditHistory::Changed()
{
    ++revision;
    OnChanged.Invoke();
}

void EditHistory::NoteChange() { Changed(); }

void EditHistory::Push(std::unique_ptr<EditStep> step)
{
    if (!step || suspended > 0)
        return;
    // Strokes of an open eraser go first, so the history keeps the order of what was done.
    if (EraserTool* eraser = eraserTool.Get(); eraser && eraser->IsActive())
        eraser->FlushStrokes();
    // With 5 steps and the cursor at 3, steps 5 and 4 are dropped, newest first, and the new one
    // becomes the fourth. Its serial is 6 if the last one given was 5: serials are not reused.
    while (steps.size() > cursor) {
        bytes -= steps.back()->Bytes();
        steps.back()->Drop(true);
        steps.pop_back();
    }
    // The same Bytes() is subtracted when the step leaves, so its value must not change while the
    // step is held, or the unsigned total drifts and could wrap.
    bytes += step->Bytes();
    step->serial = ++lastSerial;
    steps.push_back(std::move(step));
    cursor = steps.size();
    // The newest step stays even if it alone exceeds maxBytes, so the latest edit can be undone.
    while (steps.size() > 1 && (steps.size() > maxSteps || bytes > maxBytes))
        DropOldest();
    Changed();
}

// Trims and notifies once, after the whole batch has joined, so listeners never see half a
// session. The returned serial may belong to a step the trimming has already dropped; TakeBackLast
// detects that.
uint64_t EditHistory::PushStrokes(std::vector<std::unique_ptr<EditStep>> strokes)
{
    if (suspended > 0 || strokes.empty())
        return 0;
    const uint64_t first = lastSerial + 1;
    for (auto& s : strokes) {
        while (steps.size() > cursor) {
            bytes -= steps.back()->Bytes();
            steps.back()->Drop(true);
            steps.pop_back();
        }
        bytes += s->Bytes();
        s->serial = ++lastSerial;
        steps.push_back(std::move(s));
        cursor = steps.size();
    }
    while (steps.size() > 1 && (steps.size() > maxSteps || bytes > maxBytes))
        DropOldest();
    Changed();
    return first;
}

// Checks everything before moving anything, so a refusal leaves the history untouched. The steps
// are handed over without Drop, since their owner may still use them.
std::vector<std::unique_ptr<EditStep>> EditHistory::TakeBackLast(uint64_t firstSerial, size_t count,
    uint64_t atRevision, const std::function<bool(const EditStep&)>& belongs)
{
    std::vector<std::unique_ptr<EditStep>> taken;
    if (count == 0 || revision != atRevision)
        return taken;
    // Dropped past the limits as they joined, or undone: not all of them are there to take.
    if (cursor != steps.size() || steps.size() < count || steps[steps.size() - count]->serial != firstSerial ||
        steps.back()->serial != firstSerial + count - 1)
        return taken;
    for (size_t i = steps.size() - count; i < steps.size(); ++i)
        if (!belongs(*steps[i]))
            return taken;
    for (size_t i = steps.size() - count; i < steps.size(); ++i) {
        bytes -= steps[i]->Bytes();
        taken.push_back(std::move(steps[i]));
    }
    steps.resize(steps.size() - count);
    cursor = steps.size();
    // The composition is as it was: no revision for a draft to save.
    OnChanged.Invoke();
    return taken;
}

// The oldest step is undone only when the cursor is 0. Otherwise it is a done step, and the cursor
// moves down by one to keep pointing at the same place.
void EditHistory::DropOldest()
{
    bytes -= steps.front()->Bytes();
    steps.front()->Drop(cursor == 0);
    steps.pop_front();
    if (cursor > 0)
        --cursor;
}

void EditHistory::Record(std::unique_ptr<EditStep> step)
{
    if (EditHistory* history = Current())
        history->Push(std::move(step));
}

void EditHistory::Record(std::string name, std::function<void()> undo, std::function<void()> redo, size_t extra)
{
    Record(std::make_unique<LambdaStep>(std::move(name), std::move(undo), std::move(redo), extra));
}

// Call after the rect has been changed. The comparison is exact, so a gesture that ends where it
// began adds no step.
void EditHistory::RecordTransform(std::string name, UiRect& rect, const LayerTransform& before)
{
    const LayerTransform after = LayerTransform::Of(rect);
    if (after == before)
        return;
    Record(std::make_unique<TransformStep>(std::move(name), rect, before, after));
}

void EditHistory::RecordAdded(std::string name, SceneObject& layer)
{
    if (!layer.Parent())
        return;
    Record(std::make_unique<PresenceStep>(std::move(name), layer, true, layer.Parent(), layer.SiblingIndex(), std::nullopt));
}

// Recording is checked before the layer is set aside: Push would discard the step while suspended
// and leave the layer in the holder with nothing to bring it back.
void EditHistory::Remove(std::string name, SceneObject& layer, const LayerTransform* restoreTransform)
{
    EditHistory* history = Current();
    SceneObject* home = layer.Parent();
    if (!history || !history->IsRecording() || !home) {
        layer.GetScene().Destroy(&layer);
        return;
    }
    // Parent and index must be read before SetParent moves the layer, as they are what undo
    // returns it to.
    const size_t index = layer.SiblingIndex();
    layer.SetParent(&history->RemovedLayers());
    std::optional<LayerTransform> restore;
    if (restoreTransform)
        restore = *restoreTransform;
    history->Push(std::make_unique<PresenceStep>(std::move(name), layer, false, home, index, restore));
}

bool EditHistory::CanUndo() const
{
    if (const EraserTool* eraser = eraserTool.Get(); eraser && eraser->IsActive())
        return eraser->UndoCount() > 0;
    return cursor > 0;
}

bool EditHistory::CanRedo() const
{
    if (const EraserTool* eraser = eraserTool.Get(); eraser && eraser->IsActive())
        return eraser->RedoCount() > 0;
    return cursor < steps.size();
}

void EditHistory::Undo()
{
    if (EraserTool* eraser = eraserTool.Get(); eraser && eraser->IsActive()) {
        eraser->Undo();
        Changed();
        return;
    }
    if (cursor == 0)
        return;
    // A step may call code that records edits; the raised counter makes Push ignore them, which
    // would otherwise cut the row while it is being walked.
    ++suspended;
    steps[cursor - 1]->Undo();
    --suspended;
    --cursor;
    Changed();
}

void EditHistory::Redo()
{
    if (EraserTool* eraser = eraserTool.Get(); eraser && eraser->IsActive()) {
        eraser->Redo();
        Changed();
        return;
    }
    if (cursor >= steps.size())
        return;
    ++suspended;
    // The cursor is the index of the first undone step, so Redo runs steps[cursor] where Undo runs
    // steps[cursor - 1].
    steps[cursor]->Redo();
    --suspended;
    ++cursor;
    Changed();
}

size_t EditHistory::Bytes() const { return bytes; }

void EditHistory::Clear()
{
    while (!steps.empty()) {
        // Goes from newest to oldest, so the size tells the side: with 5 steps and the cursor at
        // 3, sizes 5 and 4 mean undone, 3 to 1 done.
        steps.back()->Drop(steps.size() > cursor);
        steps.pop_back();
    }
    cursor = 0;
    bytes = 0;
    Changed();
}

// A counter rather than a flag, so suspensions can nest and recording resumes when the last one
// ends. A null history is accepted.
EditHistory::Suspend::Suspend(EditHistory* h) : history(h)
{
    if (h)
        ++h->suspended;
}

EditHistory::Suspend::~Suspend()
{
    if (EditHistory* h = history.Get())
        --h->suspended;
}

} // namespace studio
