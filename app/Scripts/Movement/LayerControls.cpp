/*
 * Deletes, duplicates and reorders layers, with each change going through EditHistory. The member
 * functions find their layer through the handle on the same object and pass it to the static
 * functions, which work on any layer. Delete and Reorder reach the history inside the static
 * function, while Duplicate leaves that to DuplicateLayer, so a direct caller of Duplicate has to
 * record the step itself.
 */
#include "Scripts/Movement/LayerControls.h"

#include "Scripts/EditHistory.h"
#include "Scripts/Movement/ScaleRotateWithGrabAndDrag.h"
#include "Scripts/PlacedText.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>

namespace studio {

namespace {
// A duplicate's offset from its original, as a share of the container's width.
constexpr float kDuplicateOffset = 0.05f;

// Anchors and pivot must go along, since position and size are measured against them; the result
// matches only under the same parent.
void CopyRect(const UiRect& from, UiRect& to)
{
    to.anchorMin = from.anchorMin;
    to.anchorMax = from.anchorMax;
    to.pivot = from.pivot;
    to.anchoredPosition = from.anchoredPosition;
    to.sizeDelta = from.sizeDelta;
    to.localScale = from.localScale;
    to.localRotation = from.localRotation;
}
} // namespace

void LayerControls::Awake()
{
    RegisterMethod("DeleteLayer", [this](const std::string&) { DeleteLayer(); });
    RegisterMethod("DuplicateLayer", [this](const std::string&) { DuplicateLayer(); });
    RegisterMethod("BringForward", [this](const std::string&) { BringForward(); });
    RegisterMethod("SendBackward", [this](const std::string&) { SendBackward(); });
}

SceneObject* LayerControls::Layer() const
{
    const auto* handle = Object().GetComponent<ScaleRotateWithGrabAndDrag>();
    UiRect* layer = handle ? handle->imageA.Get() : nullptr;
    return layer ? &layer->Object() : nullptr;
}

LayerControls* LayerControls::Shown()
{
    // Hide() deactivates a handle but leaves it in Active, so the activity check is what tells a
    // selected layer from a former one.
    ScaleRotateWithGrabAndDrag* handle = ScaleRotateWithGrabAndDrag::Active.Get();
    if (!handle || !handle->Object().ActiveInHierarchy())
        return nullptr;
    return handle->Object().GetComponent<LayerControls>();
}

void LayerControls::DeleteLayer()
{
    if (SceneObject* layer = Layer())
        Delete(*layer);
}

SceneObject* LayerControls::DuplicateLayer()
{
    SceneObject* layer = Layer();
    if (!layer)
        return nullptr;
    if (!layerTemplate) {
        Log::Warning("The layer {} cannot be duplicated: nothing says how it was built.", layer->Name());
        return nullptr;
    }
    // Null when the layer has no parent; then there is no copy to record.
    SceneObject* copy = Duplicate(*layer, layerTemplate);
    if (copy)
        EditHistory::RecordAdded("Duplicate", *copy);
    return copy;
}

void LayerControls::BringForward()
{
    if (SceneObject* layer = Layer())
        Reorder(*layer, 1);
}

void LayerControls::SendBackward()
{
    if (SceneObject* layer = Layer())
        Reorder(*layer, -1);
}

void LayerControls::Delete(SceneObject& layer)
{
    // Kept aside for undo while an editor history holds the step; destroyed otherwise.
    EditHistory::Remove(layer.CompareTag("Sticker") ? "Delete sticker" : "Delete text", layer);
}

SceneObject* LayerControls::Duplicate(SceneObject& layer, const ObjectTemplate& build)
{
    SceneObject* parent = layer.Parent();
    if (!parent || !build)
        return nullptr;
    SceneObject& copy = layer.GetScene().Instantiate(build, parent);
    CopyRect(layer.Rect(), copy.Rect());
    // The container's width sets both offsets: at 1000 units wide the copy moves 50 right and 50
    // down (y points up). This comes after CopyRect, which would overwrite it.
    const float step = kDuplicateOffset * parent->Rect().Size().x;
    copy.Rect().anchoredPosition += Vector2(step, -step);
    // The layer may have changed since it was built, so its present content is carried over,
    // component by component, where both sides have one.
    if (auto* from = layer.GetComponent<RawImage>())
        if (auto* to = copy.GetComponent<RawImage>()) {
            to->texture = from->texture;
            to->uvRect = from->uvRect;
            to->color = from->color;
        }
    if (auto* from = layer.GetComponent<TextLabel>())
        if (auto* to = copy.GetComponent<TextLabel>()) {
            to->text = from->text;
            to->font = from->font;
            to->fontSize = from->fontSize;
            to->color = from->color;
            to->alignment = from->alignment;
            to->horizontalOverflow = from->horizontalOverflow;
            to->verticalOverflow = from->verticalOverflow;
            to->lineSpacing = from->lineSpacing;
            to->effects = from->effects;
        }
    if (auto* from = layer.GetComponent<PlacedText>())
        if (auto* to = copy.GetComponent<PlacedText>())
            to->look = from->look;
    // Passes the template on so the copy can be duplicated in turn; inactive children are searched
    // because the copy's handle may be hidden.
    if (auto* controls = copy.GetComponentInChildren<LayerControls>(IncludeInactive::Yes))
        controls->layerTemplate = build;
    copy.SetSiblingIndex(layer.SiblingIndex() + 1);
    return &copy;
}

void LayerControls::Reorder(SceneObject& layer, int steps)
{
    SceneObject* parent = layer.Parent();
    if (!parent || steps == 0)
        return;
    // Signed arithmetic keeps index 0 minus 1 from wrapping. With 4 children, a layer at 3 sent
    // forward clamps back to 3 and returns below without a history step.
    const long last = static_cast<long>(parent->ChildCount()) - 1;
    const size_t from = layer.SiblingIndex();
    const long to = std::clamp(static_cast<long>(from) + steps, 0L, std::max(last, 0L));
    if (static_cast<size_t>(to) == from)
        return;
    layer.SetSiblingIndex(static_cast<size_t>(to));
    const Ref<SceneObject> moved(&layer);
    const auto place = [moved](size_t index) {
        if (SceneObject* object = moved.Get())
            object->SetSiblingIndex(index);
    };
    // Stores absolute indices, not the step count, so a clamped move is undone exactly: from 2 by
    // 5 places among 4 children goes to 3, and undo puts it back at 2.
    EditHistory::Record(steps > 0 ? "Bring forward" : "Send back", [place, from] { place(from); },
        [place, to] { place(static_cast<size_t>(to)); });
}

} // namespace studio
