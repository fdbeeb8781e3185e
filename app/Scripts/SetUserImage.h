// Places a picture into the user image: centred, unscaled, unrotated, at the picture's own
// width-to-height ratio, and hands it to the eraser as its new working picture.
//
// Sits on the same object as the gesture controller and the eraser, and finds both there.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/gfx/Texture.h"

#include <memory>

namespace studio {

class PhotoImportFromGallery;
class RawImage;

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

protected:
    void Awake() override;
};

} // namespace studio
