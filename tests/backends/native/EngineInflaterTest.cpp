/*
 * Checks EngineInflater::InflateRaw on raw deflate streams, with libdeflate as the reference. One
 * set of sample inputs, chosen to reach different parts of the format, is compressed by libdeflate
 * at several levels and by FastDeflate. Intact streams must give back the exact bytes and be
 * refused for a wrong output size. Truncated streams must be refused, and a stream with a flipped
 * bit may be accepted only if libdeflate accepts it with the same result.
 */
#include "engine/gfx/EngineInflater.h"
#include "engine/gfx/FastDeflate.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <random>
#include <string>

using namespace studio;

namespace {

struct Sample {
    const char* name;
    std::vector<uint8_t> bytes;
};

// Builds the inputs from a fixed seed, so a failure can be repeated with the same data.
std::vector<Sample> Samples()
{
    std::mt19937 rng(11);
    std::vector<Sample> s;
    s.push_back({"empty", {}});
    s.push_back({"one byte", {42}});
    // 1 MiB of one value compresses to matches whose source overlaps their own output, which a
    // plain block copy would get wrong.
    s.push_back({"zeros: long overlapping matches", std::vector<uint8_t>(1 << 20, 0)});
    std::vector<uint8_t> noise(200000);
    for (auto& b : noise)
        b = uint8_t(rng());
    s.push_back({"noise", noise});
    // Repeats 32768 bytes on: matches at the window's farthest distance.
    std::vector<uint8_t> far(32768 * 3);
    // 32768 is the largest distance deflate can express, and the first 32768 bytes are random, so
    // the copies have no nearer source.
    for (size_t i = 0; i < far.size(); ++i)
        far[i] = i < 32768 ? uint8_t(rng()) : far[i - 32768];
    s.push_back({"matches at the window's edge", far});
    // Each symbol half as frequent as the one before: Huffman codes of every length up to 15 bits.
    std::vector<uint8_t> skewed;
    // Counts halve from 524288 for symbol 0 down to 1 for symbol 19, 1048575 bytes together.
    // Unlimited Huffman codes would need up to 19 bits, so an encoder has to use deflate's 15-bit
    // maximum.
    for (int symbol = 0; symbol < 20; ++symbol)
        skewed.insert(skewed.end(), size_t(1) << (19 - symbol), uint8_t(symbol * 13));
    // Shuffling breaks up the long runs, which would otherwise be coded as matches and not as
    // single symbols.
    std::shuffle(skewed.begin(), skewed.end(), rng);
    s.push_back({"skewed: the longest codes", skewed});
    std::normal_distribution<double> grain(0, 3);
    std::vector<uint8_t> photo(1 << 20);
    // One row of 3000 in seven is zero, the first being bytes 0 to 2999 and the next 21000 to
    // 23999. Negative noise wraps, so -1 is stored as 255, as in PNG's filtered bytes.
    for (size_t i = 0; i < photo.size(); ++i)
        photo[i] = (i / 3000) % 7 == 0 ? 0 : uint8_t(std::lround(grain(rng)));
    s.push_back({"filtered photo rows", photo});
    std::string text;
    while (text.size() < 100000)
        text += "The montage a person saves is the product; " + std::to_string(rng() % 1000) + ". ";
    s.push_back({"text", std::vector<uint8_t>(text.begin(), text.end())});
    return s;
}

std::vector<uint8_t> Libdeflate(const std::vector<uint8_t>& bytes, int level)
{
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    std::vector<uint8_t> out(libdeflate_deflate_compress_bound(c, bytes.size()));
    // The buffer starts at the largest size the compressor may need and is then cut to the bytes
    // written.
    out.resize(libdeflate_deflate_compress(c, bytes.data(), bytes.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

// What the reference inflater makes of a stream at exactly `size` bytes.
std::optional<std::vector<uint8_t>> Reference(const std::vector<uint8_t>& deflated, size_t size)
{
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::vector<uint8_t> out(size);
    size_t got = 0;
    // Because a place for the count is passed, libdeflate reports success for a short output too;
    // got has to be compared with the size.
    const libdeflate_result r = libdeflate_deflate_decompress(d, deflated.data(), deflated.size(), out.data(), size, &got);
    libdeflate_free_decompressor(d);
    if (r != LIBDEFLATE_SUCCESS || got != size)
        return std::nullopt;
    return out;
}

} // namespace

TEST(EngineInflater, StreamsOfEveryEncoderAndLevelInflateExactlyAndOnlyAtTheirSize)
{
    // One inflater serves all the streams, so tables left over from one stream would spoil the
    // next.
    EngineInflater inflater;
    FastDeflate fast;
    for (const Sample& sample : Samples()) {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> streams;
        for (int level : {0, 1, 6, 12})
            streams.emplace_back("libdeflate " + std::to_string(level), Libdeflate(sample.bytes, level));
        std::vector<uint8_t> ours;
        fast.Compress(sample.bytes.data(), sample.bytes.size(), ours);
        // FastDeflate's output has no final block, so an empty stored block with the last-block
        // bit set is added to end the stream.
        ours.insert(ours.end(), {0x01, 0x00, 0x00, 0xFF, 0xFF});
        streams.emplace_back("FastDeflate", ours);
        for (const auto& [encoder, stream] : streams) {
            SCOPED_TRACE(std::string(sample.name) + ", " + encoder);
            ASSERT_FALSE(stream.empty());
            const auto back = inflater.InflateRaw(stream, sample.bytes.size());
            ASSERT_TRUE(back);
            EXPECT_TRUE(*back == sample.bytes);
            // The size is part of the contract: one byte more or less than the stream yields is
            // refused. The empty sample skips the lower check, where size() - 1 would wrap around.
            EXPECT_FALSE(inflater.InflateRaw(stream, sample.bytes.size() + 1));
            if (!sample.bytes.empty()) {
                EXPECT_FALSE(inflater.InflateRaw(stream, sample.bytes.size() - 1));
            }
        }
    }
    // Fixed Huffman codes, which encoders choose for short inputs (this one made by zlib).
    const std::vector<uint8_t> fixed = {203, 72, 205, 201, 201, 87, 200, 64, 144, 58, 10, 37, 25, 169, 10, 185, 249, 121,
        37, 137, 233, 169, 0};
    const std::string text = "hello hello hello, the montage";
    const auto back = inflater.InflateRaw(fixed, text.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), text);
}

TEST(EngineInflater, DamagedStreamsAreRefusedOrAgreeWithTheReferenceByteForByte)
{
    EngineInflater inflater;
    // A fixed block whose first code is a match of distance 1, before any byte was written.
    EXPECT_FALSE(inflater.InflateRaw(std::vector<uint8_t> {3, 2, 0}, 3));

    std::mt19937 rng(5);
    for (Sample sample : Samples()) {
        if (sample.bytes.size() < 1000)
            continue;
        // The loop variable is a copy, so it can be shortened. At most 50000 bytes keep the many
        // damaged rounds below affordable.
        sample.bytes.resize(std::min<size_t>(sample.bytes.size(), 50000));
        const std::vector<uint8_t> stream = Libdeflate(sample.bytes, 6);
        SCOPED_TRACE(sample.name);
        // Every cut of the stream's head and tail, and a few in between.
        for (size_t cut = 0; cut < stream.size(); cut += cut < 64 || cut + 64 > stream.size() ? 1 : stream.size() / 50) {
            const std::vector<uint8_t> head(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
            // The full size is still asked for, so stopping quietly where the input ends does not
            // pass.
            EXPECT_FALSE(inflater.InflateRaw(head, sample.bytes.size())) << "cut at " << cut;
        }
        // Flipped bits: whatever we accept, the reference accepts with the same bytes.
        for (int round = 0; round < 200; ++round) {
            std::vector<uint8_t> damaged = stream;
            // Odd rounds hit any byte of the stream, even rounds one of the first 200, where the
            // block header and code lengths are.
            const size_t at = rng() % std::min<size_t>(damaged.size(), round % 2 ? damaged.size() : 200);
            damaged[at] ^= uint8_t(1u << (rng() % 8));
            const auto ours = inflater.InflateRaw(damaged, sample.bytes.size());
            // A refusal needs no further check. A flipped bit can also leave a valid stream with
            // other contents, so acceptance is compared with the reference and not with the
            // sample.
            if (ours) {
                const auto reference = Reference(damaged, sample.bytes.size());
                ASSERT_TRUE(reference) << "accepted a stream the reference refuses, bit flipped at " << at;
                EXPECT_TRUE(*ours == *reference);
            }
        }
    }
}
