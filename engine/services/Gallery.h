// The device gallery: pick a picture, load a picture file, save a picture into an album.
#pragma once

#include "engine/gfx/PixelImage.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace studio {

enum class GalleryPermission { Denied = 0, Granted = 1, ShouldAsk = 2 };

const char* GalleryPermissionName(GalleryPermission permission);

struct PictureLoadOptions {
    // Longest side in pixels; larger pictures are made smaller. Below 1: no limit.
    int maxSize = -1;
    Readable readable = Readable::Yes;
    MipChain mips = MipChain::None;
    // false: the pixels are non-linear (sRGB) colour.
    bool linear = false;
};

struct GallerySaveResult {
    GalleryPermission permission = GalleryPermission::Denied;
    // The file name the picture was stored under: the one asked for, or with a numeric suffix
    // when a picture of that name was there already. Empty unless granted.
    std::string fileName;
    std::string path;
    // Where the picture went, in words for the user when it is not the device gallery (a
    // browser download, for one); empty: the gallery.
    std::string where;
};

class Gallery {
public:
    virtual ~Gallery() = default;

    // Opens the picker; callback runs once on a later frame of the main thread with the picked
    // file's path, or with none when nothing was chosen. The permission answer says whether the
    // picker could be opened at all.
    virtual GalleryPermission PickImage(
        std::function<void(std::optional<std::string>)> callback, const std::string& title, const std::string& mimeType)
        = 0;
    // Null when the file is not a picture that can be loaded; the reason is logged.
    virtual std::unique_ptr<PixelImage> LoadImageAtPath(const std::string& path, const PictureLoadOptions& options) = 0;
    // The same load, answered through done on the main thread. Where decoding can run on another
    // thread (natively) it does, and done runs on a later frame, so a slow file never holds up a
    // frame; here, by default, the load happens at once and done is called before this returns.
    virtual void LoadImageAtPathAsync(const std::string& path, const PictureLoadOptions& options,
        std::function<void(std::unique_ptr<PixelImage>)> done)
    {
        done(LoadImageAtPath(path, options));
    }
    // Encodes by the file name's extension (".png", ".jpg" or ".jpeg" in any letter case) and
    // stores it in the album. Only granted means the picture was saved. A name with a path
    // separator, a leading dot or a control character, or another extension, is refused (denied).
    virtual GallerySaveResult SaveImageToGallery(
        const PixelImage& image, const std::string& album, const std::string& fileName)
        = 0;
    // Stores a file already encoded as the name's extension says (PNG or JPEG bytes), as
    // SaveImageToGallery does after its encode: for callers that encode away from the main
    // thread. width and height are the picture's, for the record. Same refusals and answers.
    virtual GallerySaveResult SaveEncodedToGallery(std::span<const uint8_t> file, int width, int height,
        const std::string& album, const std::string& fileName)
        = 0;
};

// Checks a caller's file or album name: one path part of at most 255 bytes, not starting with a dot
// (no ".", "..", or hidden files), without separators or control characters (NUL, line breaks).
bool IsPlainFileName(const std::string& name);
// ".png", ".jpg" / ".jpeg" in any letter case.
enum class PictureFileType { Unknown, Png, Jpeg };
PictureFileType PictureFileTypeOf(const std::string& fileName);
// The n-th other name for a file whose name is taken: "name_n.ext" (n from 1).
std::string NumberedFileName(const std::string& fileName, int n);

} // namespace studio
