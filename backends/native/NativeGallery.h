// The gallery natively: a file picker, picture loading through ImageDecoder, and an album
// folder under the user's pictures folder.
//
// Pictures folder: the settings' picturesDir, else $STUDIO_PICTURES_DIR, else the XDG pictures
// folder, else ~/Pictures; an album is a folder in it ("MyAppGallery"). Saving encodes by the
// extension (PNG through PngEncoder on libdeflate, JPEG through TurboJPEG), writes a temporary
// file in the album, flushes it to the disk and links it under its name, which never replaces a
// picture: a name already taken gets a numeric suffix ("name_1.png"), and the result says which
// name was used. A failed write answers denied, leaves no file behind and logs why. Album and
// file names are plain names only: separators and ".." are refused.
//
// The picker runs `zenity --file-selection` when it is installed (a test or a backend can set
// its own); without one every pick answers none, with a warning.
#pragma once

#include "engine/services/Gallery.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace studio {

struct NativeGallerySettings {
    std::string picturesDir;
    int jpegQuality = 92;
    // Runs on a worker thread; returns the chosen path or none.
    std::function<std::optional<std::string>(const std::string& title, const std::string& mimeType)> picker;
};

class NativeGallery final : public Gallery {
public:
    explicit NativeGallery(NativeGallerySettings settings = {});

    GalleryPermission PickImage(std::function<void(std::optional<std::string>)> callback, const std::string& title,
        const std::string& mimeType) override;
    std::unique_ptr<PixelImage> LoadImageAtPath(const std::string& path, const PictureLoadOptions& options) override;
    // Decodes on a worker thread; done runs on the main thread on a later frame.
    void LoadImageAtPathAsync(const std::string& path, const PictureLoadOptions& options,
        std::function<void(std::unique_ptr<PixelImage>)> done) override;
    GallerySaveResult SaveImageToGallery(
        const PixelImage& image, const std::string& album, const std::string& fileName) override;
    GallerySaveResult SaveEncodedToGallery(std::span<const uint8_t> file, int width, int height,
        const std::string& album, const std::string& fileName) override;

    const std::string& PicturesFolder() const { return settings.picturesDir; }

    // JPEG bytes of a picture (alpha dropped); empty on failure.
    static std::vector<uint8_t> EncodeJpeg(const PixelImage& image, int quality);
    // PNG bytes of a picture; empty on failure.
    static std::vector<uint8_t> EncodePng(const PixelImage& image);

private:
    GallerySaveResult Save(std::span<const uint8_t> bytes, const std::string& album, const std::string& fileName);
    NativeGallerySettings settings;
};

} // namespace studio
