// The engine's own PNG reader, for the files the engine writes (project files and drafts): 8-bit
// RGBA or RGB, not interlaced, any of the five row filters. Anything else, and anything damaged,
// is refused with a reason; a partial picture is never returned.
//
// The deflate data is inflated by the platform's inflater (libdeflate natively, fflate in the
// browser, the engine's own where the browser has no fflate), which the backend sets at start-up,
// into a buffer of exactly the size the header declares: a stream that would inflate to more is
// refused, so a small file cannot claim a huge amount of memory beyond what its checked dimensions
// allow. Any thread.
#pragma once

#include "engine/gfx/PixelImage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace studio {

// Inflates raw deflate data (RFC 1951) into exactly `size` bytes; empty when the data is damaged
// or does not inflate to exactly that size. Implementations may be called from any thread.
class Inflater {
public:
    virtual ~Inflater() = default;
    virtual std::optional<std::vector<uint8_t>> InflateRaw(std::span<const uint8_t> deflated, size_t size) = 0;
};

// Set by the backend at start-up; before that, and where none is set, the engine's own
// (EngineInflater).
void SetPlatformInflater(std::shared_ptr<Inflater> inflater);
std::shared_ptr<Inflater> PlatformInflater();

struct PngLimits {
    int maxSide = 16384;
    uint64_t maxPixels = uint64_t{64} << 20; // 64 MP
};

struct PngDecodeResult {
    std::unique_ptr<PixelImage> image; // RGBA32, bottom row first; null on failure
    std::string error;
};

PngDecodeResult DecodePng(std::span<const uint8_t> file, const PngLimits& limits = {});
// The width and height a PNG header declares, without decoding; none when it has no header.
std::optional<std::pair<int, int>> PngSize(std::span<const uint8_t> file);

} // namespace studio
