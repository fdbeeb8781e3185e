// Mirrors the picture of a raw-image element by writing its pixels into a new RGBA32 picture
// (no mip levels) that the element then shows; the old picture goes when nothing shows it.
//
// A picture the CPU may read is read directly. One it may not (a render target, or a picture
// marked not readable) is first read back through the GPU, so the flip works on whatever the
// element shows; without a graphics device that is impossible and the flip is refused with a log.
#pragma once

#include "engine/core/Component.h"

#include <memory>

namespace studio {

class PixelImage;
class RawImage;
class Texture;

class ImageFlipperWithPixels : public Component {
public:
    // Set in the scene.
    Ref<RawImage> rawImage;

    void FlipTextureHorizontally();
    void FlipTextureVertically();

    // The mirror image of a picture: new(w - 1 - x, y) = src(x, y) across, new(x, h - 1 - y) = src(x, y)
    // otherwise. Always RGBA32, CPU-readable, no mips; not uploaded.
    static std::unique_ptr<PixelImage> Mirrored(const PixelImage& source, Axis axis);

protected:
    void Awake() override;

private:
    void Flip(Axis axis);
};

} // namespace studio
