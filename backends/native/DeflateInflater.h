// Native raw-deflate inflation for the engine's PNG reader and the project archive, on
// libdeflate: whole-buffer, into exactly the size the caller expects. A decompressor is made per
// call, so it may run on any thread at once.
#pragma once

#include "engine/gfx/PngDecoder.h"

namespace studio {

class DeflateInflater final : public Inflater {
public:
    std::optional<std::vector<uint8_t>> InflateRaw(std::span<const uint8_t> deflated, size_t size) override;
};

} // namespace studio
