// A small, fast PNG writer: IHDR, one IDAT, IEND; 8-bit RGBA or RGB; filter "up" on every row.
//
// The writer is platform-free. The deflate step comes from the platform through ZlibCompressor,
// so each target plugs in the fastest compressor it has (libdeflate natively). The "up" filter
// costs one subtraction per byte and gets most of what adaptive filtering gets on screen
// captures, which is why it is the only one used.
//
// Not done: palettes, 16-bit channels, interlacing, ancillary chunks (gamma, colour profile).
#pragma once

#include "engine/gfx/PixelImage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace studio {

// Compresses a whole buffer into a zlib stream (RFC 1950: two-byte header, deflate data,
// Adler-32 of the input), which is what PNG's image data holds.
class ZlibCompressor {
public:
    virtual ~ZlibCompressor() = default;
    // Empty on failure.
    virtual std::optional<std::vector<uint8_t>> Compress(std::span<const uint8_t> input) = 0;
};

// A zlib stream of stored (uncompressed) deflate blocks: always available, never small.
// For targets that have no compressor yet, and for tests of the writer alone.
class StoredZlibCompressor final : public ZlibCompressor {
public:
    std::optional<std::vector<uint8_t>> Compress(std::span<const uint8_t> input) override;
};

class PngEncoder {
public:
    // The compressor must outlive the encoder.
    explicit PngEncoder(ZlibCompressor& compressor)
        : compressor(compressor)
    {
    }

    // The whole picture as a PNG file, top row first as PNG wants it. RGBA32 pictures keep their
    // alpha, RGB24 pictures are written without one. Empty when the picture has no CPU pixels
    // or the compressor fails.
    std::optional<std::vector<uint8_t>> Encode(const PixelImage& image) const;

    // Rows given bottom row first, rowBytes = width * channels apart; channels 3 or 4.
    std::optional<std::vector<uint8_t>> Encode(
        const uint8_t* bottomFirstRows, int width, int height, int channels) const;

    // The two halves of Encode, for platforms that deflate elsewhere (a worker): the rows
    // filtered as PNG's image data holds them before compression (empty when the sizes are
    // out of range), and the file around a zlib stream of that data (empty when too large).
    static std::vector<uint8_t> FilterRows(const uint8_t* bottomFirstRows, int width, int height, int channels);
    // Part of FilterRows, for spreading it over frames: PNG rows [firstRow, endRow) (top row
    // first) into filtered, which holds (width * channels + 1) * height bytes.
    static void FilterRowRange(const uint8_t* bottomFirstRows, int width, int height, int channels, int firstRow,
                               int endRow, uint8_t* filtered);
    static std::optional<std::vector<uint8_t>> Assemble(int width, int height, int channels, std::span<const uint8_t> zlib);

    // CRC-32 as PNG chunks use it (ISO 3309, reflected, initial and final XOR 0xFFFFFFFF).
    static uint32_t Crc32(std::span<const uint8_t> data, uint32_t crc = 0);
    static uint32_t Adler32(std::span<const uint8_t> data, uint32_t adler = 1);

private:
    ZlibCompressor& compressor;
};

// The compressor for encodes that bring none of their own (the app's share files): the
// platform's best, which the backend sets at start-up; stored blocks until then, so an encode
// always works. Main thread only.
void SetPlatformZlibCompressor(std::shared_ptr<ZlibCompressor> compressor);
// The whole picture as a PNG file through the platform's compressor; empty as Encode says.
std::optional<std::vector<uint8_t>> EncodePng(const PixelImage& image);

} // namespace studio
