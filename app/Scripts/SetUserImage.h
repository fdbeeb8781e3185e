// Places a picture into the user image: centred, unscaled, unrotated, at the picture's own
// width-to-height ratio, and hands it to the eraser as its new working picture.
//
// Sits on the same object as the gesture controller and the eraser, and finds both there.
#pragma once

#include "Scripts/EditHistory.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/gfx/PixelImage.h"
#include "engine/gfx/Texture.h"

#include <memory>

namespace studio {

class PhotoImportFromGallery;
class RawImage;

// Everything a placement, a crop or a removal of the user photo changes.
struct UserPhotoState {
    std::shared_ptr<Texture> shown;          // what the element shows (the working copy, or none)
    std::shared_ptr<PixelImage> workingCopy; // the eraser's working copy
    std::shared_ptr<Texture> placed;         // the picture as it was placed
    bool enabled = false;
    LayerTransform transform;
    float aspectRatio = 1;
    int rotationReverse = 1;
};

class SetUserImage : public Component {
public:
    // Set in the scene.
    Ref<RawImage> userImage;
    Ref<PhotoImportFromGallery> photoImportFromGallery;
    // Raised after a picture has been placed and handed to the eraser.
    Event<> onImagePlaced;

    // The editor's replace-photo button: picks a photo and places it; the main menu is not touched.
    void Select();
    void SetImage(std::shared_ptr<Texture> picture);
    // Sets the element's aspect-ratio fitter to its picture's width / height.
    static void UpdateAspectRatioFitter(RawImage& rawImage);
    // Sizes the element itself to fit its picture inside its current rectangle, without the fitter.
    static void UpdateAspectRatio(RawImage& rawImage);

    UserPhotoState CaptureState() const;
    void ApplyState(const UserPhotoState& state);
    // Bytes of the pictures a state holds (each counted once).
    static size_t RetainedBytes(const UserPhotoState& state);
    // An undoable step from `before` to the photo as it is now (a crop, a restore, a removal).
    void RecordChange(std::string name, const UserPhotoState& before);
    // The picture as it was last placed (before any crop or erasing); null before the first.
    const std::shared_ptr<Texture>& PlacedPicture() const { return placedPicture; }

protected:
    void Awake() override;

private:
    std::shared_ptr<Texture> placedPicture;
};

} // namespace studio
