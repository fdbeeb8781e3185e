// Raw-deflate inflation on the web for the engine's PNG reader and the project archive: fflate's
// streaming inflate, stopped as soon as the output would pass the size the caller expects; the
// engine's own inflate where the page has no fflate (its script blocked or never loaded).
#pragma once

#include "engine/gfx/PngDecoder.h"

namespace studio {

class WebInflater final : public Inflater {
public:
    std::optional<std::vector<uint8_t>> InflateRaw(std::span<const uint8_t> deflated, size_t size) override;
};

} // namespace studio
