/*
 * Turns a picture into a PNG in three steps: filter the rows, compress them into a zlib stream,
 * and wrap that in signature and chunks. The compressor is exchangeable: EncodePng uses the
 * installed one and otherwise falls back to stored blocks, which are valid zlib but do not shrink
 * anything. Failure at any step comes back as an empty optional, never as a partial file.
 */
#include "engine/gfx/PngEncoder.h"

#include "engine/gfx/Checksums.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace studio {

namespace {

// Most significant byte first, as PNG lengths and CRCs and the zlib checksum are written.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// Appends a chunk: length, type, data, CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char type[4], std::span<const uint8_t> data)
{
    PutU32(out, static_cast<uint32_t>(data.size()));
    // An index rather than a pointer, because the inserts below may move the buffer. The CRC
    // starts at the type and leaves the length out.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uint32_t crc = PngEncoder::Crc32(std::span(out.data() + typeAt, 4 + data.size()));
    PutU32(out, crc);
}

} // namespace

// The studio:: is needed: inside the class the bare name would find this member instead of the
// free function.
uint32_t PngEncoder::Crc32(std::span<const uint8_t> data, uint32_t crc) { return studio::Crc32(data.data(), data.size(), crc); }

uint32_t PngEncoder::Adler32(std::span<const uint8_t> data, uint32_t adler)
{
    return studio::Adler32(data.data(), data.size(), adler);
}

// Splits the input into blocks of at most 65535 bytes, the most a 16-bit length can tell, each
// with 5 bytes in front. 70000 bytes become blocks of 65535 and 4465, in all 2 + 10 + 70000 + 4 =
// 70016 bytes.
std::optional<std::vector<uint8_t>> StoredZlibCompressor::Compress(std::span<const uint8_t> input)
{
    constexpr size_t maxBlock = 65535;
    std::vector<uint8_t> out;
    out.reserve(input.size() + input.size() / maxBlock * 5 + 16);
    out.push_back(0x78); // deflate, 32 KiB window
    out.push_back(0x01); // fastest; makes the header a multiple of 31
    size_t at = 0;
    // The body runs at least once, so empty input still gets the final block that a deflate stream
    // must end with.
    do {
        const size_t len = std::min(maxBlock, input.size() - at);
        const bool last = at + len == input.size();
        out.push_back(last ? 1 : 0); // BFINAL, BTYPE 00 (stored)
        // The length goes low byte first, then its complement, unlike the checksum at the end,
        // which goes high byte first.
        out.push_back(uint8_t(len));
        out.push_back(uint8_t(len >> 8));
        out.push_back(uint8_t(~len));
        out.push_back(uint8_t(~len >> 8));
        out.insert(out.end(), input.begin() + at, input.begin() + at + len);
        at += len;
    } while (at < input.size());
    PutU32(out, PngEncoder::Adler32(input));
    return out;
}

std::optional<std::vector<uint8_t>> PngEncoder::Encode(const PixelImage& image) const
{
    const int channels = BytesPerPixel(image.Format());
    if (image.Width() <= 0 || image.Height() <= 0
        || image.ByteSize() != static_cast<size_t>(image.Width()) * image.Height() * channels)
        return std::nullopt;
    return Encode(image.Data(), image.Width(), image.Height(), channels);
}

// An empty result means the input was refused. Accepted input gives at least 4 bytes (one RGB
// pixel and its filter byte), which is why Encode can test for empty.
std::vector<uint8_t> PngEncoder::FilterRows(const uint8_t* rows, int width, int height, int channels)
{
    if (!rows || width <= 0 || height <= 0 || (channels != 3 && channels != 4))
        return {};
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    const size_t filteredRow = rowBytes + 1;
    // PNG caps each chunk at 2^31 - 1 bytes; one IDAT must hold the whole stream.
    if (filteredRow > (size_t(1) << 31) / static_cast<size_t>(height))
        return {};

    std::vector<uint8_t> filtered(filteredRow * height);
    FilterRowRange(rows, width, height, channels, 0, height, filtered.data());
    return filtered;
}

// `filtered` is the start of the whole picture's buffer, not of the range: row y, counted from the
// top, goes to y * (rowBytes + 1). Differences are taken from the unfiltered source, so no range
// waits for another, and ranges that do not overlap can be filtered at once into the same buffer.
void PngEncoder::FilterRowRange(const uint8_t* rows, int width, int height, int channels, int firstRow, int endRow,
                                uint8_t* filtered)
{
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    const size_t filteredRow = rowBytes + 1;
    // Filter "up" (type 2): each byte minus the byte above it; the top row's "above" is zero.
    // PNG runs top row first, the picture bottom row first.
    for (int y = std::max(firstRow, 0); y < std::min(endRow, height); ++y) {
        const uint8_t* cur = rows + rowBytes * static_cast<size_t>(height - 1 - y);
        uint8_t* out = filtered + filteredRow * y;
        out[0] = 2;
        ++out;
        if (y == 0) {
            std::memcpy(out, cur, rowBytes);
        } else {
            // The row above in the picture is the next one in memory, as rows are stored bottom
            // first.
            const uint8_t* above = cur + rowBytes;
            for (size_t i = 0; i < rowBytes; ++i)
                out[i] = uint8_t(cur[i] - above[i]);
        }
    }
}

std::optional<std::vector<uint8_t>> PngEncoder::Assemble(int width, int height, int channels, std::span<const uint8_t> zlib)
{
    if (zlib.size() > size_t(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    std::vector<uint8_t> png;
    // Signature, IHDR and the framing of the other two chunks come to 8 + 25 + 12 + 12 = 57 bytes,
    // so 64 extra spare a reallocation.
    png.reserve(zlib.size() + 64);
    static constexpr uint8_t signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    png.insert(png.end(), signature, signature + 8);

    std::vector<uint8_t> ihdr;
    PutU32(ihdr, static_cast<uint32_t>(width));
    PutU32(ihdr, static_cast<uint32_t>(height));
    ihdr.push_back(8); // bit depth
    ihdr.push_back(channels == 4 ? 6 : 2); // colour type: RGBA or RGB
    ihdr.push_back(0); // deflate
    ihdr.push_back(0); // adaptive filtering (per-row filter bytes)
    ihdr.push_back(0); // not interlaced
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", {});
    return png;
}

// `rows` runs bottom row first without padding. Refused sizes and a failed compression both give
// an empty optional.
std::optional<std::vector<uint8_t>> PngEncoder::Encode(const uint8_t* rows, int width, int height, int channels) const
{
    std::vector<uint8_t> filtered = FilterRows(rows, width, height, channels);
    if (filtered.empty())
        return std::nullopt;
    std::optional<std::vector<uint8_t>> zlib = compressor.Compress(filtered);
    if (!zlib)
        return std::nullopt;
    filtered = {};
    return Assemble(width, height, channels, *zlib);
}

namespace {
// Holds null until a compressor is installed, and EncodePng reads that as "use stored blocks";
// setting null later brings the fallback back.
std::shared_ptr<ZlibCompressor>& PlatformCompressor()
{
    static std::shared_ptr<ZlibCompressor> compressor;
    return compressor;
}
} // namespace

void SetPlatformZlibCompressor(std::shared_ptr<ZlibCompressor> compressor) { PlatformCompressor() = std::move(compressor); }

std::optional<std::vector<uint8_t>> EncodePng(const PixelImage& image)
{
    if (const auto& compressor = PlatformCompressor())
        return PngEncoder(*compressor).Encode(image);
    StoredZlibCompressor stored;
    return PngEncoder(stored).Encode(image);
}

} // namespace studio
