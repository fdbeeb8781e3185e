/*
 * Keeps the picture being edited and turns the crop box's place on screen into a copied block of
 * texels. CropImage asks CropBlock for the block and CopyBlock for its texels, then uploads the
 * copy and hands it to the result element. The held picture is not changed by a crop, so each crop
 * starts again from the whole picture SetImage took. Until SetImage has supplied one, CropImage
 * does nothing.
 */
#include "Scripts/ImageCrop/ImageCropper.h"

#include "engine/core/Log.h"
#include "engine/ui/RawImage.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace studio {

namespace {

// Below lo gives lo; otherwise above hi gives hi. Done in float so huge fractions cannot
// overflow an int before they are limited.
int ClampToInt(float value, int lo, int hi)
{
    // Negated so that NaN also gives lo; converting NaN to int would be undefined.
    if (!(value >= static_cast<float>(lo)))
        return lo;
    if (value > static_cast<float>(hi))
        return hi;
    return static_cast<int>(value);
}

} // namespace

void ImageCropper::Awake()
{
    RegisterMethod("CropImage", [this](const std::string&) { CropImage(); });
}

void ImageCropper::SetImage(std::shared_ptr<PixelImage> texture)
{
    // Null passes this test and clears the held picture; a refused picture leaves the earlier one
    // in place.
    if (texture && !texture->IsReadable()) {
        Log::Error("ImageCropper needs a picture the CPU can read; this one is not readable.");
        return;
    }
    previewTexture = texture;
    if (RawImage* preview = previewImage.Get())
        preview->texture = std::move(texture);
}

std::optional<RectInt> ImageCropper::CropBlock(Vector2 a, Vector2 b, studio::Rect r, int tw, int th)
{
    if (!(r.width != 0) || !(r.height != 0) || tw <= 0 || th <= 0)
        return std::nullopt;
    const float fx = (a.x - r.x) / r.width;
    const float fy = (a.y - r.y) / r.height;
    const int x = ClampToInt(std::floor(fx * tw), 0, tw - 1);
    const int y = ClampToInt(std::floor(fy * th), 0, th - 1);
    // Example on x: r.x -200, width 400, tw 1000 and corners at 100 and 300 give fx 0.75, x 750
    // and a width share of 0.5, so 500 texels, cut to the 250 left. As x is at most tw - 1, that
    // limit is at least 1.
    const int cw = ClampToInt(std::floor(((b.x - r.x) / r.width - fx) * tw), 1, tw - x);
    const int ch = ClampToInt(std::floor(((b.y - r.y) / r.height - fy) * th), 1, th - y);
    return RectInt{x, y, cw, ch};
}

std::unique_ptr<PixelImage> ImageCropper::CopyBlock(const PixelImage& source, RectInt block)
{
    auto picture = std::make_unique<PixelImage>(block.width, block.height, PixelFormat::RGBA32);
    if (source.Format() == PixelFormat::RGBA32) {
        // Row by row from the picture's own bytes: no whole copy of a 12 MP photo on the way.
        const size_t row = static_cast<size_t>(block.width) * 4;
        // There is no bounds check here: the block must lie inside the source, as CropBlock's
        // does.
        for (int j = 0; j < block.height; ++j)
            std::memcpy(picture->Data() + static_cast<size_t>(j) * row,
                source.Data() + (static_cast<size_t>(block.y + j) * source.Width() + block.x) * 4, row);
        return picture;
    }
    for (int j = 0; j < block.height; ++j)
        for (int i = 0; i < block.width; ++i)
            picture->SetPixel(i, j, source.GetPixel(block.x + i, block.y + j));
    return picture;
}

void ImageCropper::CropImage()
{
    if (!previewTexture)
        return;
    RawImage* preview = previewImage.Get();
    UiRect* area = cropArea.Get();
    if (!preview || !area) {
        Log::Error("ImageCropper has no preview element or crop area to crop with.");
        return;
    }
    // Only two opposite corners are used, so the block follows the preview's own axes even when
    // the box is turned against it.
    const auto corners = area->WorldCorners(); // bottom-left, top-left, top-right, bottom-right
    const auto a = preview->Rect().ScreenPointToLocalPoint(Vector2(corners[0]));
    const auto b = preview->Rect().ScreenPointToLocalPoint(Vector2(corners[2]));
    if (!a || !b) {
        Log::Warning("The crop area cannot be mapped onto the preview (seen edge-on); nothing was cropped.");
        return;
    }
    const auto block = CropBlock(*a, *b, preview->Rect().LocalRect(), previewTexture->Width(), previewTexture->Height());
    if (!block) {
        Log::Warning("The preview has no area or the picture no texels; nothing was cropped.");
        return;
    }
    std::shared_ptr<PixelImage> cropped = CopyBlock(*previewTexture, *block);
    cropped->Apply();
    if (RawImage* result = rawImage.Get())
        result->texture = std::move(cropped);
}

} // namespace studio
