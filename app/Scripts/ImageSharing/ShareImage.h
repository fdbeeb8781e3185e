// Shares a picture straight to WhatsApp through an Android share intent built on the Android
// bridge, without the share sheet. Off Android the file is still written, and after the same
// one-second wait a warning says that no intent was sent.
//
// The app's manifest must declare a FileProvider with the authority application identifier +
// ".fileprovider" whose paths include the persistent data folder.
#pragma once

#include "engine/core/Component.h"
#include "engine/gfx/PixelImage.h"

#include <memory>
#include <string>

namespace studio {

inline constexpr const char* kStoragePermission = "android.permission.WRITE_EXTERNAL_STORAGE";
// In the persistent data folder; every share writes it again.
inline constexpr const char* kShareImageFileName = "shared_image.png";

class ShareImage : public Component {
public:
    // Set in the scene; its pixels must be readable by the processor.
    std::shared_ptr<PixelImage> imageToShare;

    // Writes the file and, one second later, sends the intent.
    void SaveAndShareImage();
    // A new RGBA32 copy of the same size without mipmaps, uploaded; null (with an error in the
    // log) when the source has no processor-readable pixels.
    static std::unique_ptr<PixelImage> ConvertToRGBA32(const PixelImage& texture);
    Routine ShareImageCoroutine(std::string imagePath);

    // The full path of the last file written for sharing.
    const std::string& FilePath() const { return filePath; }

protected:
    void Awake() override;
    void Start() override;

private:
    std::string filePath;
};

} // namespace studio
