// Holds a picture to crop (shown in the preview element) and, on request, copies the texels
// under the crop box into a new picture that the result element shows.
//
// The crop box's lower-left and upper-right corners, mapped into the preview's local space, give
// fractions of the preview's rectangle; those pick the block of texels. The left and bottom texel
// are clamped into the picture; the width and height come from the unclamped fractions, at least
// 1 and at most what is left of the picture to the right of and above that texel.
#pragma once

#include "Scripts/CorvaneUtilityClasses/UiRectRef.h"
#include "engine/core/Component.h"
#include "engine/gfx/PixelImage.h"

#include <memory>
#include <optional>

namespace studio {

class RawImage;

class ImageCropper : public Component {
public:
    // Set in the scene.
    Ref<RawImage> previewImage;
    Ref<RawImage> rawImage;
    UiRectRef cropArea;

    // A CPU-readable picture; the preview shows it. A picture that cannot be read is refused.
    void SetImage(std::shared_ptr<PixelImage> texture);
    void CropImage();

    const std::shared_ptr<PixelImage>& PreviewTexture() const { return previewTexture; }

    // The block of a tw x th picture under a crop area whose corners are a (lower-left) and b
    // (upper-right) in the local space of a preview whose local rectangle is r. None when r has
    // no area or the picture no texels.
    static std::optional<RectInt> CropBlock(Vector2 a, Vector2 b, studio::Rect r, int tw, int th);
    // The texels of a block as a new RGBA32 picture (not uploaded).
    static std::unique_ptr<PixelImage> CopyBlock(const PixelImage& source, RectInt block);

protected:
    void Awake() override;

private:
    std::shared_ptr<PixelImage> previewTexture;
};

} // namespace studio
