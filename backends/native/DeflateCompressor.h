// Native zlib compression for the PNG writer, on libdeflate (whole-buffer, no streaming).
//
// Level 1 is the default: on screen captures it is several times faster than zlib's default
// level for files only slightly larger. Levels run 1 (fastest) to 12 (smallest); 0 stores.
#pragma once

#include "engine/gfx/PngEncoder.h"

struct libdeflate_compressor;

namespace studio {

class DeflateCompressor final : public ZlibCompressor {
public:
    static constexpr int defaultLevel = 1;

    // Levels outside 0..12 are clamped into it.
    explicit DeflateCompressor(int level = defaultLevel);
    ~DeflateCompressor() override;
    DeflateCompressor(const DeflateCompressor&) = delete;
    DeflateCompressor& operator=(const DeflateCompressor&) = delete;

    int Level() const { return level; }
    void SetLevel(int newLevel);

    std::optional<std::vector<uint8_t>> Compress(std::span<const uint8_t> input) override;

private:
    int level;
    libdeflate_compressor* compressor = nullptr;
};

} // namespace studio
