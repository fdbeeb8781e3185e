/*
 * Looks through everything drawn under a new press and hides the active handle unless a
 * "Sticker"-tagged element is among the hits, even one that lies below others.
 */
#include "Scripts/Movement/ScaleRotateWithGrabAndDragManager.h"

#include "Scripts/Movement/ScaleRotateWithGrabAndDrag.h"
#include "engine/input/Input.h"
#include "engine/ui/UiDrawList.h"

namespace studio {

void ScaleRotateWithGrabAndDragManager::Update()
{
    const bool touched = Input::touchCount() > 0;
    if (!touchProcessed && (Input::GetMouseButtonDown(MouseButton::Primary) || touched)) {
        touchProcessed = true;
        const Vector2 at = touched ? Input::GetTouch(0).position : Input::mousePosition();
        for (const RaycastResult& hit : RaycastGraphics(GetScene(), at))
            if (const SceneObject* o = hit.Object(); o && o->CompareTag("Sticker"))
                return; // and this frame's release check is skipped too
        if (ScaleRotateWithGrabAndDrag* shown = ScaleRotateWithGrabAndDrag::Active.Get())
            shown->Hide();
    }
    // Without touches this holds in each frame that gets here, so the flag matters for a held
    // finger.
    if (Input::GetMouseButtonUp(MouseButton::Primary) || !touched)
        touchProcessed = false;
}

} // namespace studio
