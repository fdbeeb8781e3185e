/*
 * Judges by the first raycast hit alone whether other UI covers the editing area.
 */
#include "Scripts/CorvaneUtilityClasses/EditingAreaHit.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/UiDrawList.h"

namespace studio {

bool IsOverOtherUi(const SceneObject& editingArea, Vector2 screenPoint)
{
    const std::vector<RaycastResult> hits = RaycastGraphics(editingArea.GetScene(), screenPoint);
    if (hits.empty())
        return false;
    const SceneObject* front = hits.front().Object();
    // A front hit that carries no object counts as not covered.
    return front && front != &editingArea && !front->IsChildOf(editingArea);
}

} // namespace studio
