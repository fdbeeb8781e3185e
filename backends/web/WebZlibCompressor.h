// Deflate for the PNG writer on the web: fflate's synchronous zlib (loaded by the page after its
// first frame), fast at its low levels and well kept. Level 1 matches the native default. Until
// the script is there, or if it never comes or fails, the stream is made of stored blocks: a
// larger file, never a failed save.
#pragma once

#include "engine/gfx/PngEncoder.h"

namespace studio {

class WebZlibCompressor final : public ZlibCompressor {
public:
    explicit WebZlibCompressor(int level = 1) : level(std::clamp(level, 0, 9)) {}
    std::optional<std::vector<uint8_t>> Compress(std::span<const uint8_t> input) override;

private:
    int level;
};

} // namespace studio
