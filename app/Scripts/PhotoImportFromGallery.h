// One shared picker: runs a gallery pick and hands the loaded picture to the one pending callback.
//
// A pick is pending from PickImage until its reply has been handled; a second PickImage before
// that replaces the callback, so the next reply reaches the newer caller only. A reply that
// arrives after this component is gone is dropped. The picked file is decoded off the main
// thread where the platform can; the loading indicator shows until the picture (or the failure)
// is back.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/gfx/PixelImage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace studio {

class PhotoImportFromGallery : public Component {
public:
    using ImageCallback = std::function<void(std::shared_ptr<PixelImage>)>;

    // The one pending callback; empty when no pick is under way.
    ImageCallback OnImageLoaded;

    // The long toast after "Failed to load image" for a HEIC or HEIF file, which most browsers
    // cannot decode (natively only a broken one fails).
    static constexpr const char* heifNotOpened =
        "This HEIC photo can't be opened here. Save it as JPEG and pick it again.";

    // Flags the coming trip to the background as the gallery's, then opens the system picker.
    void PickImage(ImageCallback callback);
    bool IsPickPending() const { return static_cast<bool>(OnImageLoaded); }

    // The picker's reply: the picked file's path, or none when nothing was chosen.
    void OnPickReply(const std::optional<std::string>& path);

    // A picture file dropped on the window or page, or pasted: placed as the photo, as a pick
    // from the main menu would place it (loaded the same way, the same messages when it fails).
    void PlacePictureFile(const std::string& path);

    // Shown while a picked photo is being decoded; may be unset.
    Ref<SceneObject> loadingIndicator;

protected:
    // Takes the picture files that arrived with this frame's input.
    void Update() override;

private:
    void SetLoadingVisible(bool visible);
    void OnPictureLoaded(const std::string& path, std::shared_ptr<PixelImage> picture);
};

} // namespace studio
