/*
 * Compresses bytes to raw deflate in one greedy pass that tries a single earlier position per hash
 * slot. Compress turns its input into tokens in litLen and dist, and passes them to WriteBlock
 * when the buffers are full or the input ends. WriteBlock builds Huffman codes for those tokens,
 * or stores the raw bytes where that is estimated smaller. Bits short of a whole byte carry over
 * between blocks in bits and bitCount, through short-lived BitSinks. No block is marked as the
 * last, so the output is a piece of a stream that something else has to end.
 */
#include "engine/gfx/FastDeflate.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace studio {

namespace {

constexpr int kHashBits = 15;
constexpr size_t kWindow = 32768;
// Deflate allows matches of 3, but 4 bytes can be hashed and compared with a single 32-bit load.
constexpr size_t kMinMatch = 4;
constexpr size_t kMaxMatch = 258;
// Tokens coded with one set of Huffman codes: enough to pay for the block's code tables, few
// enough that the codes follow the data.
constexpr size_t kBlockTokens = size_t(1) << 15;
constexpr size_t kMaxStored = 65535;

constexpr int kLitLenSymbols = 286;
constexpr int kDistSymbols = 30;
constexpr int kCodeLengthSymbols = 19;

constexpr std::array<uint16_t, 29> kLengthBase { 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43,
    51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258 };
constexpr std::array<uint8_t, 29> kLengthExtra { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4,
    5, 5, 5, 5, 0 };
constexpr std::array<uint16_t, 30> kDistBase { 1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385,
    513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577 };
constexpr std::array<uint8_t, 30> kDistExtra { 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10,
    10, 11, 11, 12, 12, 13, 13 };
constexpr std::array<uint8_t, 19> kCodeLengthOrder { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1,
    15 };

struct CodeTables {
    std::array<uint8_t, kMaxMatch + 1> lengthCode {}; // by match length: index into kLengthBase
    std::array<uint8_t, 512> distCode {};             // distance - 1 below 256, else 256 + ((distance - 1) >> 7)
};

constexpr CodeTables MakeCodeTables()
{
    CodeTables t {};
    for (int code = 0; code < 29; ++code) {
        // Length 258 has code 28 to itself with no extra bits, so code 27 stops at 257.
        const int end = code == 28 ? static_cast<int>(kMaxMatch) + 1 : kLengthBase[code + 1];
        for (int length = kLengthBase[code]; length < end; ++length)
            t.lengthCode[length] = static_cast<uint8_t>(code);
    }
    for (int code = 0; code < 30; ++code) {
        const int end = code == 29 ? static_cast<int>(kWindow) + 1 : kDistBase[code + 1];
        // Above 256 an entry stands for 128 distances, which works because those codes' ranges
        // start and end on such steps: 257 and 384 both land on entry 258, code 16.
        for (int d = kDistBase[code]; d < end; ++d)
            t.distCode[d <= 256 ? d - 1 : 256 + ((d - 1) >> 7)] = static_cast<uint8_t>(code);
    }
    return t;
}

constexpr CodeTables kCodes = MakeCodeTables();

inline int DistCode(uint32_t d) { return kCodes.distCode[d <= 256 ? d - 1 : 256 + ((d - 1) >> 7)]; }

inline uint32_t Load32(const uint8_t* p)
{
    // Copied rather than read through a cast pointer, as p may have any alignment.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// How many bytes a and b have alike from the start, at least kMinMatch (known alike) and at
// most most.
inline size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t most)
{
    // The caller has already compared these four bytes, so most must be at least 4.
    size_t length = kMinMatch;
    while (length + 8 <= most) {
        const uint64_t diff = Load64(a + length) ^ Load64(b + length);
        // On a little-endian machine the lowest differing bit lies in the first differing byte:
        // bit 17 gives 17 >> 3 = 2 more equal bytes.
        if (diff)
            return length + (static_cast<size_t>(__builtin_ctzll(diff)) >> 3);
        length += 8;
    }
    // The tail of under eight bytes goes singly, so no load reads past the input.
    while (length < most && a[length] == b[length])
        ++length;
    return length;
}

// Code lengths of a Huffman code for freq, none longer than limit; unused symbols get 0. At
// least two symbols get a code (a decoder may refuse a code of one), so a lone used symbol is
// paired with another.
void BuildLengths(const uint32_t* freqIn, int n, int limit, uint8_t* lengths)
{
    std::array<uint32_t, kLitLenSymbols> freq {};
    std::copy(freqIn, freqIn + n, freq.begin());
    int used = 0;
    for (int i = 0; i < n; ++i)
        used += freq[i] > 0;
    // A block without matches has no distance symbols at all; symbols 0 and 1 are then added here
    // and get one bit each.
    for (int i = 0; used < 2 && i < n; ++i)
        if (!freq[i]) {
            freq[i] = 1;
            ++used;
        }
    std::array<uint16_t, kLitLenSymbols> leaves {};
    // Parents and weights of leaves (0..used-1, by rising weight) then inner nodes (in the order
    // made, which is by rising weight as well).
    std::array<uint32_t, 2 * kLitLenSymbols> weight {};
    std::array<int16_t, 2 * kLitLenSymbols> parent {};
    std::array<uint8_t, 2 * kLitLenSymbols> depth {};
    // Each round that comes out too deep halves the weights, with | 1 keeping used symbols above
    // 0. At worst all weights reach 1, where 286 symbols need 9 levels and 19 need 5, within the
    // limits of 15 and 7 used here, so the loop ends.
    for (;;) {
        int count = 0;
        for (int i = 0; i < n; ++i)
            if (freq[i])
                leaves[count++] = static_cast<uint16_t>(i);
        std::stable_sort(leaves.begin(), leaves.begin() + count, [&](uint16_t a, uint16_t b) { return freq[a] < freq[b]; });
        for (int i = 0; i < count; ++i)
            weight[i] = freq[leaves[i]];
        // Two queues: leaves in order, inner nodes as they are made.
        int leaf = 0, inner = count, made = count;
        // Takes the lighter front of the two queues. A tie goes to the leaf, which keeps the tree
        // as shallow as its weights allow.
        const auto take = [&]() {
            if (leaf < count && (inner >= made || weight[leaf] <= weight[inner]))
                return leaf++;
            return inner++;
        };
        // Joining count leaves takes count - 1 inner nodes, and the last one made is the root.
        // Weights 1, 1, 2 join as 1 + 1 = 2, then 2 + 2 = 4, giving depths 2, 2 and 1.
        while (made < 2 * count - 1) {
            const int a = take(), b = take();
            weight[made] = weight[a] + weight[b];
            parent[a] = parent[b] = static_cast<int16_t>(made);
            ++made;
        }
        depth[made - 1] = 0;
        int longest = 0;
        // A parent is always made after its children, so going down from the root finds its depth
        // already set.
        for (int i = made - 2; i >= 0; --i) {
            depth[i] = static_cast<uint8_t>(depth[parent[i]] + 1);
            longest = std::max<int>(longest, depth[i]);
        }
        if (longest <= limit) {
            std::fill(lengths, lengths + n, uint8_t(0));
            for (int i = 0; i < count; ++i)
                lengths[leaves[i]] = depth[i];
            return;
        }
        // Too deep: flatten the weights and build again; a few rounds at most.
        for (int i = 0; i < n; ++i)
            if (freq[i])
                freq[i] = (freq[i] >> 1) | 1;
    }
}

// Canonical codes for lengths, bit-reversed as deflate sends them (first bit lowest).
void MakeCodes(const uint8_t* lengths, int n, uint16_t* codes)
{
    std::array<uint16_t, 16> count {}, next {};
    for (int i = 0; i < n; ++i)
        ++count[lengths[i]];
    // Unused symbols must not shift the first code of length 1.
    count[0] = 0;
    uint16_t code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = static_cast<uint16_t>((code + count[bits - 1]) << 1);
        next[bits] = code;
    }
    for (int i = 0; i < n; ++i) {
        const int len = lengths[i];
        if (!len) {
            codes[i] = 0;
            continue;
        }
        // The sink fills from the lowest bit while a decoder expects a code's top bit first, so
        // code 110 is kept as 011.
        uint32_t c = next[len]++, reversed = 0;
        for (int b = 0; b < len; ++b) {
            reversed = (reversed << 1) | (c & 1);
            c >>= 1;
        }
        codes[i] = static_cast<uint16_t>(reversed);
    }
}

// Works on the caller's bit buffer by reference, so one sink can go on where another stopped.
// Bytes may be added to the output directly only after Align, or they would land ahead of waiting
// bits.
class BitSink {
public:
    BitSink(std::vector<uint8_t>& out, uint64_t& bits, int& count)
        : out(out)
        , bits(bits)
        , count(count)
    {
    }
    // n <= 32 bits of value, which holds no higher bit.
    void Put(uint32_t value, int n)
    {
        // Fewer than 32 bits wait between calls, so up to 32 more still fit in 64.
        bits |= uint64_t(value) << count;
        count += n;
        if (count >= 32) {
            const uint32_t word = static_cast<uint32_t>(bits);
            out.push_back(uint8_t(word));
            out.push_back(uint8_t(word >> 8));
            out.push_back(uint8_t(word >> 16));
            out.push_back(uint8_t(word >> 24));
            bits >>= 32;
            count -= 32;
        }
    }
    // Pads with zero bits to the next byte and writes out every whole byte.
    void Align()
    {
        while (count > 0) {
            out.push_back(uint8_t(bits));
            bits >>= 8;
            count = std::max(0, count - 8);
        }
        bits = 0;
    }

private:
    std::vector<uint8_t>& out;
    uint64_t& bits;
    int& count;
};

} // namespace

FastDeflate::FastDeflate()
    : head(size_t(1) << kHashBits, -1)
{
    // One index in both buffers is one token. A dist of 0 marks a literal with its byte in litLen;
    // otherwise dist is the match distance and litLen holds the length plus 253.
    litLen.resize(kBlockTokens);
    dist.resize(kBlockTokens);
}

void FastDeflate::Compress(const uint8_t* in, size_t n, std::vector<uint8_t>& out)
{
    // Positions left by an earlier call refer to another input and must not be followed.
    std::fill(head.begin(), head.end(), -1);
    out.reserve(out.size() + n + n / 8 + 64);
    size_t p = 0;
    while (p < n) {
        const size_t blockStart = p;
        size_t t = 0;
        // Blocks are cut by tokens, not bytes, so a block of long matches can cover far more than
        // 65535 bytes of input.
        while (p < n && t < kBlockTokens) {
            // The last three bytes can't be loaded as four, so positions there go out as literals.
            if (p + kMinMatch <= n) {
                const uint32_t v = Load32(in + p);
                // The top 15 bits of the product pick one of the 32768 slots.
                const uint32_t h = (v * 0x9E3779B1u) >> (32 - kHashBits);
                const int32_t candidate = head[h];
                head[h] = static_cast<int32_t>(p);
                // Different bytes can share a slot, so the four bytes themselves are compared.
                // Each slot keeps just its latest position, which is always before p, so the
                // distance is at least 1.
                if (candidate >= 0 && p - static_cast<size_t>(candidate) <= kWindow && Load32(in + candidate) == v) {
                    const size_t length = MatchLength(in + p, in + candidate, std::min(kMaxMatch, n - p));
                    // Lengths 4 to 258 become 257 to 511, which fits the 16-bit buffer.
                    litLen[t] = static_cast<uint16_t>(256 + length - kMinMatch + 1);
                    dist[t++] = static_cast<uint16_t>(p - static_cast<size_t>(candidate));
                    // The match's last position, so a run that goes on finds it.
                    const size_t last = p + length - 1;
                    // In 1000 equal bytes the first match covers positions 1 to 258; the next one,
                    // from 259, then finds 258 at distance 1. The check keeps the load inside the
                    // input.
                    if (last + kMinMatch <= n)
                        head[(Load32(in + last) * 0x9E3779B1u) >> (32 - kHashBits)] = static_cast<int32_t>(last);
                    p += length;
                    continue;
                }
            }
            litLen[t] = in[p];
            dist[t++] = 0;
            ++p;
        }
        WriteBlock(in + blockStart, p - blockStart, t, out);
    }
    // An empty stored block that is not the last: the stream ends on a byte.
    BitSink sink(out, bits, bitCount);
    sink.Put(0, 3);
    sink.Align();
    out.insert(out.end(), { 0x00, 0x00, 0xFF, 0xFF });
}

void FastDeflate::WriteBlock(const uint8_t* input, size_t size, size_t tokens, std::vector<uint8_t>& out)
{
    std::array<uint32_t, kLitLenSymbols> litFreq {};
    std::array<uint32_t, kDistSymbols> distFreq {};
    for (size_t i = 0; i < tokens; ++i) {
        if (dist[i]) {
            // Turns the stored value back into the match length: 257 gives 257 - 256 + 3 = 4.
            ++litFreq[257 + kCodes.lengthCode[litLen[i] - 256 + kMinMatch - 1]];
            ++distFreq[DistCode(dist[i])];
        } else {
            ++litFreq[litLen[i]];
        }
    }
    // The end-of-block symbol is no token, but it is written once and so needs a code.
    litFreq[256] = 1;
    std::array<uint8_t, kLitLenSymbols + kDistSymbols> lengths {};
    uint8_t* litLengths = lengths.data();
    uint8_t* distLengths = lengths.data() + kLitLenSymbols;
    BuildLengths(litFreq.data(), kLitLenSymbols, 15, litLengths);
    BuildLengths(distFreq.data(), kDistSymbols, 15, distLengths);
    // Trailing unused symbols are left off, down to 257 and 1, the smallest counts the header can
    // express.
    int hlit = kLitLenSymbols, hdist = kDistSymbols;
    while (hlit > 257 && !litLengths[hlit - 1])
        --hlit;
    while (hdist > 1 && !distLengths[hdist - 1])
        --hdist;

    // The code lengths, litlen then distance as one sequence, run-length coded.
    std::array<uint8_t, kLitLenSymbols + kDistSymbols> sequence {};
    std::copy(litLengths, litLengths + hlit, sequence.begin());
    std::copy(distLengths, distLengths + hdist, sequence.begin() + hlit);
    const int total = hlit + hdist;
    struct Run {
        uint8_t symbol, extra;
    };
    std::array<Run, kLitLenSymbols + kDistSymbols> runs {};
    int runCount = 0;
    std::array<uint32_t, kCodeLengthSymbols> clFreq {};
    for (int i = 0; i < total;) {
        const uint8_t len = sequence[i];
        int same = 1;
        // A run may cross from the literal lengths into the distance lengths, since a decoder
        // reads them as one sequence.
        while (i + same < total && sequence[i + same] == len)
            ++same;
        if (len == 0 && same >= 3) {
            // Symbol 17 stands for 3 to 10 zeros and 18 for 11 to 138, so 150 zeros become two
            // 18s, of 138 and 12.
            const int take = std::min(same, 138);
            runs[runCount++] = take >= 11 ? Run { 18, static_cast<uint8_t>(take - 11) } : Run { 17, static_cast<uint8_t>(take - 3) };
            ++clFreq[runs[runCount - 1].symbol];
            i += take;
        } else if (len != 0 && same >= 4) {
            runs[runCount++] = { len, 0 };
            ++clFreq[len];
            // Symbol 16 repeats the length before it 3 to 6 times, so that length is sent first.
            // Ten 8s become an 8, a repeat of six and three single 8s.
            const int take = std::min(same - 1, 6);
            runs[runCount++] = { 16, static_cast<uint8_t>(take - 3) };
            ++clFreq[16];
            i += 1 + take;
        } else {
            runs[runCount++] = { len, 0 };
            ++clFreq[len];
            ++i;
        }
    }
    std::array<uint8_t, kCodeLengthSymbols> clLengths {};
    BuildLengths(clFreq.data(), kCodeLengthSymbols, 7, clLengths.data());
    int hclen = kCodeLengthSymbols;
    while (hclen > 4 && !clLengths[kCodeLengthOrder[hclen - 1]])
        --hclen;

    // Whichever is smaller: this block with its codes, or the same bytes stored.
    uint64_t dynamicBits = 3 + 5 + 5 + 4 + 3 * static_cast<uint64_t>(hclen);
    for (int r = 0; r < runCount; ++r)
        dynamicBits += clLengths[runs[r].symbol] + (runs[r].symbol == 16 ? 2 : runs[r].symbol == 17 ? 3 : runs[r].symbol == 18 ? 7 : 0);
    for (int s = 0; s < kLitLenSymbols; ++s)
        dynamicBits += static_cast<uint64_t>(litFreq[s]) * (litLengths[s] + (s >= 257 ? kLengthExtra[s - 257] : 0));
    for (int s = 0; s < kDistSymbols; ++s)
        dynamicBits += static_cast<uint64_t>(distFreq[s]) * (distLengths[s] + kDistExtra[s]);
    // Allows five bytes per stored block for its header, padding and length fields, plus one byte
    // over: 100 bytes count as (100 + 5) * 8 + 8 = 848 bits.
    const uint64_t storedBits = (size + (size / kMaxStored + 1) * 5) * 8 + 8;

    BitSink sink(out, bits, bitCount);
    if (storedBits < dynamicBits) {
        for (size_t at = 0; at < size;) {
            // The length field has 16 bits, so a larger block is split into several stored ones.
            const size_t len = std::min(kMaxStored, size - at);
            sink.Put(0, 3);
            sink.Align();
            out.insert(out.end(), { uint8_t(len), uint8_t(len >> 8), uint8_t(~len), uint8_t(~len >> 8) });
            out.insert(out.end(), input + at, input + at + len);
            at += len;
        }
        // Later blocks may still match into these bytes, as stored output is part of a decoder's
        // window too.
        return;
    }

    std::array<uint16_t, kLitLenSymbols> litCodes {};
    std::array<uint16_t, kDistSymbols> distCodes {};
    std::array<uint16_t, kCodeLengthSymbols> clCodes {};
    MakeCodes(litLengths, kLitLenSymbols, litCodes.data());
    MakeCodes(distLengths, kDistSymbols, distCodes.data());
    MakeCodes(clLengths.data(), kCodeLengthSymbols, clCodes.data());

    sink.Put(0b100, 3); // not the last block; dynamic Huffman codes (BTYPE 10)
    sink.Put(static_cast<uint32_t>(hlit - 257), 5);
    sink.Put(static_cast<uint32_t>(hdist - 1), 5);
    sink.Put(static_cast<uint32_t>(hclen - 4), 4);
    // Sent in deflate's fixed order, not by symbol, so that the tail cut off by hclen is all
    // zeros.
    for (int i = 0; i < hclen; ++i)
        sink.Put(clLengths[kCodeLengthOrder[i]], 3);
    for (int r = 0; r < runCount; ++r) {
        const Run run = runs[r];
        sink.Put(clCodes[run.symbol], clLengths[run.symbol]);
        if (run.symbol == 16)
            sink.Put(run.extra, 2);
        else if (run.symbol == 17)
            sink.Put(run.extra, 3);
        else if (run.symbol == 18)
            sink.Put(run.extra, 7);
    }
    for (size_t i = 0; i < tokens; ++i) {
        if (!dist[i]) {
            sink.Put(litCodes[litLen[i]], litLengths[litLen[i]]);
            continue;
        }
        // A match of length 20 at distance 300 goes out as symbol 269 with 20 - 19 = 1 in 2 bits,
        // then distance code 16 with 300 - 257 = 43 in 7 bits.
        const uint32_t length = litLen[i] - 256u + kMinMatch - 1;
        const int lc = kCodes.lengthCode[length];
        sink.Put(litCodes[257 + lc], litLengths[257 + lc]);
        if (kLengthExtra[lc])
            sink.Put(length - kLengthBase[lc], kLengthExtra[lc]);
        const int dc = DistCode(dist[i]);
        sink.Put(distCodes[dc], distLengths[dc]);
        if (kDistExtra[dc])
            sink.Put(dist[i] - kDistBase[dc], kDistExtra[dc]);
    }
    // There is no padding after this symbol; the next block's header follows in the very next bit.
    sink.Put(litCodes[256], litLengths[256]);
}

} // namespace studio
