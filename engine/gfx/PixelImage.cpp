#include "engine/gfx/PixelImage.h"

#include "engine/gfx/GraphicsDevice.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace studio {

PixelImage::PixelImage(int w, int h, PixelFormat f, MipChain mipChain, Readable r)
    : Texture(std::max(w, 0), std::max(h, 0), f), mips(mipChain), readable(r)
{
    bytes.assign(ByteSize());
}

std::unique_ptr<PixelImage> PixelImage::OnGpu(int w, int h, MipChain mipChain, Readable r)
{
    auto image = std::make_unique<PixelImage>(0, 0, PixelFormat::RGBA32, mipChain, r);
    image->width = std::max(w, 0);
    image->height = std::max(h, 0);
    image->cpuOnGpu = true;
    image->gpuStale = false;
    return image;
}

std::shared_ptr<PixelImage> PixelImage::SharingTexels(std::shared_ptr<const PixelImage> source)
{
    if (!source)
        return nullptr;
    // Shares what its source shares: the same texels, one texture.
    while (source->texelSource)
        source = source->texelSource;
    std::shared_ptr<PixelImage> image =
        OnGpu(source->Width(), source->Height(), source->HasMipChain() ? MipChain::Full : MipChain::None, Readable::Yes);
    image->format = source->Format();
    image->gpuLayoutStale = false;
    image->texelSource = std::move(source);
    return image;
}

void PixelImage::OwnTexels()
{
    if (!texelSource)
        return;
    if (GraphicsDevice* d = GraphicsDevice::Current()) {
        d->OwnTexels(*this);
        return;
    }
    // No GPU: the CPU pixels are all there is.
    FetchCpuPixels();
    texelSource.reset();
    gpuStale = true;
}

void PixelImage::FetchCpuPixels() const
{
    if (!cpuOnGpu)
        return;
    cpuOnGpu = false;
    bytes.assign(ByteSize());
    GraphicsDevice* d = GraphicsDevice::Current();
    if (texelSource) {
        // The GPU texels, as any picture made OnGpu reads them; a source never uploaded has only
        // its CPU pixels.
        if (d && texelSource->GpuTexture() && d->Owns(texelSource->gpuEpoch))
            d->ReadTexture(const_cast<PixelImage&>(*this));
        else if (texelSource->ByteSize() == ByteSize())
            std::memcpy(bytes.data(), texelSource->Data(), ByteSize());
        return;
    }
    if (d && gpuTexture && d->Owns(gpuEpoch))
        d->ReadTexture(const_cast<PixelImage&>(*this));
}

PixelImage::~PixelImage()
{
    if (gpuTexture)
        if (GraphicsDevice* d = GraphicsDevice::Current())
            d->Release(*this);
}

std::vector<Color32> PixelImage::GetPixels() const
{
    FetchCpuPixels();
    std::vector<Color32> out(static_cast<size_t>(width) * height);
    const int bpp = BytesPerPixel(format);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = bytes.data() + i * bpp;
        out[i] = {p[0], p[1], p[2], bpp == 4 ? p[3] : uint8_t(255)};
    }
    return out;
}

void PixelImage::SetPixels(std::span<const Color32> pixels)
{
    assert(pixels.size() == static_cast<size_t>(width) * height && "SetPixels needs exactly width * height colours");
    if (cpuOnGpu) { // every pixel is replaced: nothing to read back
        cpuOnGpu = false;
        bytes.assign(ByteSize());
    }
    const int bpp = BytesPerPixel(format);
    const size_t n = std::min(pixels.size(), static_cast<size_t>(width) * height);
    for (size_t i = 0; i < n; ++i) {
        uint8_t* p = bytes.data() + i * bpp;
        p[0] = pixels[i].r;
        p[1] = pixels[i].g;
        p[2] = pixels[i].b;
        if (bpp == 4)
            p[3] = pixels[i].a;
    }
    gpuStale = true;
}

Color32 PixelImage::GetPixel(int x, int y) const
{
    x = std::clamp(x, 0, std::max(width - 1, 0));
    y = std::clamp(y, 0, std::max(height - 1, 0));
    FetchCpuPixels();
    if (bytes.empty())
        return {};
    const int bpp = BytesPerPixel(format);
    const uint8_t* p = bytes.data() + (static_cast<size_t>(y) * width + x) * bpp;
    return {p[0], p[1], p[2], bpp == 4 ? p[3] : uint8_t(255)};
}

void PixelImage::SetPixel(int x, int y, Color32 c)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    FetchCpuPixels();
    const int bpp = BytesPerPixel(format);
    uint8_t* p = bytes.data() + (static_cast<size_t>(y) * width + x) * bpp;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    if (bpp == 4)
        p[3] = c.a;
    gpuStale = true;
}

void PixelImage::Apply()
{
    if (cpuOnGpu)
        return; // the texture holds the only copy
    if (GraphicsDevice* d = GraphicsDevice::Current())
        d->Upload(*this);
}

void PixelImage::ApplyRegion(RectInt region)
{
    GraphicsDevice* d = GraphicsDevice::Current();
    if (!d || cpuOnGpu)
        return;
    if (((gpuTexture && d->Owns(gpuEpoch)) || texelSource) && !gpuLayoutStale)
        d->UploadRegion(*this, region);
    else
        Apply();
}

void PixelImage::ReadPixels(RectInt source, int destX, int destY)
{
    FetchCpuPixels();
    if (GraphicsDevice* d = GraphicsDevice::Current())
        d->ReadPixels(source, *this, destX, destY);
}

void PixelImage::Reinitialize(int newWidth, int newHeight, PixelFormat newFormat)
{
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    format = newFormat;
    cpuOnGpu = false;
    texelSource.reset();
    bytes.assign(ByteSize());
    gpuStale = true;
    gpuLayoutStale = true;
}

} // namespace studio
