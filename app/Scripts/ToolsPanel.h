// The editor's switchboard: whether a tool may be taken up, the eraser's opening and closing,
// the delete area shown while a layer is dragged, and the question before leaving for the main
// menu. Registered in Instance at creation (each scene load brings its own panel); a panel whose
// object was destroyed reads as absent.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"

#include <string>

namespace studio {

class EraserTool;
class RawImage;
class TouchImageController;
class UserImageProminent;

class ToolsPanel : public Component {
public:
    static inline Ref<ToolsPanel> Instance;

    // Set in the scene. Eraser:
    Ref<EraserTool> eraserTool;
    Ref<SceneObject> eraserToolMenu;
    Ref<UserImageProminent> userImageProminent;
    // Delete:
    Ref<SceneObject> deleteArea;
    // Common:
    Ref<TouchImageController> touchImageController;
    Ref<RawImage> userImage;

    // "MoveRotate": only while the eraser is closed and no layer is the gesture target.
    // "Eraser": only when the user image shows a picture (else a toast says so). Any other name: true.
    bool CanSelectTool(const std::string& toolName);

    void OpenEraser();
    void CloseEraser();
    void EnableDeleteArea(SceneObject& deleteObject);
    void DisableDeleteArea(SceneObject& deleteObject);
    // The layer whose drag last began; kept after the drag ends.
    SceneObject* GetPossibleDeleteObject() const { return possibleDeleteObject.Get(); }

    // Asks whether to close the editor; the answer comes back to GoToMainMenu.
    void BackButton();
    // Reloads the scene on exactly "yes"; any other reply does nothing.
    void GoToMainMenu(const std::string& result);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Ref<SceneObject> possibleDeleteObject;
    Ref<TouchImageController> subscribedController;
    SubscriptionId dragStartSubscription = 0;
    SubscriptionId dragEndSubscription = 0;
};

} // namespace studio
