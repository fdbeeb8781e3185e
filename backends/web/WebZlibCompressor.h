// Deflate for the PNG writer on the web: fflate's synchronous zlib (loaded by the page before
// the app), fast at its low levels and well kept. Level 1 matches the native default.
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
