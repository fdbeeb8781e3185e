// Photo-like test pictures for the benchmarks: smooth gradients, soft blobs, hard-edged shapes,
// textured value noise and a little per-pixel grain, so compressors and decoders see what a
// photo montage gives them rather than a flat colour. Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <vector>

namespace studio::bench {

// Top row first, channels 3 (RGB) or 4 (RGBA, opaque).
std::vector<uint8_t> PhotoLikePixels(int width, int height, int channels, uint32_t seed = 1);

} // namespace studio::bench
