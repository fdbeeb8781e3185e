// The editor's crop sheet for the user photo: the photo as it looks now (erasures included) in a
// preview with a movable, pinchable crop box, mirror buttons that rewrite its pixels, a soft
// eraser that rubs it out through a shader, Cancel, and Crop, which puts the cut picture in place
// of the photo where it stands.
#pragma once

#include "Scripts/Eraser/EraserTool2.h"
#include "engine/core/Component.h"

#include <memory>

namespace studio {

class CropSelection;
class EraserTool;

class ImageCropper;
class ImageFlipperWithPixels;
class RawImage;
class SetUserImage;
class TextLabel;
class Texture;
struct UserPhotoState;

class CropPanel : public Component {
public:
    // Set in the scene.
    Ref<SceneObject> panel;
    Ref<EraserTool> eraserTool;
    Ref<RawImage> userImage;
    Ref<RawImage> preview;
    Ref<ImageCropper> cropper;
    Ref<CropSelection> selection;
    Ref<ImageFlipperWithPixels> flipper;
    // Where the soft eraser is made each time it is switched on, and its button's caption.
    Ref<SceneObject> softEraserHolder;
    Ref<TextLabel> softEraseCaption;

    void Open();
    void Cancel();
    void Apply();
    void MirrorHorizontal();
    void MirrorVertical();
    void ToggleSoftErase();

    bool IsSoftErasing() const { return softEraser.IsAlive(); }

protected:
    void Awake() override;

private:
    // Hands the preview's picture to the cropper, fits the preview to it and the box into it.
    void Show(std::shared_ptr<class PixelImage> picture, bool resetBox);
    // Ends soft erasing; the erased picture is kept when `keep` is set.
    void EndSoftErase(bool keep);
    // The crop as a history step from `before`; `untouchedFrom` is the picture the old working
    // copy held texel for texel, if the eraser knew one.
    void RecordCrop(SetUserImage& placer, const UserPhotoState& before, const std::shared_ptr<const Texture>& untouchedFrom);
    Ref<EraserTool2> softEraser;
};

} // namespace studio
