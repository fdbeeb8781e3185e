/*
 * Inflates raw deflate data to a size the caller knows beforehand, choosing between page and
 * engine on each call.
 */
#include "backends/web/WebInflater.h"

#include "engine/gfx/EngineInflater.h"

extern "C" int studio_inflate_raw(const uint8_t* input, int length, uint8_t* out, int size);
extern "C" int studio_inflate_available();

namespace studio {

std::optional<std::vector<uint8_t>> WebInflater::InflateRaw(std::span<const uint8_t> deflated, size_t size)
{
    // The page takes both lengths as int; larger values would not survive the casts below.
    if (size > 0x7FFFFFFF || deflated.size() > 0x7FFFFFFF)
        return std::nullopt;
    if (!studio_inflate_available())
        return EngineInflater().InflateRaw(deflated, size);
    std::vector<uint8_t> out(size);
    const int n = studio_inflate_raw(deflated.data(), static_cast<int>(deflated.size()), out.data(), static_cast<int>(size));
    // With size 100, an answer of 99 yields nullopt, not a part-filled buffer.
    if (n != static_cast<int>(size))
        return std::nullopt;
    return out;
}

} // namespace studio
