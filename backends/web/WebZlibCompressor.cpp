#include "backends/web/WebZlibCompressor.h"

#include "engine/core/Log.h"

#include <cstdlib>

extern "C" int studio_zlib_compress(const uint8_t* input, int length, int level, uint8_t** out);

namespace studio {

std::optional<std::vector<uint8_t>> WebZlibCompressor::Compress(std::span<const uint8_t> input)
{
    uint8_t* compressed = nullptr;
    const int n = studio_zlib_compress(input.data(), static_cast<int>(input.size()), level, &compressed);
    if (n < 0 || !compressed) {
        Log::Error("PNG: the page's deflate (fflate) is missing or failed; the picture was not encoded.");
        return std::nullopt;
    }
    std::vector<uint8_t> out(compressed, compressed + n);
    std::free(compressed);
    return out;
}

} // namespace studio
