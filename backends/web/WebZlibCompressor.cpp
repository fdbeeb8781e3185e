/*
 * Compresses through a C function that hands back a heap buffer, copies the result into a vector,
 * and turns to stored blocks when that call fails.
 */
#include "backends/web/WebZlibCompressor.h"

#include "engine/core/Log.h"

#include <cstdlib>

extern "C" int studio_zlib_compress(const uint8_t* input, int length, int level, uint8_t** out);

namespace studio {

std::optional<std::vector<uint8_t>> WebZlibCompressor::Compress(std::span<const uint8_t> input)
{
    uint8_t* compressed = nullptr;
    // The C call takes an int length, so a larger input skips it and joins the failure path.
    const int n = input.size() > 0x7FFFFFFF ? -1
                                            : studio_zlib_compress(input.data(), static_cast<int>(input.size()), level, &compressed);
    if (n < 0 || !compressed) {
        // Stored blocks need no script: the file is larger, but the save goes on.
        static bool told = false;
        if (!told) {
            told = true;
            Log::Warning("PNG: the page's deflate (fflate) is missing or failed; pictures are written uncompressed.");
        }
        // Still null when the call was skipped, which free accepts.
        std::free(compressed);
        return StoredZlibCompressor().Compress(input);
    }
    std::vector<uint8_t> out(compressed, compressed + n);
    std::free(compressed);
    return out;
}

} // namespace studio
