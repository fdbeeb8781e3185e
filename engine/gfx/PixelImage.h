// An in-memory picture: size, pixel format, optional mip chain, CPU-readable flag, CPU pixels
// row-major with the bottom row first (index = x + y * width), and a GPU texture on apply.
#pragma once

#include "engine/gfx/Texture.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace studio {

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

enum class MipChain { None, Full };
enum class Readable { No, Yes };

class PixelImage final : public Texture {
public:
    PixelImage(int width, int height, PixelFormat format = PixelFormat::RGBA32, MipChain mips = MipChain::None,
               Readable readable = Readable::Yes);
    ~PixelImage() override;

    // A picture whose pixels go straight to the GPU (the browser uploads a decoded photo into
    // the texture the device prepares for it): it holds no CPU copy until one is asked for, and
    // then reads its texels back once, straight alpha again. Until then Apply has nothing to send.
    // Without a texture it allocates nothing and reads as transparent until pixels are set.
    static std::unique_ptr<PixelImage> OnGpu(int width, int height, MipChain mips, Readable readable);
    // Whether the CPU pixels exist yet (always, except for a picture made OnGpu and not yet read).
    // Once any part of them is asked for, they count as there: the rest comes on demand. Blocks
    // read ahead (FetchMoreCpuPixels) while nothing asked do not count: nothing can have changed.
    bool HasCpuPixels() const { return !cpuOnGpu && !readAhead; }
    // Whether some CPU pixels are still only on the GPU (read back when asked for).
    bool CpuPixelsPending() const { return cpuOnGpu || blocksLeft > 0; }
    // The CPU pixels of a picture whose texels are on the GPU come back a block of this many
    // texels square at a time, each block once, when something asks for pixels inside it: a
    // brush stamp on a 12 MP working copy then reads the blocks under its disc, not 48 MB.
    static constexpr int kFetchBlock = 64;
    // A picture with the source's size and texels that holds none of its own until it is first
    // changed: it draws the source's texture and reads its CPU pixels back from there, and gets a
    // texture of its own (a copy made on the GPU) before its first upload. One picture's memory
    // for two until then (a photo and its untouched working copy). The source is kept alive
    // meanwhile; nothing may change it. Readable, the source's mip chain.
    static std::shared_ptr<PixelImage> SharingTexels(std::shared_ptr<const PixelImage> source);
    // The picture whose texels this one still shows, null once it has its own.
    const PixelImage* TexelSource() const { return texelSource.get(); }
    // Ends the sharing now: the texels are copied on the GPU into a texture of its own (the
    // first change then costs no copy). Nothing happens for a picture that shares nothing.
    void OwnTexels();

    bool HasMipChain() const { return mips == MipChain::Full; }
    bool IsReadable() const { return readable == Readable::Yes; }
    // After upload, a non-readable picture may drop its CPU copy.
    void SetReadable(Readable value) { readable = value; }

    // Whole picture as RGBA, bottom row first. RGB24 pictures read alpha as 255.
    std::vector<Color32> GetPixels() const;
    void SetPixels(std::span<const Color32> pixels);
    Color32 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 c);

    // Raw CPU bytes in the picture's own format, bottom row first.
    uint8_t* Data()
    {
        FetchCpuPixels();
        return bytes.data();
    }
    const uint8_t* Data() const
    {
        FetchCpuPixels();
        return bytes.data();
    }
    // The same bytes, with only the texels inside `box` sure to be there (read back first if
    // they were still only on the GPU); callers touch nothing outside it.
    uint8_t* DataIn(RectInt box)
    {
        FetchCpuPixels(box);
        return bytes.data();
    }
    const uint8_t* DataIn(RectInt box) const
    {
        FetchCpuPixels(box);
        return bytes.data();
    }
    // Reads back the pending blocks of about `rows` more rows, first rows first, so a picture's
    // CPU pixels can come over several frames before they are needed; false once nothing is
    // pending.
    bool FetchMoreCpuPixels(int rows) const;
    size_t ByteSize() const { return static_cast<size_t>(width) * height * BytesPerPixel(format); }
    size_t RowBytes() const { return static_cast<size_t>(width) * BytesPerPixel(format); }

    // Uploads the CPU pixels to the GPU (the whole picture, mips rebuilt if it has a chain).
    void Apply();
    // Uploads only a rectangle of the CPU pixels (the cost follows the rectangle's area); the
    // caller vouches that nothing outside it changed since the last upload. A mip chain is
    // regenerated on the GPU. Falls back to Apply when there is no GPU texture of this size yet.
    void ApplyRegion(RectInt region);
    // Copies a rectangle of the active read source (the screen or a render target) into the
    // CPU pixels at (destX, destY). Apply afterwards to show it.
    void ReadPixels(RectInt source, int destX, int destY);

    // Changes the size; pixels are undefined (transparent black) afterwards.
    void Reinitialize(int newWidth, int newHeight, PixelFormat newFormat);

    // Set by the GPU side: the texture name, 0 until uploaded (the source's while sharing it).
    uint32_t GpuTexture() const override { return texelSource ? texelSource->GpuTexture() : gpuTexture; }
    // The CPU pixels changed since the last upload.
    bool GpuStale() const { return gpuStale; }
    // The texture's rows run top first (as the platform decoded them), not bottom first.
    bool GpuRowsTopFirst() const { return texelSource ? texelSource->GpuRowsTopFirst() : gpuTopFirst; }

private:
    friend class GraphicsDevice;
    // Zeroed bytes made by one memset: a vector's element-wise fill of a 12 MP picture costs
    // tens of milliseconds in a size-optimised build.
    class Bytes {
    public:
        uint8_t* data() const { return count ? storage.get() : nullptr; }
        bool empty() const { return count == 0; }
        size_t size() const { return count; }
        // Zeroed unless told otherwise: bytes every one of which is written before it is read
        // (a read-back) need no clearing.
        void assign(size_t n, bool zeroed = true)
        {
            storage.reset();
            count = 0;
            if (n > 0)
                storage.reset(zeroed ? new uint8_t[n]() : new uint8_t[n]);
            count = n;
        }

    private:
        std::unique_ptr<uint8_t[]> storage;
        size_t count = 0;
    };
    // Reads the texels of a picture made OnGpu back into its CPU pixels, the first time only:
    // all of them, or the blocks `box` touches.
    void FetchCpuPixels() const;
    void FetchCpuPixels(RectInt box) const;
    // Starts the CPU copy without reading anything: every block pending.
    void StartBlocks() const;
    // Reads back the pending blocks of block row `by` from column bx0 up to bx1 (exclusive).
    void FetchBlockRow(int by, int bx0, int bx1) const;
    // The texels of `r` from the GPU (or the source's CPU pixels) into the CPU pixels.
    void ReadBack(RectInt r) const;
    MipChain mips;
    Readable readable;
    mutable Bytes bytes;
    mutable bool cpuOnGpu = false; // made OnGpu: the pixels are the texture's until read back
    // While the CPU pixels come block by block: one flag a block, set while it is still only on
    // the GPU, and how many are; empty and 0 once all are on the CPU.
    mutable std::vector<uint8_t> blocksOnGpu;
    mutable size_t blocksLeft = 0;
    // Blocks were read ahead, and nothing has asked for CPU pixels yet.
    mutable bool readAhead = false;
    uint32_t gpuTexture = 0;
    uint32_t gpuEpoch = 0; // which device made gpuTexture
    bool gpuStale = true;
    bool gpuLayoutStale = true; // size or format differs from the GPU texture's
    bool gpuTopFirst = false;   // the texture's rows run top first, as the platform decoded them
    // Whose texture this picture shows until it has one of its own (SharingTexels).
    std::shared_ptr<const PixelImage> texelSource;
};

} // namespace studio
