// Bring forward and send back for the selected sticker or label: a pair of buttons shown while
// a layer's handle is, in place of what they cover (the editor's title). The buttons carry the
// tag "Sticker", so a press on them keeps the handle shown.
#pragma once

#include "engine/core/Component.h"

namespace studio {

class LayerOrderBar : public Component {
public:
    // Set in the scene.
    Ref<SceneObject> bar;
    Ref<SceneObject> coveredWhileShown;

    void BringForward();
    void SendBackward();

protected:
    void Awake() override;
    void LateUpdate() override;
};

} // namespace studio
