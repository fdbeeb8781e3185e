// The checksums of PNG and zlib streams.
#pragma once

#include <cstddef>
#include <cstdint>

namespace studio {

// CRC-32 as PNG chunks use it (ISO 3309, reflected, initial and final XOR 0xFFFFFFFF),
// continuing from crc (0 for a fresh one).
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
// Adler-32 as zlib streams end with it, continuing from adler (1 for a fresh one).
uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler = 1);

} // namespace studio
