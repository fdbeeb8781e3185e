#include "engine/services/Gallery.h"

#include <algorithm>
#include <cctype>

namespace studio {

const char* GalleryPermissionName(GalleryPermission permission)
{
    switch (permission) {
    case GalleryPermission::Denied:
        return "Denied";
    case GalleryPermission::Granted:
        return "Granted";
    case GalleryPermission::ShouldAsk:
        return "ShouldAsk";
    }
    return "Denied";
}

bool IsPlainFileName(const std::string& name)
{
    // One part of a path, judged as a whole: "my..photo.png" is a fine name, while "../x", ".hidden"
    // (a file the album would not show) and names with line breaks or other control characters are not.
    if (name.empty() || name.size() > 255 || name.front() == '.')
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 0x20 || u == 0x7f;
    });
}

PictureFileType PictureFileTypeOf(const std::string& fileName)
{
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return PictureFileType::Unknown;
    std::string ext = fileName.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".png")
        return PictureFileType::Png;
    if (ext == ".jpg" || ext == ".jpeg")
        return PictureFileType::Jpeg;
    return PictureFileType::Unknown;
}

std::string NumberedFileName(const std::string& fileName, int n)
{
    const auto dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : fileName.substr(dot);
    return stem + "_" + std::to_string(n) + ext;
}

} // namespace studio
