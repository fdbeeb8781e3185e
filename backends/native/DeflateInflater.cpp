#include "backends/native/DeflateInflater.h"

#include <libdeflate.h>

#include <memory>

namespace studio {

std::optional<std::vector<uint8_t>> DeflateInflater::InflateRaw(std::span<const uint8_t> deflated, size_t size)
{
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> d(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!d)
        return std::nullopt;
    std::vector<uint8_t> out(size);
    size_t actual = 0;
    // Into exactly `size` bytes: more would be refused as INSUFFICIENT_SPACE, less as a short read.
    const libdeflate_result r = libdeflate_deflate_decompress(d.get(), deflated.data(), deflated.size(), out.data(),
        out.size(), &actual);
    if (r != LIBDEFLATE_SUCCESS || actual != size)
        return std::nullopt;
    return out;
}

} // namespace studio
