/*
 * Turns the lift of the first touch into a deletion: the touch is raycast, and a hit on the delete
 * graphic removes the object that ToolsPanel currently names. The drag's starting transform is
 * read from the gesture controller before that gesture is discarded, then goes into the undo
 * record. The user photo is blanked between a state capture and a recorded change, while other
 * layers go through EditHistory.
 */
#include "Scripts/DeleteDropDetect.h"

#include "Scripts/EditHistory.h"
#include "Scripts/Haptics.h"
#include "Scripts/SetUserImage.h"
#include "Scripts/TouchImageController.h"
#include "Scripts/ToolsPanel.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RawImage.h"

#include <optional>
#include <vector>

namespace studio {

void DeleteDropDetect::Update()
{
    Step(Input::touches());
}

void DeleteDropDetect::Step(std::span<const TouchSample> touches)
{
    // Lifting a second finger while the first stays down deletes nothing.
    if (touches.empty() || touches[0].stage != TouchStage::Ended)
        return;
    const GraphicRaycaster* raycaster = _raycaster.Get();
    if (!raycaster)
        return;
    _pointerEventData = PointerEventData{};
    _pointerEventData.pointerId = touches[0].fingerId;
    _pointerEventData.position = touches[0].position;
    std::vector<RaycastResult> hits;
    raycaster->Raycast(_pointerEventData, hits);
    // Every hit is searched, not just the front one, so the delete graphic still counts with the
    // dragged layer on top of it.
    for (const RaycastResult& hit : hits) {
        if (!hit.IsValid() || hit.Object() != toolDelete.Get())
            continue;
        ToolsPanel* panel = ToolsPanel::Instance.Get();
        SceneObject* target = panel ? panel->GetPossibleDeleteObject() : nullptr;
        if (!target || target->IsBeingDestroyed()) {
            Log::Error("PossibleDeleteObject is null");
            return;
        }
        if (Haptics* haptics = Haptics::Instance.Get())
            haptics->TriggerMediumImpact();
        // The layer goes back to where its drag began when the removal is undone; the drag
        // itself is part of the removal, not a step of its own.
        std::optional<LayerTransform> start;
        // Only a gesture on this very target supplies a start; otherwise it stays empty and a
        // photo's record keeps the transform as captured.
        if (TouchImageController* controller = panel->touchImageController.Get();
            controller && controller->imageRect.Get() == &target->Rect()) {
            start = controller->GestureStart();
            controller->DiscardGesture();
        }
        if (target->Name() == "UserImageContainer") {
            SetUserImage* placer = GetScene().FindObjectOfType<SetUserImage>();
            UserPhotoState before;
            // Captured before the texture is cleared below, or the record would hold an already
            // empty photo.
            if (placer) {
                before = placer->CaptureState();
                if (start)
                    before.transform = *start;
            }
            if (auto* image = target->GetComponent<RawImage>()) {
                image->texture = nullptr;
                image->SetEnabled(false);
            }
            if (placer)
                placer->RecordChange("Delete photo", before);
        } else {
            EditHistory::Remove(target->CompareTag("Sticker") ? "Delete sticker" : "Delete layer", *target,
                start ? &*start : nullptr);
        }
        return;
    }
}

} // namespace studio
