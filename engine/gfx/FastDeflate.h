// A small, fast deflate encoder (RFC 1951): greedy LZ77 matches found through one hash table of
// 4-byte prefixes, coded in dynamic Huffman blocks (stored where those would be larger). About
// zlib's fastest level in size; for the browser's PNG band workers, which have no zlib and whose
// JavaScript deflate cost more in start-up compiling than in deflating (natively libdeflate serves).
//
// Each call codes its input on its own (no match reaches into an earlier call's bytes) and ends
// on a byte boundary with an empty stored block that is not final, so the outputs of separate
// calls, from one encoder or several, join into one stream in any grouping; a stream so joined is
// closed by a final block (an empty stored one: 0x01 0x00 0x00 0xFF 0xFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace studio {

class FastDeflate {
public:
    FastDeflate();

    // Appends the deflate blocks of input to out.
    void Compress(const uint8_t* input, size_t size, std::vector<uint8_t>& out);

private:
    // The block of input[0, size), whose tokens are the first `tokens` of litLen and dist.
    void WriteBlock(const uint8_t* input, size_t size, size_t tokens, std::vector<uint8_t>& out);

    std::vector<int32_t> head;    // newest position of each hash, -1 when none
    std::vector<uint16_t> litLen; // per token: literal 0..255, or 256 + length - 3
    std::vector<uint16_t> dist;   // per token: the match's distance, 0 for a literal
    uint64_t bits = 0;            // bits not yet written, the oldest lowest
    int bitCount = 0;
};

} // namespace studio
