#include "Scripts/ImageFlip.h"

#include "Scripts/EditHistory.h"
#include "Scripts/TouchImageController.h"
#include "engine/services/Services.h"
#include "engine/ui/RawImage.h"

namespace studio {

namespace {

// Half turns as exact unit quaternions (w, x, y, z): multiplying by them only permutes and negates
// components, so flips never accumulate rounding and two of them give back the same rotation.
const Quaternion kHalfTurnAboutY(0, 0, 1, 0);
const Quaternion kHalfTurnAboutX(0, 1, 0, 0);

} // namespace

void ImageFlip::Awake()
{
    RegisterMethod("FlipHorizontal", [this](const std::string&) { FlipHorizontal(); });
    RegisterMethod("FlipVertical", [this](const std::string&) { FlipVertical(); });
}

void ImageFlip::FlipHorizontal() { Flip(Axis::Horizontal); }

void ImageFlip::FlipVertical() { Flip(Axis::Vertical); }

void ImageFlip::Flip(Axis axis)
{
    RawImage* element = image.Get();
    if (!element || !element->texture) {
        Services::Dialogs().ShowToastMessage("You have not selected any image yet", false);
        return;
    }
    // Left-right mirrors across the vertical axis; in the element's own space, after its rotation.
    UiRect& rect = element->Rect();
    const LayerTransform before = LayerTransform::Of(rect);
    rect.localRotation = rect.localRotation * (axis == Axis::Horizontal ? kHalfTurnAboutY : kHalfTurnAboutX);
    auto* controller = GetComponent<TouchImageController>();
    if (controller)
        controller->ReverseRotation();
    // A flip is its own inverse, the controller's factor included.
    const LayerTransform after = LayerTransform::Of(rect);
    const Ref<RawImage> layer(element);
    const Ref<TouchImageController> gestures(controller);
    auto apply = [layer, gestures](const LayerTransform& t) {
        if (RawImage* e = layer.Get())
            t.ApplyTo(e->Rect());
        if (TouchImageController* c = gestures.Get())
            c->ReverseRotation();
    };
    EditHistory::Record(axis == Axis::Horizontal ? "Flip horizontally" : "Flip vertically",
        [apply, before] { apply(before); }, [apply, after] { apply(after); });
}

} // namespace studio
