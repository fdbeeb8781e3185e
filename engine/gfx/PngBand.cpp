/*
 * Filters a band of bottom-first rows into PNG order, deflates it and frames the result as a
 * complete IDAT chunk, while a second function merges the checksums of separate bands without
 * rereading their bytes. Nothing is kept between calls: the deflater, the scratch buffer and the
 * output all belong to the caller, so bands encoded at the same time need their own of each.
 */
#include "engine/gfx/PngBand.h"

#include "engine/gfx/Checksums.h"

#include <cstring>

namespace studio {

bool EncodePngBand(const uint8_t* rows, int width, int channels, int count, FastDeflate& deflate,
    std::vector<uint8_t>& filtered, PngBand& out)
{
    if (!rows || width <= 0 || count <= 0 || (channels != 3 && channels != 4))
        return false;
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    // Dividing the cap keeps the test itself from overflowing; the filtered band may hold at most
    // 2^30 bytes.
    if (rowBytes + 1 > (size_t(1) << 30) / static_cast<size_t>(count))
        return false;
    const size_t bpp = static_cast<size_t>(channels);
    filtered.resize((rowBytes + 1) * static_cast<size_t>(count));
    // Top row first, as PNG runs.
    for (int r = 0; r < count; ++r) {
        const uint8_t* src = rows + static_cast<size_t>(count - 1 - r) * rowBytes;
        uint8_t* dst = filtered.data() + static_cast<size_t>(r) * (rowBytes + 1);
        if (r == 0) {
            dst[0] = 1; // sub: each byte minus the one a pixel to its left
            std::memcpy(dst + 1, src, bpp);
            for (size_t i = bpp; i < rowBytes; ++i)
                dst[1 + i] = uint8_t(src[i] - src[i - bpp]);
        } else {
            dst[0] = 2; // up: each byte minus the one above it
            const uint8_t* above = src + rowBytes;
            for (size_t i = 0; i < rowBytes; ++i)
                dst[1 + i] = uint8_t(src[i] - above[i]);
        }
    }
    out.filteredSize = filtered.size();
    out.adler = Adler32(filtered.data(), filtered.size());
    // Four zeros hold the place of the length, known only after compression has appended its
    // bytes; the 8 taken off below are these zeros and the type.
    out.chunk.assign({ 0, 0, 0, 0, 'I', 'D', 'A', 'T' });
    deflate.Compress(filtered.data(), filtered.size(), out.chunk);
    const size_t length = out.chunk.size() - 8;
    if (length > 0x7FFFFFFFu)
        return false;
    for (int i = 0; i < 4; ++i)
        out.chunk[static_cast<size_t>(i)] = uint8_t(length >> (24 - 8 * i));
    const uint32_t crc = Crc32(out.chunk.data() + 4, length + 4);
    for (int i = 0; i < 4; ++i)
        out.chunk.push_back(uint8_t(crc >> (24 - 8 * i)));
    return true;
}

// The second run's sums started at 1, hence the base - 1, and the first run's s1 counts once more
// for every byte of the second, hence rem * s1. Joining "a" (98, 98) and "b" (99, 99, length 1)
// gives s1 = 98 + 99 - 1 = 196 and s2 = 98 + 98 + 99 - 1 = 294, the sums of "ab".
uint32_t Adler32Join(uint32_t first, uint32_t second, size_t secondLength)
{
    constexpr uint32_t base = 65521;
    const uint32_t rem = static_cast<uint32_t>(secondLength % base);
    uint32_t s1 = first & 0xFFFF;
    uint32_t s2 = static_cast<uint32_t>((static_cast<uint64_t>(rem) * s1) % base);
    s1 += (second & 0xFFFF) + base - 1;
    s2 += (first >> 16) + (second >> 16) + base - rem;
    if (s1 >= base)
        s1 -= base;
    if (s1 >= base)
        s1 -= base;
    if (s2 >= 2 * base)
        s2 -= 2 * base;
    if (s2 >= base)
        s2 -= base;
    return s2 << 16 | s1;
}

} // namespace studio
