// One shared picker: runs a gallery pick and hands the loaded picture to the one pending callback.
//
// A pick is pending from PickImage until its reply has been handled; a second PickImage before
// that replaces the callback, so the next reply reaches the newer caller only. A reply that
// arrives after this component is gone is dropped.
#pragma once

#include "engine/core/Component.h"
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

    // Flags the coming trip to the background as the gallery's, then opens the system picker.
    void PickImage(ImageCallback callback);
    bool IsPickPending() const { return static_cast<bool>(OnImageLoaded); }

    // The picker's reply: the picked file's path, or none when nothing was chosen.
    void OnPickReply(const std::optional<std::string>& path);
};

} // namespace studio
