// libpng as an application would call it, with nothing tuned: the alternative our PNG writer is
// measured against.
#pragma once

#include "engine/gfx/PixelImage.h"

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace studio::bench {

// A libpng write callback that appends to the std::vector<uint8_t> given as the io pointer.
void AppendToVector(png_structp png, png_bytep data, size_t length);

// An RGB picture (bottom row first, as the device reads it) encoded at libpng's defaults.
std::vector<uint8_t> EncodeWithLibpng(const PixelImage& image);

} // namespace studio::bench
