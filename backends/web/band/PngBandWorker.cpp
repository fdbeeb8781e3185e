// The PNG band workers' own WebAssembly: a module of its own, without the app, that each band
// worker (library_studio.js, $StudioBands) instantiates from the page's compiled copy. The
// worker copies a band's rows into the input, encodes, and takes the chunk and its sums back.
#include "engine/gfx/PngBand.h"

#include <emscripten/emscripten.h>

namespace {
std::vector<uint8_t> input, filtered;
studio::FastDeflate* deflate = nullptr;
studio::PngBand band;
} // namespace

extern "C" {

// Room for a band of bytes; where to copy them.
EMSCRIPTEN_KEEPALIVE uint8_t* png_band_input(size_t bytes)
{
    input.resize(bytes);
    return input.data();
}

// The band in the input, bottom row first; the chunk's length, 0 when the sizes are wrong.
EMSCRIPTEN_KEEPALIVE size_t png_band_encode(int width, int channels, int rows)
{
    if (!deflate)
        deflate = new studio::FastDeflate();
    if (static_cast<size_t>(width) * static_cast<size_t>(channels) * static_cast<size_t>(rows) > input.size()
        || !studio::EncodePngBand(input.data(), width, channels, rows, *deflate, filtered, band))
        return 0;
    return band.chunk.size();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* png_band_chunk() { return band.chunk.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t png_band_adler() { return band.adler; }
EMSCRIPTEN_KEEPALIVE size_t png_band_filtered_size() { return band.filteredSize; }

} // extern "C"
