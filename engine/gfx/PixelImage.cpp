/*
 * Keeps a picture's pixels on the CPU, the GPU or both, and reads them back only when something
 * asks. A picture made on the GPU starts without CPU bytes: cpuOnGpu says that nothing was read
 * yet, and once a partial read has begun, blocksOnGpu flags the blocks still to come and
 * blocksLeft counts them. Code that reads or changes part of the pixels fetches those first, then
 * works on bytes. Setting colours only marks the texture stale; Apply and ApplyRegion hand the
 * pixels to the device. A picture sharing texels reads its source's until it gets its own.
 */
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
    // Constructed as 0x0 so that no CPU bytes are allocated; the real size is set afterwards.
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
    readAhead = false;
    if (cpuOnGpu) {
        // Nothing read yet: all of it in one read.
        cpuOnGpu = false;
        bytes.assign(ByteSize(), false);
        ReadBack({0, 0, width, height});
        return;
    }
    if (blocksLeft == 0)
        return;
    // Rounded up, so a partly filled block at the right or top edge counts as one.
    const int across = (width + kFetchBlock - 1) / kFetchBlock, up = (height + kFetchBlock - 1) / kFetchBlock;
    for (int by = 0; by < up && blocksLeft > 0; ++by)
        FetchBlockRow(by, 0, across);
}

// Fetches the whole blocks that the box touches, so later reads close by often find their pixels
// present.
void PixelImage::FetchCpuPixels(RectInt box) const
{
    readAhead = false;
    if (!cpuOnGpu && blocksLeft == 0)
        return;
    // Clipping keeps the block indices below inside the flag array.
    box = RectInt::Intersect(box, {0, 0, width, height});
    if (box.IsEmpty())
        return;
    if (cpuOnGpu)
        StartBlocks();
    // The last pixel is box.y + box.height - 1. Were blocks 64 wide, a box from 60 with width 10
    // would end at 69 and touch blocks 0 and 1.
    for (int by = box.y / kFetchBlock; by <= (box.y + box.height - 1) / kFetchBlock; ++by)
        FetchBlockRow(by, box.x / kFetchBlock, (box.x + box.width - 1) / kFetchBlock + 1);
}

// Reads a limited share per call, from the bottom up, and returns true while blocks remain, so a
// caller can spread a read-back over several calls.
bool PixelImage::FetchMoreCpuPixels(int rows) const
{
    if (!CpuPixelsPending() || width <= 0 || height <= 0)
        return false;
    if (cpuOnGpu) {
        StartBlocks();
        readAhead = true;
    }
    const int across = (width + kFetchBlock - 1) / kFetchBlock, up = (height + kFetchBlock - 1) / kFetchBlock;
    // At least one row of blocks is read, so a small request still makes progress.
    int blockRows = std::max(1, rows / kFetchBlock);
    for (int by = 0; by < up && blockRows > 0 && blocksLeft > 0; ++by) {
        const uint8_t* flags = blocksOnGpu.data() + static_cast<size_t>(by) * across;
        // Block rows already read do not count against this call's share.
        if (std::find(flags, flags + across, uint8_t(1)) == flags + across)
            continue;
        FetchBlockRow(by, 0, across);
        --blockRows;
    }
    return blocksLeft > 0;
}

// Switches from "nothing read" to tracking by block. Until its flag is cleared, a block's bytes
// must not be used.
void PixelImage::StartBlocks() const
{
    cpuOnGpu = false;
    // Every byte is read back before anything can see it.
    bytes.assign(ByteSize(), false);
    const size_t count = static_cast<size_t>((width + kFetchBlock - 1) / kFetchBlock) *
                         static_cast<size_t>((height + kFetchBlock - 1) / kFetchBlock);
    blocksOnGpu.assign(count, 1);
    blocksLeft = count;
}

// Reads the pending blocks from bx0 up to, not including, bx1. With flags 1 1 0 1 it makes two
// reads: blocks 0 and 1 together, then block 3.
void PixelImage::FetchBlockRow(int by, int bx0, int bx1) const
{
    if (blocksLeft == 0)
        return;
    const int across = (width + kFetchBlock - 1) / kFetchBlock;
    uint8_t* flags = blocksOnGpu.data() + static_cast<size_t>(by) * across;
    for (int bx = bx0; bx < bx1;) {
        if (!flags[bx]) {
            ++bx;
            continue;
        }
        // Neighbouring pending blocks of the row in one read.
        int end = bx;
        while (end < bx1 && flags[end])
            flags[end++] = 0;
        blocksLeft -= static_cast<size_t>(end - bx);
        // Blocks at the edge are cut to the picture, as ReadBack does not check bounds.
        ReadBack(RectInt::Intersect({bx * kFetchBlock, by * kFetchBlock, (end - bx) * kFetchBlock, kFetchBlock},
                                    {0, 0, width, height}));
        bx = end;
    }
    // Swapping with an empty vector frees the memory, which clear() need not do.
    if (blocksLeft == 0)
        std::vector<uint8_t>().swap(blocksOnGpu);
}

// Fills r in bytes from the first place that has it: the device's texture, the source's CPU
// pixels, else zeros. The rectangle must lie within the picture, and bytes must already have its
// full size.
void PixelImage::ReadBack(RectInt r) const
{
    if (r.IsEmpty())
        return;
    // The GPU texels, as any picture made OnGpu reads them (a sharer's are its source's).
    const PixelImage& texels = texelSource ? *texelSource : *this;
    if (GraphicsDevice* d = GraphicsDevice::Current();
        d && texels.GpuTexture() && d->Owns(texels.gpuEpoch) && d->ReadTexture(const_cast<PixelImage&>(*this), r))
        return;
    const size_t bpp = static_cast<size_t>(BytesPerPixel(format));
    // A source never uploaded has only its CPU pixels; anything else reads as transparent black.
    const uint8_t* from = texelSource && texelSource->ByteSize() == ByteSize() ? texelSource->DataIn(r) : nullptr;
    for (int row = r.y; row < r.y + r.height; ++row) {
        const size_t at = (static_cast<size_t>(row) * width + r.x) * bpp;
        if (from)
            std::memcpy(bytes.data() + at, from + at, r.width * bpp);
        else
            std::memset(bytes.data() + at, 0, r.width * bpp);
    }
}

PixelImage::~PixelImage()
{
    // A sharer without a texture of its own has nothing to release; the source it holds keeps the
    // texels alive.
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
        // Formats without alpha read as fully opaque.
        out[i] = {p[0], p[1], p[2], bpp == 4 ? p[3] : uint8_t(255)};
    }
    return out;
}

void PixelImage::SetPixels(std::span<const Color32> pixels)
{
    assert(pixels.size() == static_cast<size_t>(width) * height && "SetPixels needs exactly width * height colours");
    // In builds without asserts, a short span replaces the first pixels in row order and leaves
    // the others alone.
    if (pixels.size() < static_cast<size_t>(width) * height) {
        FetchCpuPixels(); // the rest stays as it is
    } else { // every pixel is replaced: nothing to read back
        if (cpuOnGpu) {
            cpuOnGpu = false;
            bytes.assign(ByteSize());
        }
        // Pending blocks are dropped, or a later fetch would write old texels over the new
        // colours.
        std::vector<uint8_t>().swap(blocksOnGpu);
        blocksLeft = 0;
        readAhead = false;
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
    // Coordinates outside give the nearest edge pixel; an empty picture gives a default colour.
    x = std::clamp(x, 0, std::max(width - 1, 0));
    y = std::clamp(y, 0, std::max(height - 1, 0));
    FetchCpuPixels({x, y, 1, 1});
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
    // The block is fetched before the write, since fetching it later would overwrite the new
    // pixel.
    FetchCpuPixels({x, y, 1, 1});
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
    if (!HasCpuPixels())
        return; // the texture holds the only copy, or one the CPU pixels only follow
    if (GraphicsDevice* d = GraphicsDevice::Current())
        d->Upload(*this);
}

void PixelImage::ApplyRegion(RectInt region)
{
    GraphicsDevice* d = GraphicsDevice::Current();
    if (!d || !HasCpuPixels())
        return;
    // A region can only be updated where a texture of the right layout exists, its own from this
    // device or its source's. Otherwise the whole picture is uploaded.
    if (((gpuTexture && d->Owns(gpuEpoch)) || texelSource) && !gpuLayoutStale)
        d->UploadRegion(*this, region);
    else
        Apply();
}

void PixelImage::ReadPixels(RectInt source, int destX, int destY)
{
    // The device may fill only part of the picture, so the rest must be present first.
    FetchCpuPixels();
    if (GraphicsDevice* d = GraphicsDevice::Current())
        d->ReadPixels(source, *this, destX, destY);
}

// Discards the old pixels and any sharing, and leaves zeroed bytes of the new size. The fetch
// state is cleared too, as its block flags fit the old size.
void PixelImage::Reinitialize(int newWidth, int newHeight, PixelFormat newFormat)
{
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    format = newFormat;
    cpuOnGpu = false;
    std::vector<uint8_t>().swap(blocksOnGpu);
    blocksLeft = 0;
    readAhead = false;
    texelSource.reset();
    bytes.assign(ByteSize());
    gpuStale = true;
    // The old texture has the wrong size or format, so the next ApplyRegion does a full upload.
    gpuLayoutStale = true;
}

} // namespace studio
