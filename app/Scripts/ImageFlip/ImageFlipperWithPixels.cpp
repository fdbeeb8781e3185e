/*
 * Replaces the element's picture with a mirrored copy built in CPU memory. Both registered actions
 * lead to Flip, which uses the shown picture directly or gets a copy from ReadBack, passes it to
 * Mirrored, uploads the result and assigns it last. Each flip starts from what the element shows
 * at that moment, so two flips along one axis restore the arrangement of the pixels.
 */
#include "Scripts/ImageFlip/ImageFlipperWithPixels.h"

#include "engine/core/Log.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/ui/RawImage.h"

#include <vector>

namespace studio {

namespace {

// A CPU copy of a picture that may not be read directly, read back through the GPU; null when
// there is no device to read with.
std::unique_ptr<PixelImage> ReadBack(const Texture& texture)
{
    if (!GraphicsDevice::Current())
        return nullptr;
    const int w = texture.Width(), h = texture.Height();
    // SetActive needs a non-const target, hence the cast; the target is only read from. Any other
    // texture is first drawn into a temporary target of the same size.
    auto* target = dynamic_cast<RenderTarget*>(const_cast<Texture*>(&texture));
    std::unique_ptr<RenderTarget> scratch;
    if (!target) {
        scratch = RenderTarget::GetTemporary(w, h);
        Graphics::Blit(texture, scratch.get());
        target = scratch.get();
    }
    auto copy = std::make_unique<PixelImage>(w, h, PixelFormat::RGBA32);
    // ReadPixels takes from the active target, which is shared state: the previous one is put back
    // so later drawing is not redirected, and before the scratch target is released.
    RenderTarget* previous = RenderTarget::Active();
    RenderTarget::SetActive(target);
    copy->ReadPixels({0, 0, w, h}, 0, 0);
    RenderTarget::SetActive(previous);
    if (scratch)
        RenderTarget::ReleaseTemporary(std::move(scratch));
    return copy;
}

} // namespace

void ImageFlipperWithPixels::Awake()
{
    RegisterMethod("FlipTextureHorizontally", [this](const std::string&) { FlipTextureHorizontally(); });
    RegisterMethod("FlipTextureVertically", [this](const std::string&) { FlipTextureVertically(); });
}

void ImageFlipperWithPixels::FlipTextureHorizontally() { Flip(Axis::Horizontal); }

void ImageFlipperWithPixels::FlipTextureVertically() { Flip(Axis::Vertical); }

std::unique_ptr<PixelImage> ImageFlipperWithPixels::Mirrored(const PixelImage& source, Axis axis)
{
    const int w = source.Width(), h = source.Height();
    const std::vector<Color32> src = source.GetPixels();
    std::vector<Color32> out(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // In a 4 x 3 picture flipped horizontally, (1, 2) goes to (2, 2): index 9 to index 10.
            const int tx = axis == Axis::Horizontal ? w - 1 - x : x;
            const int ty = axis == Axis::Vertical ? h - 1 - y : y;
            out[static_cast<size_t>(tx) + static_cast<size_t>(ty) * w] = src[static_cast<size_t>(x) + static_cast<size_t>(y) * w];
        }
    auto mirrored = std::make_unique<PixelImage>(w, h, PixelFormat::RGBA32, MipChain::None, Readable::Yes);
    mirrored->SetPixels(out);
    return mirrored;
}

void ImageFlipperWithPixels::Flip(Axis axis)
{
    RawImage* element = rawImage.Get();
    if (!element || !element->texture) {
        Log::Error("RawImage or its texture is not assigned.");
        return;
    }
    const Texture& shown = *element->texture;
    const auto* picture = dynamic_cast<const PixelImage*>(&shown);
    // Declared out here because picture may point to it until Mirrored is done.
    std::unique_ptr<PixelImage> readBack;
    if (!picture || !picture->IsReadable()) {
        readBack = ReadBack(shown);
        if (!readBack) {
            Log::Error("The picture to flip cannot be read on the CPU and there is no graphics device to read it back.");
            return;
        }
        picture = readBack.get();
    }
    std::shared_ptr<PixelImage> mirrored = Mirrored(*picture, axis);
    mirrored->Apply();
    // Comes last, because dropping the old picture may destroy what shown and picture refer to.
    element->texture = std::move(mirrored);
}

} // namespace studio
