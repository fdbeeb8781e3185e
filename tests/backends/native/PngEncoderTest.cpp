/*
 * Puts the PNG encoders to the test by reading their output back with other libraries: libpng for
 * whole files, libdeflate for the compressed stream, the studio's own decoder for JPEG. The
 * single-threaded encoder comes first, with its checksums and its failures, then the worker-thread
 * jobs, the banded encode and bands joined by hand. Pictures hold their bottom row first while a
 * PNG starts with the top row, so comparisons against libpng's output flip the row index. Random
 * pixels come from fixed seeds, which makes a failure repeatable.
 */
#include "engine/gfx/PngEncoder.h"
#include "engine/gfx/PngBand.h"
#include "backends/native/DeflateCompressor.h"
#include "backends/native/ImageDecoder.h"
#include "backends/native/ThreadPngEncoder.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <numeric>
#include <cstring>
#include <random>
#include <string>

using namespace studio;

namespace {

// Decoded by libpng, top row first, in the file's own channel count.
struct LibpngPicture {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;
};

// The caller's channel count picks the output layout, 4 for RGBA and otherwise RGB, whatever
// colour type the file declares. An unreadable or damaged file gives nullopt, because libpng
// checks the chunk CRCs and the zlib checksum while reading.
std::optional<LibpngPicture> DecodeWithLibpng(const std::vector<uint8_t>& file, int channels)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return std::nullopt;
    // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer size from it. A
    // row stride of 0 in the read below means tightly packed rows, top row first.
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    LibpngPicture out { int(image.width), int(image.height), channels, {} };
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
        return std::nullopt;
    return out;
}

// The standard fixes the output of mt19937, so a seed gives the same picture on any platform.
// Noise like this hardly compresses and mostly exercises literals.
std::unique_ptr<PixelImage> RandomPicture(int w, int h, PixelFormat format, uint32_t seed)
{
    auto image = std::make_unique<PixelImage>(w, h, format);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < image->ByteSize(); ++i)
        image->Data()[i] = uint8_t(rng());
    return image;
}

uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// One PNG chunk without its length and CRC fields; the type is the four raw letters.
struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// Splits a PNG into its chunks, checking each CRC on the way.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& png)
{
    std::vector<Chunk> chunks;
    // Skips the eight signature bytes. From there each chunk takes 12 bytes besides its data: 4
    // for the length, 4 for the type and 4 for the CRC.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = BigEndian32(&png[at]);
        EXPECT_LE(at + 12 + length, png.size());
        // EXPECT_LE records the failure but does not stop, so this break is what keeps a wrong
        // length from reading past the end.
        if (at + 12 + length > png.size())
            break;
        Chunk c { std::string(reinterpret_cast<const char*>(&png[at + 4]), 4),
            std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length) };
        // The CRC covers type and data but not the length field, hence the start at offset 4 and
        // the size of 4 + length.
        EXPECT_EQ(BigEndian32(&png[at + 8 + length]), PngEncoder::Crc32(std::span(&png[at + 4], 4 + length))) << c.type;
        chunks.push_back(std::move(c));
        at += 12 + length;
    }
    // Fails when bytes are left over after the last whole chunk.
    EXPECT_EQ(at, png.size());
    return chunks;
}

// Reports failure for any input, so a test can see whether the encoder passes that on instead of
// writing a broken file.
class FailingCompressor final : public ZlibCompressor {
public:
    std::optional<std::vector<uint8_t>> Compress(std::span<const uint8_t>) override { return std::nullopt; }
};

} // namespace

TEST(PngEncoder, ChecksumsMatchTheirStandardCheckValues)
{
    // These nine digits are the customary check input for CRC-32, and the value below is its
    // published result. The split version hands the CRC of the first five bytes in as the start
    // value for the other four.
    const std::string text = "123456789";
    const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_EQ(PngEncoder::Crc32(bytes), 0xCBF43926u);
    // Computed in two pieces, across the eight-byte stride, it is the same.
    EXPECT_EQ(PngEncoder::Crc32(bytes.subspan(5), PngEncoder::Crc32(bytes.first(5))), 0xCBF43926u);
    const std::string wiki = "Wikipedia";
    EXPECT_EQ(PngEncoder::Adler32(std::span(reinterpret_cast<const uint8_t*>(wiki.data()), wiki.size())), 0x11E60398u);
    // Long runs exercise the deferred modulo.
    std::vector<uint8_t> ones(100000, 0xFF);
    // A plain reference that reduces after each byte. Without any reduction b would reach about
    // 1.27 trillion for 100000 bytes of 255, far over 32 bits, so an encoder that postpones the
    // modulo for too long gives a different sum here.
    uint32_t a = 1, b = 0;
    for (uint8_t v : ones) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(PngEncoder::Adler32(ones), b << 16 | a);
}

TEST(PngEncoder, RoundTripsExactlyThroughLibpng)
{
    // Four ways to produce the zlib stream: the default level 1, the highest level 12, level 0,
    // and the compressor that needs no libdeflate level at all. The decoded pixels must not depend
    // on which one is used.
    DeflateCompressor fast;
    DeflateCompressor smallest(12);
    DeflateCompressor stored(0);
    StoredZlibCompressor plain;
    struct Case {
        int w, h;
        PixelFormat format;
        ZlibCompressor* compressor;
    };
    // Sizes cover a single pixel, single rows, odd widths and both formats. In the 200 x 120 RGB
    // case a row is 1 + 600 bytes, so 120 rows make 72120 bytes, more than one stored block holds.
    const Case cases[] = {
        { 1, 1, PixelFormat::RGBA32, &fast },
        { 1, 1, PixelFormat::RGB24, &fast },
        { 7, 3, PixelFormat::RGBA32, &fast },
        { 7, 3, PixelFormat::RGB24, &fast },
        { 3, 7, PixelFormat::RGB24, &smallest },
        { 64, 33, PixelFormat::RGBA32, &smallest },
        { 257, 5, PixelFormat::RGB24, &stored },
        { 5, 1, PixelFormat::RGBA32, &plain },
        // Over one stored block of 65535 bytes, so the stored stream needs several.
        { 200, 120, PixelFormat::RGB24, &plain },
        { 1080, 19, PixelFormat::RGBA32, &fast },
    };
    // Counts up per case, so no two cases share a random sequence.
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.format == PixelFormat::RGBA32 ? " RGBA" : " RGB"));
        const auto source = RandomPicture(c.w, c.h, c.format, seed++);
        const auto png = PngEncoder(*c.compressor).Encode(*source);
        ASSERT_TRUE(png);
        const int channels = BytesPerPixel(c.format);
        const auto decoded = DecodeWithLibpng(*png, channels);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->width, c.w);
        ASSERT_EQ(decoded->height, c.h);
        // Neither side pads its rows, so one row size serves for both. For 7 x 3 RGB it is 21
        // bytes, and file row 0 is compared with the source at offset 42.
        const size_t rowBytes = size_t(c.w) * channels;
        for (int y = 0; y < c.h; ++y) // the file's top row is the picture's last
            ASSERT_EQ(
                0, std::memcmp(&decoded->pixels[rowBytes * y], source->Data() + rowBytes * (c.h - 1 - y), rowBytes))
                << "row " << y;
    }
}

// Takes the file apart below the level libpng shows: the order of chunks, the header fields and
// the filter byte in front of each row.
TEST(PngEncoder, WritesHeaderOneImageChunkAndUpFilterOnEveryRow)
{
    for (PixelFormat format : { PixelFormat::RGBA32, PixelFormat::RGB24 }) {
        const auto source = RandomPicture(9, 6, format, 77);
        DeflateCompressor deflate;
        const auto png = PngEncoder(deflate).Encode(*source);
        ASSERT_TRUE(png);
        ASSERT_GE(png->size(), 8u);
        EXPECT_EQ(0, std::memcmp(png->data(), "\x89PNG\r\n\x1a\n", 8));
        const auto chunks = Chunks(*png);
        // Exactly three, so the whole compressed stream must sit in a single IDAT.
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].type, "IHDR");
        EXPECT_EQ(chunks[1].type, "IDAT");
        EXPECT_EQ(chunks[2].type, "IEND");
        EXPECT_TRUE(chunks[2].data.empty());
        const auto& ihdr = chunks[0].data;
        ASSERT_EQ(ihdr.size(), 13u);
        EXPECT_EQ(BigEndian32(&ihdr[0]), 9u);
        EXPECT_EQ(BigEndian32(&ihdr[4]), 6u);
        EXPECT_EQ(ihdr[8], 8); // bit depth
        // PNG colour type 6 is RGB with alpha, 2 is RGB without.
        EXPECT_EQ(ihdr[9], format == PixelFormat::RGBA32 ? 6 : 2);
        EXPECT_EQ(ihdr[12], 0); // not interlaced

        // A filtered row is one filter byte and then the pixels: 37 bytes for nine RGBA pixels, 28
        // for nine RGB ones.
        const size_t rowBytes = 1 + size_t(9) * BytesPerPixel(format);
        std::vector<uint8_t> raw(rowBytes * 6);
        libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
        // With this out parameter libdeflate accepts a stream shorter than the buffer and reports
        // its size, so the size is checked separately afterwards.
        size_t got = 0;
        const auto result = libdeflate_zlib_decompress(
            inflater, chunks[1].data.data(), chunks[1].data.size(), raw.data(), raw.size(), &got);
        // Freed ahead of the assertions, because a failed ASSERT returns from the test at once.
        libdeflate_free_decompressor(inflater);
        ASSERT_EQ(result, LIBDEFLATE_SUCCESS); // includes the Adler-32 check
        ASSERT_EQ(got, raw.size());
        // Filter type 2 is Up, which stores the difference from the row above. The top row uses it
        // too, where PNG counts the missing row as zeros.
        for (int y = 0; y < 6; ++y)
            EXPECT_EQ(raw[rowBytes * y], 2) << "row " << y;
    }
}

TEST(PngEncoder, GivesNothingWithoutPixelsOrWhenCompressionFails)
{
    DeflateCompressor deflate;
    EXPECT_FALSE(PngEncoder(deflate).Encode(PixelImage(0, 0)));
    // One zero dimension is enough to make the picture empty.
    EXPECT_FALSE(PngEncoder(deflate).Encode(PixelImage(0, 5)));
    // Valid dimensions do not help when the pixel pointer is null.
    EXPECT_FALSE(PngEncoder(deflate).Encode(nullptr, 4, 4, 4));
    const auto image = RandomPicture(4, 4, PixelFormat::RGBA32, 3);
    EXPECT_FALSE(PngEncoder(deflate).Encode(image->Data(), 4, 4, 2)); // no grey+alpha writer
    FailingCompressor failing;
    EXPECT_FALSE(PngEncoder(failing).Encode(*image));
}

// Levels outside 0 to 12 are pulled to the nearest end: 99 becomes 12 and -4 becomes 0, both in
// the constructor and in SetLevel.
TEST(DeflateCompressor, ClampsLevelsIntoLibdeflatesRange)
{
    DeflateCompressor c(99);
    EXPECT_EQ(c.Level(), 12);
    c.SetLevel(-4);
    EXPECT_EQ(c.Level(), 0);
    EXPECT_EQ(DeflateCompressor().Level(), 1);
    // The compressor is at level 0 by now, so this also shows that the lowest level still makes a
    // valid zlib stream.
    const std::vector<uint8_t> input(1000, 7);
    const auto out = c.Compress(input);
    ASSERT_TRUE(out);
    std::vector<uint8_t> back(input.size());
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    // With a null size pointer libdeflate reports success just when the output fills the buffer
    // exactly, so the length is checked as well.
    EXPECT_EQ(libdeflate_zlib_decompress(inflater, out->data(), out->size(), back.data(), back.size(), nullptr),
        LIBDEFLATE_SUCCESS);
    libdeflate_free_decompressor(inflater);
    EXPECT_EQ(back, input);
}

// Demands byte equality, not merely equal pixels. The workers therefore have to use the same
// compression settings as a default DeflateCompressor.
TEST(ThreadPngEncoder, JobsOnWorkersGiveTheFilesOfTheMainThreadsEncode)
{
    std::mt19937 rng(7);
    std::vector<std::shared_ptr<const studio::PixelImage>> pictures;
    // Widths of 300, 301 and 302 keep the files distinct, so a result delivered to the wrong job
    // shows up.
    for (int i = 0; i < 3; ++i) {
        auto picture = std::make_shared<studio::PixelImage>(300 + i, 200, studio::PixelFormat::RGB24);
        // Seven possible values, 0 to 180 in steps of 30, give the compressor repeats to find.
        for (size_t b = 0; b < picture->ByteSize(); ++b)
            picture->Data()[b] = static_cast<uint8_t>(rng() % 7 * 30);
        pictures.push_back(picture);
    }
    std::vector<std::shared_ptr<studio::EncodeJob>> jobs;
    {
        // The inner scope ends the encoder before the results are read. The jobs are shared
        // pointers held outside it, so their results outlive it.
        studio::ThreadPngEncoder encoder;
        for (const auto& picture : pictures)
            jobs.push_back(encoder.Start(picture, {}));
        // A missing picture still yields a job that finishes, so a caller polling Done does not
        // wait forever.
        jobs.push_back(encoder.Start(nullptr, { .png = true, .jpegQuality = 90 }));
    } // the encoder waits for its workers
    studio::DeflateCompressor deflate;
    for (size_t i = 0; i < pictures.size(); ++i) {
        ASSERT_TRUE(jobs[i]->Done());
        const auto file = jobs[i]->Take();
        ASSERT_TRUE(file);
        EXPECT_EQ(*file, *studio::PngEncoder(deflate).Encode(*pictures[i]));
    }
    ASSERT_TRUE(jobs.back()->Done());
    EXPECT_FALSE(jobs.back()->Take()) << "no picture, no file";
    EXPECT_FALSE(jobs[0]->TakeJpeg()) << "no JPEG unless asked for";
}

TEST(ThreadPngEncoder, AJobAskedForAJpegMakesOneOfThePicture)
{
    // Smooth with a little grain, as a photo is: JPEG keeps it within a few levels, and a
    // lossless file of it is several times larger.
    std::mt19937 rng(3);
    // Red rises with x, green with y, and blue jumps between the halves, so a mirrored, flipped or
    // channel-swapped result would differ widely from the source.
    auto picture = std::make_shared<studio::PixelImage>(320, 240, studio::PixelFormat::RGB24);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t* p = picture->Data() + (static_cast<size_t>(y) * 320 + x) * 3;
            const int grain = static_cast<int>(rng() % 7) - 3;
            // The ramp gives 20 to 220 and the grain adds at most 3 either way, so values stay
            // within 17 to 223 and the clamp does not flatten any.
            p[0] = static_cast<uint8_t>(std::clamp(x * 200 / 319 + 20 + grain, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 200 / 239 + 20 + grain, 0, 255));
            p[2] = static_cast<uint8_t>(y < 120 ? 40 : 200); // bottom half (first rows) dark blue
        }
    std::shared_ptr<studio::EncodeJob> both, jpegOnly;
    {
        studio::ThreadPngEncoder encoder;
        both = encoder.Start(picture, { .png = true, .jpegQuality = 90 });
        jpegOnly = encoder.Start(picture, { .png = false, .jpegQuality = 90 });
    }
    // Done and JpegDone must both turn true even for the half that was not requested; jpegOnly
    // counts as done with its PNG although it made none.
    ASSERT_TRUE(both->Done() && both->JpegDone() && jpegOnly->Done() && jpegOnly->JpegDone());
    EXPECT_FALSE(jpegOnly->Take()) << "no PNG unless asked for";
    const auto png = both->Take();
    ASSERT_TRUE(png);
    for (const auto& job : { both, jpegOnly }) {
        const auto jpeg = job->TakeJpeg();
        ASSERT_TRUE(jpeg);
        EXPECT_LT(jpeg->size(), png->size()) << "the share file is the smaller one";
        const studio::DecodedImage decoded = studio::ImageDecoder::DecodeMemory(*jpeg);
        ASSERT_TRUE(decoded.image) << decoded.error;
        EXPECT_EQ(decoded.format, studio::ImageFormat::Jpeg);
        ASSERT_EQ(decoded.image->Width(), 320);
        ASSERT_EQ(decoded.image->Height(), 240);
        // Same orientation and colours: both bottom row first.
        double difference = 0;
        // The decoder hands back four bytes per pixel and the source has three, hence the two
        // strides. Alpha is left out of the sum.
        for (int i = 0; i < 320 * 240; ++i)
            for (int c = 0; c < 3; ++c)
                difference += std::abs(decoded.image->Data()[i * 4 + c] - picture->Data()[i * 3 + c]);
        // The mean over 230400 channel values. A vertical flip alone would be off by 160
        // throughout the blue channel, more than 53 on average, so 4 leaves room for JPEG loss but
        // not for a wrong layout.
        EXPECT_LT(difference / (320.0 * 240 * 3), 4.0);
    }
}

// With an encoder that offers just the whole-picture Start, the banded interface must hold back
// until all rows are reported, in whatever order the bands come.
TEST(BandedEncode, AnEncoderWithoutBandsStartsOnceOnTheWholePictureAfterItsLastRow)
{
    // Records when the whole-picture encode starts and what the picture held then.
    struct Recorder final : studio::BackgroundPngEncoder {
        int starts = 0;
        std::vector<uint8_t> seen;
        std::shared_ptr<studio::EncodeJob> Start(std::shared_ptr<const studio::PixelImage> image, studio::EncodeRequest) override
        {
            ++starts;
            // Copies the pixels at the moment of the call, so rows filled in later cannot hide a
            // start that came too early.
            seen.assign(image->Data(), image->Data() + image->ByteSize());
            auto job = std::make_shared<studio::EncodeJob>();
            // The one byte is a dummy file; it makes the job count as done without encoding
            // anything.
            job->Finish(std::vector<uint8_t> { 1 });
            return job;
        }
    };
    auto recorder = std::make_shared<Recorder>();
    studio::SetPlatformBackgroundPngEncoder(recorder);
    auto picture = std::make_shared<studio::PixelImage>(8, 6, studio::PixelFormat::RGB24);
    auto banded = studio::StartBandedPng(picture, {});
    // Bands filled and handed over out of order: the top rows first.
    std::fill_n(picture->Data() + picture->RowBytes() * 3, picture->RowBytes() * 3, uint8_t(200));
    // Arguments are the first row and the row count in buffer order. Rows 3 to 5 are the picture's
    // top half, since the buffer begins at the bottom.
    banded->RowsReady(3, 3);
    EXPECT_EQ(recorder->starts, 0) << "not before every row is in";
    std::fill_n(picture->Data(), picture->RowBytes() * 3, uint8_t(100));
    banded->RowsReady(0, 3);
    EXPECT_EQ(recorder->starts, 1);
    // Asking for the job must hand out the encode already started and not launch a second one.
    const auto job = banded->Job();
    EXPECT_EQ(recorder->starts, 1) << "one encode only";
    ASSERT_TRUE(job && job->Done());
    EXPECT_EQ(recorder->seen, std::vector<uint8_t>(picture->Data(), picture->Data() + picture->ByteSize()));
    // The setting is shared by the whole process. It has to be cleared here so that the encode
    // below takes the path without a platform encoder.
    studio::SetPlatformBackgroundPngEncoder(nullptr);

    // Without a platform encoder the file is made on the calling thread: the picture's PNG.
    auto direct = studio::StartBandedPng(picture, {});
    direct->RowsReady(0, 6);
    const auto file = direct->Job()->Take();
    ASSERT_TRUE(file);
    const auto decoded = DecodeWithLibpng(*file, 3);
    ASSERT_TRUE(decoded);
    // libpng gives the top row first; the picture holds it last.
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(decoded->pixels[static_cast<size_t>(y) * picture->RowBytes()], y < 3 ? 200 : 100) << "row " << y;
}

// The browser's band workers encode bands apart and the page joins them; joined the same way
// here, the file is the picture (libpng checks every CRC and the Adler-32 on the way).
TEST(PngBand, BandsEncodedApartJoinIntoThePicturesPng)
{
    // The first case has uneven bands, down to a single row; the second has one band for the whole
    // picture. Both add up to 40 rows.
    for (const auto& [channels, bands] : { std::pair { 3, std::vector<int> { 1, 7, 30, 2 } }, std::pair { 4, std::vector<int> { 40 } } }) {
        SCOPED_TRACE(channels);
        // Width and height must stay below 256, because the header below writes just their lowest
        // byte.
        const int width = 97, height = std::accumulate(bands.begin(), bands.end(), 0);
        // The fill that follows covers the first ten buffer rows, which are file rows 30 to 39, so
        // it falls in the last two bands of the first case.
        auto picture = RandomPicture(width, height, channels == 4 ? PixelFormat::RGBA32 : PixelFormat::RGB24, 11);
        // A flat stretch too, so matches and runs are coded as well as literals.
        std::fill_n(picture->Data(), picture->RowBytes() * 10, uint8_t(90));
        std::vector<uint8_t> file { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
        // Appends length, type, data and CRC, with both numbers big-endian. A length of 13 becomes
        // 0, 0, 0, 13.
        const auto putChunk = [&](const char* type, std::vector<uint8_t> data) {
            for (int i = 0; i < 4; ++i)
                file.push_back(uint8_t(data.size() >> (24 - 8 * i)));
            // An index and not a pointer, because the inserts below may move the vector's storage.
            const size_t typeAt = file.size();
            file.insert(file.end(), type, type + 4);
            file.insert(file.end(), data.begin(), data.end());
            const uint32_t crc = PngEncoder::Crc32(std::span(file.data() + typeAt, 4 + data.size()));
            for (int i = 0; i < 4; ++i)
                file.push_back(uint8_t(crc >> (24 - 8 * i)));
        };
        putChunk("IHDR", { 0, 0, 0, uint8_t(width), 0, 0, 0, uint8_t(height), 8, uint8_t(channels == 4 ? 6 : 2), 0, 0, 0 });
        // The two-byte zlib header gets an IDAT of its own. Readers join the data of consecutive
        // IDAT chunks into one stream, so header, bands and trailer may lie in separate chunks.
        putChunk("IDAT", { 0x78, 0x01 });
        // Top band first; the picture holds its rows bottom first, so a band's rows lie below
        // the rows already taken.
        FastDeflate deflate;
        std::vector<uint8_t> scratch;
        // 1 is the Adler-32 of no data, the right start for joining the first band.
        uint32_t adler = 1;
        int top = 0;
        for (const int rows : bands) {
            PngBand band;
            // With 40 rows in bands of 1, 7, 30 and 2, the bands start at buffer rows 39, 32, 2
            // and 0.
            const uint8_t* bandRows = picture->Data() + picture->RowBytes() * static_cast<size_t>(height - top - rows);
            ASSERT_TRUE(EncodePngBand(bandRows, width, channels, rows, deflate, scratch, band));
            EXPECT_EQ(band.filteredSize, (static_cast<size_t>(width) * channels + 1) * rows);
            // The band arrives as a finished chunk with length, type and CRC, so it is appended
            // without putChunk.
            file.insert(file.end(), band.chunk.begin(), band.chunk.end());
            // Joining two Adler sums needs the byte count behind the second one, which is the
            // filtered size and not the compressed size.
            adler = Adler32Join(adler, band.adler, band.filteredSize);
            top += rows;
        }
        // Ends the stream with an empty final stored block, made of the final bit, length 0 and
        // its complement 0xFFFF, followed by the joined Adler-32. This works because the bands
        // leave the deflate stream open and end on a byte boundary.
        putChunk("IDAT", { 0x01, 0x00, 0x00, 0xFF, 0xFF, uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler) });
        putChunk("IEND", {});
        // Called for the checks inside it; the returned list is not needed.
        Chunks(file); // every chunk's CRC
        const auto decoded = DecodeWithLibpng(file, channels);
        ASSERT_TRUE(decoded);
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(0, std::memcmp(decoded->pixels.data() + picture->RowBytes() * static_cast<size_t>(y),
                             picture->Data() + picture->RowBytes() * static_cast<size_t>(height - 1 - y), picture->RowBytes()))
                << "row " << y;
    }
}
