#include "Scripts/ImageSelection.h"

#include "Scripts/Movement/ScaleRotateWithGrabAndDrag.h"
#include "Scripts/ToolsPanel.h"
#include "Scripts/TouchImageController.h"
#include "engine/core/Scene.h"

namespace studio {

void ImageSelection::Start() { touchImageController = GetScene().FindObjectOfType<TouchImageController>(); }

void ImageSelection::OnPointerDown(const PointerEventData&)
{
    TouchImageController* controller = touchImageController.Get();
    ToolsPanel* panel = ToolsPanel::Instance.Get();
    // Without a panel nothing can say whether a tool is free, so nothing is selected.
    if (!controller || !panel || !panel->CanSelectTool("MoveRotate"))
        return;
    controller->SetImageRect(&Rect());
    if (Object().CompareTag("Sticker"))
        if (SceneObject* handleObject = Object().Child(0))
            if (auto* handle = handleObject->GetComponent<ScaleRotateWithGrabAndDrag>())
                handle->Show();
}

} // namespace studio
