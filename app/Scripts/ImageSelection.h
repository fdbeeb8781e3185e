// Makes a press on a selectable layer (the user image, a sticker, any layer whose template
// carries this) the gesture controller's target; a "Sticker"-tagged layer also shows its handle,
// the first child's ScaleRotateWithGrabAndDrag.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/PointerEventData.h"

namespace studio {

class TouchImageController;

class ImageSelection : public Component, public PointerDownHandler {
public:
    void OnPointerDown(const PointerEventData& data) override;

    // The scene's one controller, found on the first frame; empty if the scene has none.
    Ref<TouchImageController> touchImageController;

protected:
    void Start() override;
};

} // namespace studio
