/*
 * Checks FastDeflate by compressing sample inputs and inflating the result with libdeflate.
 * Compress appends to the vector it is given and leaves the deflate stream open, ending on an
 * empty stored block, so outputs can be joined end to end. The tests therefore add a final block
 * of their own before inflating. Beyond exact round trips they check the size, both against the
 * input and against libdeflate's level 1.
 */
#include "engine/gfx/FastDeflate.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <cmath>
#include <random>
#include <string>

using namespace studio;

namespace {

// Inflates a raw deflate stream into exactly size bytes; empty optional when it does not.
std::optional<std::vector<uint8_t>> Inflate(const std::vector<uint8_t>& deflated, size_t size)
{
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::vector<uint8_t> out(size);
    size_t got = 0;
    // With a count requested, libdeflate also reports success for fewer bytes than asked, hence
    // the comparison of got below.
    const libdeflate_result r = libdeflate_deflate_decompress(d, deflated.data(), deflated.size(), out.data(), size, &got);
    libdeflate_free_decompressor(d);
    if (r != LIBDEFLATE_SUCCESS || got != size)
        return std::nullopt;
    return out;
}

// An empty stored block: 0x01 sets the last-block bit with type "stored", then come length 0 and
// its complement 0xFFFF. It can be appended as whole bytes because Compress stops on a byte
// boundary.
const std::vector<uint8_t> kFinalBlock { 0x01, 0x00, 0x00, 0xFF, 0xFF };

struct Sample {
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<Sample> Samples()
{
    std::mt19937 rng(7);
    std::vector<Sample> s;
    s.push_back({ "empty", {} });
    s.push_back({ "one byte", { 42 } });
    s.push_back({ "shorter than a match", { 1, 2, 3 } });
    s.push_back({ "zeros, several blocks of long matches", std::vector<uint8_t>(3 << 20, 0) });
    std::vector<uint8_t> noise(300000);
    for (auto& b : noise)
        b = uint8_t(rng());
    s.push_back({ "noise (stored)", noise });
    // A run that repeats 32768 bytes on and one that repeats 32769 on: the window's edge.
    for (size_t period : { size_t(32768), size_t(32769) }) {
        // Period 32768 can be coded as matches at deflate's greatest distance. With 32769 the
        // earlier copy is one byte out of reach, and a match to it would be invalid.
        std::vector<uint8_t> v(period * 3);
        for (size_t i = 0; i < period; ++i)
            v[i] = uint8_t(rng());
        for (size_t i = period; i < v.size(); ++i)
            v[i] = v[i - period];
        s.push_back({ period == 32768 ? "repeats at the window's edge" : "repeats just past the window", v });
    }
    // Rows of a photo after PNG's "up" filter: small differences around zero, runs in flat parts.
    std::vector<uint8_t> photo(2 << 20);
    std::normal_distribution<double> grain(0, 3);
    for (size_t i = 0; i < photo.size(); ++i)
        photo[i] = (i / 3000) % 7 == 0 ? 0 : uint8_t(std::lround(grain(rng)));
    s.push_back({ "filtered photo rows", photo });
    std::string text;
    while (text.size() < 200000)
        text += "The montage a person saves is the product; " + std::to_string(rng() % 1000) + ". ";
    s.push_back({ "text", std::vector<uint8_t>(text.begin(), text.end()) });
    return s;
}

} // namespace

TEST(FastDeflate, EveryKindOfInputInflatesBackExactlyAndEndsOnAnEmptyStoredBlock)
{
    FastDeflate deflate;
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        std::vector<uint8_t> out;
        deflate.Compress(sample.bytes.data(), sample.bytes.size(), out);
        // Makes the step back of four bytes on the next line valid.
        ASSERT_GE(out.size(), 4u);
        // The length 0 and its complement close the last block, even when the input was empty.
        EXPECT_EQ(std::vector<uint8_t>(out.end() - 4, out.end()), (std::vector<uint8_t> { 0, 0, 0xFF, 0xFF }));
        // Never more than a thousandth larger than the input (stored blocks' headers).
        EXPECT_LE(out.size(), sample.bytes.size() + sample.bytes.size() / 1000 + 16);
        // Added after the size check, so these five bytes do not count against the encoder.
        out.insert(out.end(), kFinalBlock.begin(), kFinalBlock.end());
        const auto back = Inflate(out, sample.bytes.size());
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == sample.bytes);
    }
}

TEST(FastDeflate, OutputsOfSeparateCallsAndEncodersJoinIntoOneStream)
{
    std::vector<uint8_t> all, joined;
    // The parity of the bytes gathered so far picks the encoder, so both take part. A match
    // reaching back into an encoder's own earlier input could then copy the other encoder's bytes
    // and break the comparison.
    FastDeflate first, second;
    for (const Sample& sample : Samples()) {
        (all.size() % 2 ? first : second).Compress(sample.bytes.data(), sample.bytes.size(), joined);
        all.insert(all.end(), sample.bytes.begin(), sample.bytes.end());
    }
    joined.insert(joined.end(), kFinalBlock.begin(), kFinalBlock.end());
    const auto back = Inflate(joined, all.size());
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == all);
}

TEST(FastDeflate, CompressesAboutAsWellAsTheFastestLibdeflateLevel)
{
    FastDeflate deflate;
    libdeflate_compressor* c = libdeflate_alloc_compressor(1);
    for (const Sample& sample : Samples()) {
        // Drops the tiny samples and also the two window samples of 98304 and 98307 bytes.
        if (sample.bytes.size() < 100000)
            continue;
        SCOPED_TRACE(sample.name);
        std::vector<uint8_t> ours;
        deflate.Compress(sample.bytes.data(), sample.bytes.size(), ours);
        std::vector<uint8_t> theirs(libdeflate_deflate_compress_bound(c, sample.bytes.size()));
        theirs.resize(libdeflate_deflate_compress(c, sample.bytes.data(), sample.bytes.size(), theirs.data(), theirs.size()));
        // libdeflate returns 0 when the output does not fit, which would make the comparison
        // meaningless.
        ASSERT_GT(theirs.size(), 0u);
        // Allows a fifth more than libdeflate plus 64 bytes: 1000 of theirs permit 1264 of ours.
        // The fixed part matters for the zeros, where both outputs are small.
        EXPECT_LE(static_cast<double>(ours.size()), 1.2 * static_cast<double>(theirs.size()) + 64);
    }
    libdeflate_free_compressor(c);
}
