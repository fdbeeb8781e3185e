#include "Scripts/DeleteDropDetect.h"

#include "Scripts/Haptics.h"
#include "Scripts/ToolsPanel.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RawImage.h"

#include <vector>

namespace studio {

void DeleteDropDetect::Update()
{
    Step(Input::touches());
}

void DeleteDropDetect::Step(std::span<const TouchSample> touches)
{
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
        if (target->Name() == "UserImageContainer") {
            if (auto* image = target->GetComponent<RawImage>()) {
                image->texture = nullptr;
                image->SetEnabled(false);
            }
        } else {
            GetScene().Destroy(target);
        }
        return;
    }
}

} // namespace studio
