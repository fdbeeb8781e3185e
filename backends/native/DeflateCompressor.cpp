/*
 * Compresses whole buffers into zlib streams with one libdeflate compressor, kept between calls
 * and replaced only when the level changes. A failed allocation leaves it null, which Compress
 * reports on every call.
 */
#include "backends/native/DeflateCompressor.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <libdeflate.h>

namespace studio {

DeflateCompressor::DeflateCompressor(int newLevel)
    : level(std::clamp(newLevel, 0, 12))
{
    compressor = libdeflate_alloc_compressor(level);
}

DeflateCompressor::~DeflateCompressor() { libdeflate_free_compressor(compressor); }

void DeflateCompressor::SetLevel(int newLevel)
{
    newLevel = std::clamp(newLevel, 0, 12);
    // A null compressor never counts as up to date, so setting the same level again retries a
    // failed allocation.
    if (newLevel == level && compressor)
        return;
    libdeflate_free_compressor(compressor);
    level = newLevel;
    compressor = libdeflate_alloc_compressor(level);
}

std::optional<std::vector<uint8_t>> DeflateCompressor::Compress(std::span<const uint8_t> input)
{
    if (!compressor) {
        Log::Error("PNG compression is unavailable: libdeflate could not allocate a compressor");
        return std::nullopt;
    }
    // The bound is the worst case for this input size; the buffer is cut to the real length
    // afterwards.
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor, input.size()));
    const size_t written = libdeflate_zlib_compress(compressor, input.data(), input.size(), out.data(), out.size());
    if (written == 0) {
        Log::Error("PNG compression failed ({} bytes in)", input.size());
        return std::nullopt;
    }
    out.resize(written);
    return out;
}

} // namespace studio
