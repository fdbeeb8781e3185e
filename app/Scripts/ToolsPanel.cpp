/*
 * Passes the editor's commands between the eraser, the layer controller and the dialogs. The
 * controller's drag events show and hide the delete area, while button and dialog calls arrive by
 * method name through the names registered at creation. Opening the eraser releases the selected
 * layer, and CanSelectTool refuses MoveRotate while the eraser is active.
 */
#include "Scripts/ToolsPanel.h"

#include "Scripts/EraserTool.h"
#include "Scripts/TouchImageController.h"
#include "Scripts/UserImageProminent.h"
#include "engine/core/Engine.h"
#include "engine/services/Services.h"
#include "engine/ui/RawImage.h"

namespace studio {

void ToolsPanel::Awake()
{
    Instance = this;
    if (TouchImageController* controller = touchImageController.Get()) {
        // Remembers which controller was subscribed to, so OnDestroy unsubscribes from that one
        // even if touchImageController is set to another later.
        subscribedController = controller;
        dragStartSubscription = controller->OnDraggingStart.Subscribe([this](SceneObject& o) { EnableDeleteArea(o); });
        dragEndSubscription = controller->OnDraggingEnd.Subscribe([this](SceneObject& o) { DisableDeleteArea(o); });
    }
    RegisterMethod("OpenEraser", [this](const std::string&) { OpenEraser(); });
    RegisterMethod("CloseEraser", [this](const std::string&) { CloseEraser(); });
    RegisterMethod("BackButton", [this](const std::string&) { BackButton(); });
    // This name must stay equal to the one BackButton hands to the dialog, or the answer finds no
    // method.
    RegisterMethod("GoToMainMenu", [this](const std::string& result) { GoToMainMenu(result); });
}

void ToolsPanel::OnDestroy()
{
    // The handlers capture this panel, so a controller that outlives it must not keep them.
    if (TouchImageController* controller = subscribedController.Get()) {
        controller->OnDraggingStart.Unsubscribe(dragStartSubscription);
        controller->OnDraggingEnd.Unsubscribe(dragEndSubscription);
    }
}

bool ToolsPanel::CanSelectTool(const std::string& toolName)
{
    if (toolName == "MoveRotate") {
        const EraserTool* eraser = eraserTool.Get();
        const TouchImageController* controller = touchImageController.Get();
        // A missing eraser or controller counts as not standing in the way.
        return !(eraser && eraser->IsActive()) && !(controller && controller->IsImageSelected());
    }
    if (toolName == "Eraser") {
        const RawImage* image = userImage.Get();
        if (!image || !image->texture) {
            Services::Dialogs().ShowToastMessage("You have not selected any image yet", false);
            return false;
        }
    }
    return true;
}

void ToolsPanel::OpenEraser()
{
    if (!CanSelectTool("Eraser"))
        return;
    if (EraserTool* eraser = eraserTool.Get())
        eraser->Activate();
    // SetImageRect records the open gesture as a history step before it clears the target, so a
    // move already made can still be undone.
    if (TouchImageController* controller = touchImageController.Get())
        controller->SetImageRect(nullptr);
    if (SceneObject* menu = eraserToolMenu.Get())
        menu->SetActive(true);
    if (UserImageProminent* prominent = userImageProminent.Get())
        prominent->MakeProminent();
}

void ToolsPanel::CloseEraser()
{
    EraserTool* eraser = eraserTool.Get();
    // A second close does nothing, so the layers' colours are not written again.
    if (!eraser || !eraser->IsActive())
        return;
    eraser->Deactivate();
    if (SceneObject* menu = eraserToolMenu.Get())
        menu->SetActive(false);
    if (UserImageProminent* prominent = userImageProminent.Get())
        prominent->BackToNormal();
}

void ToolsPanel::EnableDeleteArea(SceneObject& deleteObject)
{
    if (SceneObject* area = deleteArea.Get())
        area->SetActive(true);
    possibleDeleteObject = &deleteObject;
}

void ToolsPanel::DisableDeleteArea(SceneObject&)
{
    // possibleDeleteObject stays set, so having one does not mean that a drag is going on.
    if (SceneObject* area = deleteArea.Get())
        area->SetActive(false);
}

void ToolsPanel::BackButton()
{
    // The dialog gets this object's name and a method name to call back; "yes" is the reply that
    // GoToMainMenu compares with.
    Services::Dialogs().ShowYesNoDialog("Go Back", "Do you want to close the editor and go back to main menu?",
        Object().Name(), "GoToMainMenu", "Yes", "yes", "No", "no", kDialogTheme);
}

void ToolsPanel::GoToMainMenu(const std::string& result)
{
    if (result == "yes")
        SceneManager::LoadScene(SceneManager::ActiveSceneIndex());
}

} // namespace studio
