// An in-memory picture: size, pixel format, optional mip chain, CPU-readable flag, CPU pixels
// row-major with the bottom row first (index = x + y * width), and a GPU texture on apply.
#pragma once

#include "engine/gfx/Texture.h"

#include <cstdint>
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
    uint8_t* Data() { return bytes.data(); }
    const uint8_t* Data() const { return bytes.data(); }
    size_t ByteSize() const { return bytes.size(); }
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

    // Set by the GPU side: the texture name, 0 until uploaded.
    uint32_t GpuTexture() const override { return gpuTexture; }
    // The CPU pixels changed since the last upload.
    bool GpuStale() const { return gpuStale; }

private:
    friend class GraphicsDevice;
    MipChain mips;
    Readable readable;
    std::vector<uint8_t> bytes;
    uint32_t gpuTexture = 0;
    uint32_t gpuEpoch = 0; // which device made gpuTexture
    bool gpuStale = true;
    bool gpuLayoutStale = true; // size or format differs from the GPU texture's
};

} // namespace studio
