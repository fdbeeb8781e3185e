/*
 * Decodes a raw deflate stream into a buffer whose exact size the caller gives. Inflate::Run reads
 * each block's header and picks Stored, Fixed or Dynamic; the two Huffman kinds fill the shared
 * litLen and dist tables, then go through Codes, which writes literals and copies matches from the
 * output so far. BitReader feeds zeros past the end of the input, so its callers must test Overrun
 * to fail. The written count runs across blocks, so a match may reach into an earlier one.
 */
#include "engine/gfx/EngineInflater.h"

#include <array>
#include <cstring>

namespace studio {

namespace {

// Gives 1024 entries per table. It must not exceed 15, as an entry keeps the code's length in its
// low four bits.
constexpr int kFastBits = 10;
constexpr int kMaxBits = 15;

// Indexed by symbol - 257: symbol 266 has base 13 and one extra bit, so it covers lengths 13 and
// 14.
constexpr uint16_t kLengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99,
    115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025,
    1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12,
    13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Least significant bit first, as deflate packs everything but Huffman codes.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> in) : in(in) {}

    // At least 57 bits in the buffer afterwards; past the end it reads zeros, which Overrun tells.
    void Refill()
    {
        // Stops above 56 bits, where another whole byte would not fit in 64.
        while (count <= 56) {
            const uint64_t b = at < in.size() ? in[at] : 0;
            // Moves on even past the end, because Overrun works from this position.
            ++at;
            bits |= b << count;
            count += 8;
        }
    }
    uint32_t Peek(int n) const { return static_cast<uint32_t>(bits & ((uint64_t{1} << n) - 1)); }
    void Drop(int n)
    {
        bits >>= n;
        count -= n;
    }
    uint32_t Take(int n)
    {
        const uint32_t v = Peek(n);
        Drop(n);
        return v;
    }
    // Bits loaded but not consumed are taken off, so reading ahead is no overrun: with 2 input
    // bytes, at = 8 and 50 bits left, only 14 of the 16 bits are used.
    bool Overrun() const { return at * 8 - static_cast<size_t>(count) > in.size() * 8; }
    // Drops the bits up to the next byte, then hands the buffer's whole bytes back to the input.
    void AlignToByte()
    {
        Drop(count % 8);
        // Undoes the reading ahead: after a refill from empty and a 3-bit header, 61 bits are
        // left, 5 are dropped and 7 bytes go back, so at falls from 8 to 1.
        at -= static_cast<size_t>(count / 8);
        bits = 0;
        count = 0;
    }
    size_t Position() const { return at; }
    void Skip(size_t n) { at += n; }

private:
    std::span<const uint8_t> in;
    size_t at = 0;
    uint64_t bits = 0;
    int count = 0;
};

// A canonical Huffman code: a table for codes up to kFastBits (entry: symbol << 4 | length, 0 where
// a longer code or none starts) and, for the rest, the counts and symbols in canonical order.
struct Huffman {
    std::array<uint16_t, 1 << kFastBits> fast {};
    std::array<uint16_t, kMaxBits + 1> counts {};
    std::array<uint16_t, 288> symbols {};

    // False where the lengths over-subscribe the code, or leave codes unused with more than one
    // symbol (as zlib refuses them; a lone code, or none, is a valid stream's). A code never
    // assigned is refused when it is met.
    bool Build(const uint8_t* lengths, int n)
    {
        counts.fill(0);
        fast.fill(0);
        for (int s = 0; s < n; ++s)
            ++counts[lengths[s]];
        // Length 0 means no code, so these symbols must not take up code space or shift the first
        // codes.
        counts[0] = 0;
        // left is the number of codes still free at the current length: lengths 1, 2, 2 leave 1
        // and then 0, a complete code.
        int left = 1, used = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            left = (left << 1) - counts[len];
            used += counts[len];
            if (left < 0)
                return false;
        }
        if (left > 0 && used > 1)
            return false;
        std::array<uint16_t, kMaxBits + 2> offsets {};
        for (int len = 1; len <= kMaxBits; ++len)
            offsets[len + 1] = static_cast<uint16_t>(offsets[len] + counts[len]);
        std::array<uint32_t, kMaxBits + 1> next {};
        uint32_t code = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            // The first code of each length follows from the shorter ones: lengths 1, 2, 2 give 0,
            // then (0 + 1) << 1 = 2, so the codes are 0, 10 and 11.
            code = (code + counts[len - 1]) << 1;
            next[len] = code;
        }
        for (int s = 0; s < n; ++s) {
            const int len = lengths[s];
            if (len == 0)
                continue;
            symbols[offsets[len]++] = static_cast<uint16_t>(s);
            const uint32_t c = next[len]++;
            if (len > kFastBits)
                continue;
            // The reader holds a code's first bit lowest, so the table is indexed by the reversed
            // code.
            uint32_t reversed = 0;
            for (int i = 0; i < len; ++i)
                reversed |= ((c >> i) & 1) << (len - 1 - i);
            // The bits above the code belong to whatever follows it, so every index that ends in
            // the code gets the entry: a 2-bit code fills 256 of the 1024.
            for (uint32_t r = reversed; r < (1u << kFastBits); r += 1u << len)
                fast[r] = static_cast<uint16_t>(s << 4 | len);
        }
        return true;
    }

    // The next symbol, or -1 for a code that was never assigned. Needs 15 bits in the reader.
    int Decode(BitReader& r) const
    {
        const uint16_t e = fast[r.Peek(kFastBits)];
        if (e != 0) {
            r.Drop(e & 15);
            return e >> 4;
        }
        const uint32_t bits = r.Peek(kMaxBits);
        // first is the first code of the current length and index the place of its symbol in
        // canonical order. The walk starts at length 1, although the table has covered the short
        // codes, because both values build up from the lengths before.
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= static_cast<int>((bits >> (len - 1)) & 1);
            const int count = counts[len];
            if (code - first < count) {
                r.Drop(len);
                return symbols[static_cast<size_t>(index + code - first)];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }
};

class Inflate {
public:
    Inflate(std::span<const uint8_t> in, uint8_t* out, size_t size) : reader(in), in(in), out(out), size(size) {}

    bool Run()
    {
        for (;;) {
            // This refill covers the header's 3 bits and the 14 bits of counts that Dynamic takes
            // next.
            reader.Refill();
            const bool last = reader.Take(1) != 0;
            const uint32_t type = reader.Take(2);
            bool ok = false;
            if (type == 0)
                ok = Stored();
            else if (type == 1)
                ok = Fixed();
            else if (type == 2)
                ok = Dynamic();
            if (!ok || reader.Overrun())
                return false;
            // Output short of size is a failure as well; input after the last block is not looked
            // at.
            if (last)
                return written == size;
        }
    }

private:
    bool Stored()
    {
        reader.AlignToByte();
        const size_t at = reader.Position();
        if (at + 4 > in.size())
            return false;
        const size_t len = in[at] | size_t {in[at + 1]} << 8;
        const size_t nlen = in[at + 2] | size_t {in[at + 3]} << 8;
        // The second field must be the complement of the first: a length of 5 comes as 05 00 FA
        // FF. written never exceeds size, so the subtraction cannot wrap.
        if ((len ^ 0xFFFF) != nlen || at + 4 + len > in.size() || len > size - written)
            return false;
        if (len > 0)
            std::memcpy(out + written, in.data() + at + 4, len);
        written += len;
        reader.Skip(4 + len);
        return true;
    }

    bool Fixed()
    {
        // All 32 distance codes, so the code is complete; 30 and 31 are refused when met.
        std::array<uint8_t, 288 + 32> lengths {};
        // The lengths fill the code exactly: 152/256 + 112/512 + 24/128 = 1. Symbols 286 and 287
        // are needed for that sum, and Codes refuses them.
        for (int s = 0; s < 288; ++s)
            lengths[static_cast<size_t>(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        for (int s = 0; s < 32; ++s)
            lengths[static_cast<size_t>(288 + s)] = 5;
        return litLen.Build(lengths.data(), 288) && dist.Build(lengths.data() + 288, 32) && Codes();
    }

    bool Dynamic()
    {
        const int nLit = static_cast<int>(reader.Take(5)) + 257;
        const int nDist = static_cast<int>(reader.Take(5)) + 1;
        const int nCode = static_cast<int>(reader.Take(4)) + 4;
        // The 5-bit fields can reach 288 and 32, more than the lengths array below has room for.
        if (nLit > 286 || nDist > 30)
            return false;
        std::array<uint8_t, 19> codeLengths {};
        for (int i = 0; i < nCode; ++i) {
            reader.Refill();
            codeLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(reader.Take(3));
        }
        Huffman lengthCode;
        if (!lengthCode.Build(codeLengths.data(), 19))
            return false;
        // One sequence for both codes, so a repeat may run from the literal lengths on into the
        // distance lengths.
        std::array<uint8_t, 286 + 30> lengths {};
        for (int i = 0; i < nLit + nDist;) {
            reader.Refill();
            if (reader.Overrun())
                return false;
            const int s = lengthCode.Decode(reader);
            if (s < 0)
                return false;
            if (s < 16) {
                lengths[static_cast<size_t>(i++)] = static_cast<uint8_t>(s);
                continue;
            }
            uint8_t value = 0;
            int repeat = 0;
            if (s == 16) {
                if (i == 0)
                    return false;
                value = lengths[static_cast<size_t>(i - 1)];
                repeat = 3 + static_cast<int>(reader.Take(2));
            } else if (s == 17) {
                repeat = 3 + static_cast<int>(reader.Take(3));
            } else {
                repeat = 11 + static_cast<int>(reader.Take(7));
            }
            if (i + repeat > nLit + nDist)
                return false;
            while (repeat-- > 0)
                lengths[static_cast<size_t>(i++)] = value;
        }
        if (lengths[256] == 0) // a block that cannot end
            return false;
        return litLen.Build(lengths.data(), nLit) && dist.Build(lengths.data() + nLit, nDist) && Codes();
    }

    // The block's literals and matches, up to its end-of-block symbol.
    bool Codes()
    {
        for (;;) {
            // A match takes at most 15 + 5 + 15 + 13 = 48 bits, within the 57 a refill guarantees,
            // so none is needed between its parts.
            reader.Refill();
            if (reader.Overrun())
                return false;
            const int s = litLen.Decode(reader);
            if (s < 0)
                return false;
            if (s < 256) {
                if (written == size)
                    return false;
                out[written++] = static_cast<uint8_t>(s);
                continue;
            }
            if (s == 256)
                return true;
            if (s > 285)
                return false;
            const size_t length = kLengthBase[s - 257] + reader.Take(kLengthExtra[s - 257]);
            const int d = dist.Decode(reader);
            if (d < 0 || d >= 30)
                return false;
            const size_t distance = kDistBase[d] + reader.Take(kDistExtra[d]);
            // Keeps the copy from starting before the output or running past its end.
            if (distance > written || length > size - written)
                return false;
            uint8_t* to = out + written;
            const uint8_t* from = to - distance;
            // memcpy must not get overlapping ranges; at distance 1 and length 5 the byte loop
            // repeats the last byte five times.
            if (distance >= length) {
                std::memcpy(to, from, length);
            } else {
                for (size_t i = 0; i < length; ++i)
                    to[i] = from[i]; // overlapping: each byte may repeat one just written
            }
            written += length;
        }
    }

    BitReader reader;
    std::span<const uint8_t> in;
    uint8_t* out;
    size_t size;
    size_t written = 0;
    Huffman litLen, dist;
};

} // namespace

std::optional<std::vector<uint8_t>> EngineInflater::InflateRaw(std::span<const uint8_t> deflated, size_t size)
{
    std::vector<uint8_t> out(size);
    // The decoder is local to the call, so calls running at once share no state.
    if (!Inflate(deflated, out.data(), size).Run())
        return std::nullopt;
    return out;
}

} // namespace studio
