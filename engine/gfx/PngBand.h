// One band of a PNG's rows as an IDAT chunk of its own, so that several workers can deflate the
// bands of one picture at once and the page join them: the rows filtered "up", the band's top
// row "sub" (so no band needs another's rows), deflated by FastDeflate (whose outputs join), in
// a chunk with its CRC. The file is then: signature, IHDR, an IDAT holding the zlib header
// (0x78 0x01), the bands' chunks top band first, an IDAT holding the final empty stored block
// and the Adler-32 of every band's filtered rows in order (joined from each band's own), IEND.
#pragma once

#include "engine/gfx/FastDeflate.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace studio {

struct PngBand {
    std::vector<uint8_t> chunk; // length, "IDAT", deflate blocks, CRC
    uint32_t adler = 1;         // Adler-32 of the filtered rows
    size_t filteredSize = 0;    // their length, (width * channels + 1) * rows
};

// rows: the band bottom row first, width * channels bytes apart (channels 3 or 4). False when
// the sizes are out of range.
bool EncodePngBand(const uint8_t* bottomFirstRows, int width, int channels, int rows, FastDeflate& deflate,
    std::vector<uint8_t>& filteredScratch, PngBand& out);

// The Adler-32 of two runs of bytes one after the other, from each one's and the second's length.
uint32_t Adler32Join(uint32_t first, uint32_t second, size_t secondLength);

} // namespace studio
