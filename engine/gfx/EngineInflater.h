// The engine's own inflate (RFC 1951): stored, fixed and dynamic Huffman blocks, with no library
// behind it. The default before a backend installs its platform's inflater, and what the browser
// falls back on when its deflate script never loaded, so a draft or project still opens.
//
// Codes of up to ten bits are looked up in one table, longer ones (rare symbols) are walked bit by
// bit. Damaged data of any kind is refused, never read or written past its buffers; the output is
// exactly `size` bytes or nothing. Any thread; one instance may serve several at once.
#pragma once

#include "engine/gfx/PngDecoder.h"

namespace studio {

class EngineInflater final : public Inflater {
public:
    std::optional<std::vector<uint8_t>> InflateRaw(std::span<const uint8_t> deflated, size_t size) override;
};

} // namespace studio
