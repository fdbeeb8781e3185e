/*
 * Exercises ImageDecoder on pictures made in memory by other encoders and on fixture files,
 * comparing pixels, sizes and error texts. Helpers describe a picture as a function of x and y
 * counted from the top, while PixelImage counts rows from the bottom, so comparisons flip y.
 * Further helpers splice Exif blocks and PNG chunks into finished files to build odd or damaged
 * ones. The tests cover orientation, colour conversion, shrinking, and the limits in
 * ImageDecodeLimits, which are mostly tried just at or just past their edge.
 */
#include "backends/native/ImageDecoder.h"
#include "backends/native/ColorProfile.h"
#include "backends/native/DeflateCompressor.h"
#include "engine/gfx/PngEncoder.h"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <lcms2.h>
#include <libdeflate.h>
#include <png.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>

using namespace studio;

namespace {

const std::filesystem::path dataDir = STUDIO_TEST_DATA;

using PixelFn = std::function<Color32(int x, int y)>; // y = 0 is the top row

// Lays the pixels out as encoders expect them, top row first and without padding. With a width of
// 6, the pixel at x 2, y 1 starts at byte (6 + 2) * 4 = 32.
std::vector<uint8_t> TopFirstRgba(int w, int h, const PixelFn& fn)
{
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color32 c = fn(x, y);
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return rgba;
}

std::vector<uint8_t> MakeJpeg(int w, int h, const PixelFn& fn, int flags = 0, int quality = 95)
{
    const std::vector<uint8_t> rgba = TopFirstRgba(w, h, fn);
    tjhandle tj = tjInitCompress();
    // A null buffer lets TurboJPEG allocate the output itself, so it is copied into the vector and
    // released with tjFree.
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // Pitch 0 means rows without padding. TJSAMP_444 keeps the colour channels at full resolution,
    // so colours do not blur across the edges of neighbouring blocks.
    const int rc = tjCompress2(tj, rgba.data(), w, 0, h, TJPF_RGBA, &buf, &size, TJSAMP_444, quality, flags);
    EXPECT_EQ(rc, 0) << tjGetErrorStr2(tj);
    std::vector<uint8_t> out(buf, buf + size);
    tjFree(buf);
    tjDestroy(tj);
    return out;
}

// An APP1 Exif segment holding one IFD0 entry, put right after the JPEG's SOI marker.
std::vector<uint8_t> WithExif(std::vector<uint8_t> jpeg, int orientation, bool little = true)
{
    // Writes a number in the byte order of the TIFF block: 42 becomes 2A 00 for little and 00 2A
    // for big.
    auto u16 = [&](std::vector<uint8_t>& v, uint32_t x) {
        if (little)
            v.insert(v.end(), { uint8_t(x), uint8_t(x >> 8) });
        else
            v.insert(v.end(), { uint8_t(x >> 8), uint8_t(x) });
    };
    auto u32 = [&](std::vector<uint8_t>& v, uint32_t x) {
        if (little) {
            u16(v, x & 0xFFFF);
            u16(v, x >> 16);
        } else {
            u16(v, x >> 16);
            u16(v, x & 0xFFFF);
        }
    };
    // The first two letters announce the byte order of all the numbers in the block. The 42 that
    // follows is TIFF's fixed mark, and the 8 says that IFD0 starts right behind this 8-byte
    // header.
    std::vector<uint8_t> tiff = little ? std::vector<uint8_t> { 'I', 'I' } : std::vector<uint8_t> { 'M', 'M' };
    u16(tiff, 42);
    u32(tiff, 8);
    u16(tiff, 2); // two entries: an unrelated one first, then the orientation
    // An entry takes 12 bytes: tag, type, count and value. This one sits in front so that a reader
    // has to search by tag and cannot just take the first entry.
    u16(tiff, 0x010F), u16(tiff, 2), u32(tiff, 4), u32(tiff, 0);
    // Type 3 is a 16-bit SHORT, which fills only the first half of the 4-byte value field; the
    // last zero pads the rest.
    u16(tiff, 0x0112), u16(tiff, 3), u32(tiff, 1), u16(tiff, uint32_t(orientation)), u16(tiff, 0);
    // Offset 0 says that no further IFD follows.
    u32(tiff, 0);
    std::vector<uint8_t> app1 { 0xFF, 0xE1 };
    // The segment length counts its own two bytes, the six of the Exif mark and the TIFF block: 2
    // + 6 + 38 = 46. JPEG stores it high byte first whatever order the TIFF block uses.
    const size_t length = 2 + 6 + tiff.size();
    app1.insert(app1.end(), { uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0 });
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

std::vector<uint8_t> EncodeTestPng(const PixelImage& image)
{
    DeflateCompressor deflate;
    return *PngEncoder(deflate).Encode(image);
}

std::vector<uint8_t> MakeWebPLossless(int w, int h, const PixelFn& fn)
{
    const std::vector<uint8_t> rgba = TopFirstRgba(w, h, fn);
    uint8_t* out = nullptr;
    // The stride is given in bytes, w * 4. The library allocates the output, which is copied
    // before WebPFree releases it.
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &out);
    std::vector<uint8_t> file(out, out + size);
    WebPFree(out);
    return file;
}

// A repeatable pattern worked out from the coordinates alone, so a test can ask for the same pixel
// again. Alpha runs from 56 to 255 and never reaches 0, where a lossless WebP might drop the
// colour.
Color32 Noise(int x, int y)
{
    const uint32_t v = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    return { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(255 - (v >> 24) % 200) };
}

// Compares channel by channel without stopping, so one failure shows all the channels that are
// off.
void ExpectNear(Color32 actual, Color32 expected, int tolerance, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// Every pixel of the picture (bottom row first) against fn (top row first).
void ExpectPixels(const PixelImage& image, const PixelFn& fn)
{
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            ASSERT_EQ(image.GetPixel(x, image.Height() - 1 - y), fn(x, y)) << "at " << x << "," << y << " from the top";
}

} // namespace

TEST(ImageDecoder, TurnsJpegUprightByEveryExifOrientation)
{
    // Stored 32 x 16 (quadrants on 8 x 8 block edges): red, green over blue, white.
    const Color32 red { 255, 0, 0, 255 }, green { 0, 255, 0, 255 }, blue { 0, 0, 255, 255 },
        white { 255, 255, 255, 255 };
    // The colours change exactly on block edges, so each 8 x 8 block is flat and survives JPEG
    // almost unchanged.
    const auto stored
        = MakeJpeg(32, 16, [&](int x, int y) { return y < 8 ? (x < 16 ? red : green) : (x < 16 ? blue : white); });
    struct Case {
        int orientation;
        bool little;
        Color32 topLeft, topRight, bottomLeft, bottomRight;
    };
    // The four colours differ, so each of the eight orientations gives its own arrangement.
    // Orientation 6 turns the picture clockwise: the stored left column, blue below red, becomes
    // the top row, blue then red. It is listed in both byte orders.
    const Case cases[] = {
        { 1, true, red, green, blue, white },
        { 2, true, green, red, white, blue },
        { 3, false, white, blue, green, red },
        { 4, true, blue, white, red, green },
        { 5, true, red, blue, green, white },
        { 6, true, blue, red, white, green },
        { 6, false, blue, red, white, green },
        { 7, true, white, green, blue, red },
        { 8, false, green, white, red, blue },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << (c.little ? " II" : " MM"));
        const auto result = ImageDecoder::DecodeMemory(WithExif(stored, c.orientation, c.little));
        ASSERT_TRUE(result) << result.error;
        const PixelImage& img = *result.image;
        EXPECT_EQ(result.orientation, c.orientation);
        // Orientations 5 to 8 swap the sides, so 32 x 16 becomes 16 x 32.
        const bool turned = c.orientation >= 5;
        ASSERT_EQ(img.Width(), turned ? 16 : 32);
        ASSERT_EQ(img.Height(), turned ? 32 : 16);
        // The probes sit at the quarter points, well away from the edges between colours.
        const int w = img.Width(), h = img.Height();
        // GetPixel counts y from the bottom.
        ExpectNear(img.GetPixel(w / 4, h * 3 / 4), c.topLeft, 8, "top left");
        ExpectNear(img.GetPixel(w * 3 / 4, h * 3 / 4), c.topRight, 8, "top right");
        ExpectNear(img.GetPixel(w / 4, h / 4), c.bottomLeft, 8, "bottom left");
        ExpectNear(img.GetPixel(w * 3 / 4, h / 4), c.bottomRight, 8, "bottom right");
    }
}

// Print-ready JPEGs store ink, inverted as Adobe writes it (255: no ink); TurboJPEG stores a
// CMYK source as YCCK. Each becomes the light its ink leaves: channel times black.
TEST(ImageDecoder, TurnsCmykJpegsIntoTheColoursTheirInkPrints)
{
    // The expected light is each channel times black over 255. For the orange ink that is 255 *
    // 200 / 255 = 200, 128 * 200 / 255 = 100 and 0.
    struct Ink {
        uint8_t c, m, y, k;
        Color32 light;
    };
    // Quadrants of 8 x 8 blocks: red, green, blue, and orange under some black ink.
    const Ink inks[4] = {
        { 255, 0, 0, 255, { 255, 0, 0, 255 } },
        { 0, 255, 0, 255, { 0, 255, 0, 255 } },
        { 0, 0, 255, 255, { 0, 0, 255, 255 } },
        { 255, 128, 0, 200, { 200, 100, 0, 255 } },
    };
    // Numbers the quadrants from the top left: 1 is added for the right half and 2 for the lower
    // half, so x 20, y 10 falls in quadrant 3.
    const auto quadrant = [](int x, int y) { return (y < 8 ? 0 : 2) + (x < 16 ? 0 : 1); };
    std::vector<uint8_t> cmyk(32 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const Ink& i = inks[quadrant(x, y)];
            uint8_t* p = &cmyk[(size_t(y) * 32 + x) * 4];
            p[0] = i.c, p[1] = i.m, p[2] = i.y, p[3] = i.k;
        }
    tjhandle tj = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(tj, cmyk.data(), 32, 0, 16, TJPF_CMYK, &buf, &size, TJSAMP_444, 98, 0), 0)
        << tjGetErrorStr2(tj);
    const std::vector<uint8_t> jpeg(buf, buf + size);
    tjFree(buf);
    tjDestroy(tj);

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int maxSize;
        int width, height;
    };
    // The rows take different routes through the decoder: unturned at full size, turned by Exif,
    // and reduced to half size.
    const Case cases[] = {
        { "straight into the picture", jpeg, -1, 32, 16 },
        { "turned upright by Exif", WithExif(jpeg, 6), -1, 16, 32 },
        { "decoded smaller", jpeg, 16, 16, 8 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageLoadOptions options;
        options.maxSize = c.maxSize;
        const auto result = ImageDecoder::DecodeMemory(c.file, options);
        ASSERT_TRUE(result) << result.error;
        const PixelImage& img = *result.image;
        ASSERT_EQ(img.Width(), c.width);
        ASSERT_EQ(img.Height(), c.height);
        // The stored picture is wider than tall, so a tall result is the turned one.
        const bool turned = c.width < c.height;
        for (int q = 0; q < 4; ++q) {
            // Where the middle of stored quadrant q lands in the picture (GetPixel counts from the bottom).
            const double sx = (q % 2 ? 0.75 : 0.25), sy = (q < 2 ? 0.25 : 0.75);
            // A clockwise turn sends the stored point (sx, sy) to (1 - sy, sx). Quadrant 0 at
            // (0.25, 0.25) lands at (0.75, 0.25), the upper right: in the 16 x 32 picture that is
            // x 12 and y 24 from the bottom.
            const double dx = turned ? 1 - sy : sx, dy = turned ? sx : sy;
            ExpectNear(img.GetPixel(int(dx * img.Width()), int((1 - dy) * img.Height())), inks[q].light, 10,
                fmt::format("quadrant {}", q).c_str());
        }
    }
}

TEST(ImageDecoder, JpegPixelsAreTheDecodersWithTheBottomRowFirst)
{
    // Neither 41 nor 23 is a multiple of 8, so the blocks at the right and lower edges are partly
    // filled and must be cropped.
    const auto jpeg = MakeJpeg(41, 23, Noise, 0, 80);
    tjhandle tj = tjInitDecompress();
    std::vector<uint8_t> reference(41 * 23 * 4);
    // TurboJPEG's own output is the reference, because JPEG is lossy and Noise itself cannot be
    // expected back.
    ASSERT_EQ(tjDecompress2(tj, jpeg.data(), jpeg.size(), reference.data(), 41, 0, 23, TJPF_RGBA, 0), 0);
    tjDestroy(tj);
    for (int orientation : { 1, 3 }) { // the direct path and the buffered one
        const auto result = ImageDecoder::DecodeMemory(orientation == 1 ? jpeg : WithExif(jpeg, 3));
        ASSERT_TRUE(result) << result.error;
        ASSERT_EQ(result.image->Width(), 41);
        ASSERT_EQ(result.image->Height(), 23);
        // Orientation 3 is a half turn, so the pixel shown at (0, 0) is the stored one at (40,
        // 22). The comparison is exact on both paths.
        ExpectPixels(*result.image, [&](int x, int y) {
            if (orientation == 3)
                x = 40 - x, y = 22 - y;
            const uint8_t* p = &reference[(size_t(y) * 41 + x) * 4];
            return Color32 { p[0], p[1], p[2], p[3] };
        });
    }
}

TEST(ImageDecoder, ReadsExifOrientationOnlyFromWellFormedBlocks)
{
    const auto base = MakeJpeg(8, 8, Noise);
    // Orientation 1, upright, is the answer when there is no Exif block, and also for values
    // outside 1 to 8 such as 9 and 0.
    EXPECT_EQ(ImageDecoder::ReadExifOrientation(base), 1);
    EXPECT_EQ(ImageDecoder::ReadExifOrientation(WithExif(base, 8, false)), 8);
    EXPECT_EQ(ImageDecoder::ReadExifOrientation(WithExif(base, 9)), 1);
    EXPECT_EQ(ImageDecoder::ReadExifOrientation(WithExif(base, 0)), 1);

    auto wrongType = WithExif(base, 6);
    // The index adds up to 36: SOI 2, marker and length 4, Exif mark 6, TIFF header 8, entry count
    // 2, the first entry 12 and the second entry's tag 2. In little order this is the low byte of
    // the type.
    wrongType[2 + 4 + 6 + 8 + 2 + 12 + 2] = 4; // the orientation entry's type: LONG instead of SHORT
    EXPECT_EQ(ImageDecoder::ReadExifOrientation(wrongType), 1);

    auto farIfd = WithExif(base, 6);
    // Byte 16 is the low byte of the IFD0 offset, which changes from 8 to 240 while the TIFF block
    // has 38 bytes.
    farIfd[2 + 4 + 6 + 4] = 0xF0; // IFD0 offset far beyond the block
    EXPECT_EQ(ImageDecoder::ReadExifOrientation(farIfd), 1);

    auto longSegment = WithExif(base, 6);
    // Byte 4 is the high byte of the segment length, so 46 becomes 0x7F2E, or 32558. The 60 bytes
    // kept still include the whole Exif block, so the false length is the reason to ignore it.
    longSegment[4] = 0x7F; // the segment claims more bytes than the file has
    longSegment.resize(60);
    EXPECT_EQ(ImageDecoder::ReadExifOrientation(longSegment), 1);

    // Every cut of a file with an Exif block reads only within itself (the sanitizers watch).
    const auto full = WithExif(base, 6);
    for (size_t n = 0; n < full.size(); ++n) {
        const std::vector<uint8_t> cut(full.begin(), full.begin() + n);
        // A cut file may or may not still hold the orientation entry, so both 6 and the fallback 1
        // are right, but no other value is.
        const int o = ImageDecoder::ReadExifOrientation(cut);
        EXPECT_TRUE(o == 1 || o == 6) << n;
    }
}

TEST(ImageDecoder, DecodesFixturePictures)
{
    struct Case {
        const char* file;
        int w, h;
        PixelFn expected;
    };
    // The formulas give the exact colours, counted from the top. In the palette picture x 1, y 0
    // uses entry 1, which is { 60, 195, 30, 80 }, so its transparency has to come through as well.
    const Case cases[] = {
        { "rgb6x4.png", 6, 4,
            [](int x, int y) {
                return Color32 { uint8_t(40 * x), uint8_t(60 * y), 128, 255 };
            } },
        { "interlaced.png", 9, 7,
            [](int x, int y) {
                return Color32 { uint8_t(20 * x), uint8_t(30 * y), uint8_t(7 * x + 11 * y), 255 };
            } },
        { "palette-trns.png", 5, 3,
            [](int x, int y) {
                const int i = (x + 2 * y) % 4;
                return Color32 { uint8_t(60 * i), uint8_t(255 - 60 * i), uint8_t(30 * i), uint8_t(80 * i) };
            } },
        { "grey-alpha-16.png", 4, 2,
            [](int x, int y) {
                const auto g = uint8_t(40 * x + 100 * y);
                return Color32 { g, g, g, uint8_t(255 - 50 * x) };
            } },
        { "grey16.jpg", 16, 16,
            [](int, int) {
                return Color32 { 128, 128, 128, 255 };
            } },
        { "exif-bad-offset.jpg", 16, 16,
            [](int, int) {
                return Color32 { 128, 128, 128, 255 };
            } },
        { "exif-orientation-6.jpg", 8, 16,
            [](int, int) {
                return Color32 { 128, 128, 128, 255 };
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto result = ImageDecoder::DecodeFile(dataDir / c.file);
        ASSERT_TRUE(result) << result.error;
        // Grey, palette, 16-bit and RGB sources are all delivered in the same four-channel format.
        EXPECT_EQ(result.image->Format(), PixelFormat::RGBA32);
        ASSERT_EQ(result.image->Width(), c.w);
        ASSERT_EQ(result.image->Height(), c.h);
        ExpectPixels(*result.image, c.expected);
    }
}

// Reads a whole file in binary mode; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

const std::filesystem::path kindsDir = STUDIO_PHOTO_KINDS;

// The band picture of the photo kinds (48 x 64: a red band along the top, a blue one down the left
// under it, green elsewhere) at one point of each band and the right side, which a mirror paints blue.
struct BandColours {
    Color32 red, blue, green;
};
void ExpectBands(const PixelImage& image, BandColours c, int tolerance)
{
    // The probe points below assume this size, so a wrong one ends the check before any pixel is
    // read.
    ASSERT_EQ(image.Width(), 48);
    ASSERT_EQ(image.Height(), 64);
    // Takes y from the top, as the bands are described, and flips it for GetPixel.
    auto at = [&](int x, int y) { return image.GetPixel(x, 63 - y); };
    ExpectNear(at(24, 4), c.red, tolerance, "top band");
    ExpectNear(at(4, 30), c.blue, tolerance, "left band");
    ExpectNear(at(24, 40), c.green, tolerance, "middle");
    ExpectNear(at(44, 40), c.green, tolerance, "right side");
}

constexpr BandColours bands { { 230, 40, 40, 255 }, { 40, 40, 230, 255 }, { 40, 210, 60, 255 } };

TEST(ImageDecoder, ReadsGifBmpAndHeifFilesAsBrowsersShowThem)
{
    struct Case {
        const char* file;
        ImageFormat format;
        int tolerance;
    };
    // The tolerance follows the format: 0 where BMP stores the bytes exactly, 5 for channels of 5
    // and 6 bits, and more for GIF's limited palette and the lossy HEIF kinds.
    const Case cases[] = {
        { "photo.gif", ImageFormat::Gif, 8 }, // interlaced
        { "animated.gif", ImageFormat::Gif, 8 }, // its second frame is all blue
        { "transparent.gif", ImageFormat::Gif, 8 },
        { "photo.bmp", ImageFormat::Bmp, 0 }, // 24-bit, bottom-up
        { "topdown-32.bmp", ImageFormat::Bmp, 0 }, // the fourth byte zero: opaque
        { "rgb565.bmp", ImageFormat::Bmp, 5 }, // 16-bit channel masks
        { "rle8.bmp", ImageFormat::Bmp, 0 },
        { "rle4.bmp", ImageFormat::Bmp, 0 },
        { "photo.heic", ImageFormat::Heif, 12 },
        { "photo.avif", ImageFormat::Heif, 12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto result = ImageDecoder::DecodeFile(kindsDir / c.file);
        ASSERT_TRUE(result) << result.error;
        EXPECT_EQ(result.format, c.format);
        ExpectBands(*result.image, bands, c.tolerance);
        EXPECT_FALSE(result.convertedToSrgb);
        // This point lies away from the four that ExpectBands probes, so the bands can be checked
        // as opaque and the hole separately.
        if (std::string(c.file) == "transparent.gif") {
            EXPECT_EQ(result.image->GetPixel(36, 63 - 17).a, 0);
        }
        // The same file cut short is refused whole.
        const std::vector<uint8_t> bytes = ReadBytes(kindsDir / c.file);
        // Two thirds of the file keep the header and part of the pixels, so the format is
        // recognised but the picture is incomplete. No partly filled picture may come back.
        const auto cut = ImageDecoder::DecodeMemory(std::span(bytes).first(bytes.size() * 2 / 3));
        EXPECT_FALSE(cut) << "cut short";
        EXPECT_FALSE(cut.error.empty());
    }
    // Pictures shrink within the limits like any other kind.
    ImageDecodeLimits small;
    // 768 pixels are a quarter of the picture's 3072, so both sides are halved, from 48 x 64 to 24
    // x 32.
    small.maxDecodedPixels = 24 * 32;
    const auto shrunk = ImageDecoder::DecodeFile(kindsDir / "rgb565.bmp", {}, small);
    ASSERT_TRUE(shrunk) << shrunk.error;
    EXPECT_EQ(shrunk.image->Width(), 24);
    EXPECT_EQ(shrunk.image->Height(), 32);
    // A header declaring more than the limits is refused before anything is allocated, and a
    // run-length or GIF picture over the decoded-pixel limit (decoded whole) too.
    std::vector<uint8_t> huge = ReadBytes(kindsDir / "photo.bmp");
    const int32_t side = 200000;
    // Width and height are 4-byte numbers at offsets 18 and 22 of a BMP file. 200000 each would
    // make 40 billion pixels, while the file itself keeps its small size.
    std::memcpy(&huge[18], &side, 4);
    std::memcpy(&huge[22], &side, 4);
    EXPECT_NE(ImageDecoder::DecodeMemory(huge).error.find("too large"), std::string::npos);
    for (const char* file : { "rle8.bmp", "photo.gif" })
        EXPECT_NE(ImageDecoder::DecodeFile(kindsDir / file, {}, small).error.find("too large"), std::string::npos)
            << file;
}

// Photos whose file carries a colour profile come out in sRGB, the colours a browser shows: the
// files hold the band picture in softer colours, and these are what their profiles make of them
// in sRGB (printed by make_kinds.py; the browser test expects the same).
TEST(ImageDecoder, TurnsProfiledPhotosIntoSrgb)
{
    // These are the values stored in the files. The file tagged as sRGB must return them unchanged
    // and report no conversion, while the others must match what their profile makes of them.
    constexpr BandColours muted { { 200, 90, 80, 255 }, { 70, 90, 190, 255 }, { 100, 170, 90, 255 } };
    constexpr BandColours p3 { { 216, 81, 74, 255 }, { 64, 91, 197, 255 }, { 72, 172, 79, 255 } };
    constexpr BandColours adobe { { 228, 90, 78, 255 }, { 57, 90, 194, 255 }, { 33, 172, 84, 255 } };
    struct Case {
        const char* file;
        BandColours expected;
        bool converted;
        int tolerance;
    };
    const Case cases[] = {
        { "p3.jpg", p3, true, 3 },
        { "p3.webp", p3, true, 2 },
        { "p3.heic", p3, true, 8 },
        { "p3-nclx.avif", p3, true, 8 }, // by its coded primaries, with no ICC profile
        { "adobe-rgb.png", adobe, true, 2 },
        { "srgb-tagged.jpg", muted, false, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto result = ImageDecoder::DecodeFile(kindsDir / c.file);
        ASSERT_TRUE(result) << result.error;
        EXPECT_EQ(result.convertedToSrgb, c.converted);
        ExpectBands(*result.image, c.expected, c.tolerance);
    }
    // Through every path a JPEG takes: turned by its Exif tag, shrunk by the decoder's scaling.
    std::vector<uint8_t> turned = WithExif(ReadBytes(kindsDir / "p3.jpg"), 6);
    ImageLoadOptions half;
    half.maxSize = 32;
    const auto scaled = ImageDecoder::DecodeMemory(turned, half);
    ASSERT_TRUE(scaled) << scaled.error;
    EXPECT_TRUE(scaled.convertedToSrgb);
    ASSERT_EQ(scaled.image->Width(), 32);
    ASSERT_EQ(scaled.image->Height(), 24);
    ExpectNear(scaled.image->GetPixel(9, 8), p3.green, 3, "turned and scaled, green");
    // Every colour as Little CMS converts it, to the level: the whole cube on a lattice, for the
    // profiles of both kinds of file.
    for (const char* file : { "p3.jpg", "adobe-rgb.png" }) {
        SCOPED_TRACE(file);
        std::vector<uint8_t> profile;
        if (std::string(file).ends_with(".jpg")) {
            profile = ColorProfile::FromJpeg(ReadBytes(kindsDir / file));
        } else {
            const std::vector<uint8_t> png = ReadBytes(kindsDir / file);
            // Walks the chunks from behind the 8-byte signature. A chunk is a length, a type, the
            // data and a CRC, so the next one starts 12 + length bytes on.
            for (size_t i = 8; i + 8 < png.size();) { // the iCCP chunk, inflated
                // PNG stores numbers high byte first.
                const uint32_t length = uint32_t(png[i]) << 24 | png[i + 1] << 16 | png[i + 2] << 8 | png[i + 3];
                if (std::memcmp(&png[i + 4], "iCCP", 4) == 0) {
                    const uint8_t* data = &png[i + 8];
                    // The chunk's data opens with the profile's name, its closing zero and one
                    // byte for the compression method; the zlib stream follows.
                    const size_t name = std::strlen(reinterpret_cast<const char*>(data)) + 2;
                    size_t size = 0;
                    // The inflated size is not stored in the chunk, so the buffer starts at the
                    // largest profile allowed and is cut to the real size afterwards.
                    profile.resize(ColorProfile::maxProfileBytes);
                    libdeflate_decompressor* inflate = libdeflate_alloc_decompressor();
                    ASSERT_EQ(libdeflate_zlib_decompress(
                                  inflate, data + name, length - name, profile.data(), profile.size(), &size),
                        LIBDEFLATE_SUCCESS);
                    libdeflate_free_decompressor(inflate);
                    profile.resize(size);
                }
                i += 12 + length;
            }
        }
        ASSERT_FALSE(profile.empty());
        std::vector<uint8_t> lattice;
        // Steps of 15 from 0 to 255 give 18 levels per channel and 5832 colours, both ends
        // included. Alpha varies with r ^ g so that a change to it would be noticed.
        for (int r = 0; r < 256; r += 15)
            for (int g = 0; g < 256; g += 15)
                for (int b = 0; b < 256; b += 15)
                    lattice.insert(lattice.end(), { uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(r ^ g) });
        // ToSrgb works in place, so it gets a copy and the lattice stays intact as the input for
        // Little CMS.
        std::vector<uint8_t> ours = lattice, theirs(lattice.size());
        ASSERT_TRUE(ColorProfile::ToSrgb(profile, ours.data(), ours.size() / 4));
        cmsHPROFILE source = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        // Little CMS leaves extra channels alone unless cmsFLAGS_COPY_ALPHA is set; without it the
        // alpha bytes in theirs would stay 0 and the comparison would fail.
        cmsHTRANSFORM t = cmsCreateTransform(
            source, TYPE_RGBA_8, srgb, TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_COPY_ALPHA);
        ASSERT_NE(t, nullptr);
        cmsDoTransform(t, lattice.data(), theirs.data(), cmsUInt32Number(lattice.size() / 4));
        cmsDeleteTransform(t);
        cmsCloseProfile(srgb);
        cmsCloseProfile(source);
        int worst = 0;
        // Looks at single bytes, alpha included; a difference of one level is left for rounding.
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
        EXPECT_LE(worst, 1);
    }
    // A profile that is no profile, or not an RGB one, leaves the pixels as they are.
    uint8_t pixel[4] = { 200, 90, 80, 255 };
    const std::vector<uint8_t> garbage(600, 0x41);
    EXPECT_FALSE(ColorProfile::ToSrgb(garbage, pixel, 1));
    EXPECT_EQ(pixel[0], 200);
    // A JPEG profile in pieces that do not make a whole is not used.
    std::vector<uint8_t> jpeg = ReadBytes(kindsDir / "p3.jpg");
    const std::vector<uint8_t> profile = ColorProfile::FromJpeg(jpeg);
    // An ICC header alone takes 128 bytes, so a usable profile is longer. This also shows that the
    // file had a profile before it is damaged below.
    ASSERT_GT(profile.size(), 128u);
    // The mark is 12 bytes with its closing zero, followed by the piece's number and then the
    // number of pieces, at offset 13. The loop bound keeps that byte inside the file.
    for (size_t i = 0; i + 14 < jpeg.size(); ++i)
        if (std::memcmp(&jpeg[i], "ICC_PROFILE", 12) == 0)
            jpeg[i + 13] = 2; // one piece of two
    EXPECT_TRUE(ColorProfile::FromJpeg(jpeg).empty());
}

TEST(ImageDecoder, RoundTripsLosslessPngAndWebPExactly)
{
    std::mt19937 rng(5);
    const PixelFn random = [&rng](int, int) {
        const uint32_t v = rng();
        return Color32 { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) };
    };
    for (auto [w, h] : { std::pair { 1, 1 }, { 7, 3 }, { 33, 64 } }) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        // The generator gives a new colour at each call, so the pixels are drawn once into this
        // buffer and the expected function reads them back from it.
        const std::vector<uint8_t> topFirst = TopFirstRgba(w, h, random);
        const PixelFn expected = [&](int x, int y) {
            const uint8_t* p = &topFirst[(size_t(y) * w + x) * 4];
            return Color32 { p[0], p[1], p[2], p[3] };
        };
        PixelImage source(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                source.SetPixel(x, h - 1 - y, expected(x, y));

        const auto png = ImageDecoder::DecodeMemory(EncodeTestPng(source));
        ASSERT_TRUE(png) << png.error;
        EXPECT_EQ(png.format, ImageFormat::Png);
        // Compares the whole pixel array, including the colour of pixels whose alpha is 0.
        EXPECT_EQ(png.image->GetPixels(), source.GetPixels());

        const auto webp = ImageDecoder::DecodeMemory(MakeWebPLossless(w, h, expected));
        ASSERT_TRUE(webp) << webp.error;
        EXPECT_EQ(webp.format, ImageFormat::WebP);
        ASSERT_EQ(webp.image->Width(), w);
        // WebP's lossless coder may drop the colour of fully transparent pixels.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Alpha must match everywhere; the colour is compared only where the pixel is at
                // least partly visible.
                const Color32 e = expected(x, y), a = webp.image->GetPixel(x, h - 1 - y);
                ASSERT_EQ(a.a, e.a);
                if (e.a) {
                    ASSERT_EQ(a, e) << x << "," << y;
                }
            }
    }
}

TEST(ImageDecoder, MalformedFilesGiveNoPicture)
{
    struct Case {
        const char* file;
        const char* why; // part of the error text
    };
    const Case cases[] = {
        { "not-a-picture.txt", "not a picture" },
        { "empty.png", "empty" },
        { "signature-only.png", "truncated" },
        { "truncated.png", "" },
        { "no-iend.png", "truncated" },
        { "bad-crc.png", "CRC" },
        { "huge-dimensions.png", "too large" },
        { "zero-width.png", "" },
        { "short-image-data.png", "" },
        { "garbage-idat.png", "" },
        { "truncated.jpg", "" },
        { "header-only.jpg", "" },
        { "huge-dimensions.jpg", "too large" },
        { "zero-height.jpg", "" },
        { "riff-garbage.webp", "WebP" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A missing fixture would also give no picture, and rows with an empty reason would then
        // pass without testing anything.
        ASSERT_TRUE(std::filesystem::exists(dataDir / "malformed" / c.file));
        const auto result = ImageDecoder::DecodeFile(dataDir / "malformed" / c.file);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.image, nullptr);
        EXPECT_FALSE(result.error.empty());
        // An empty reason is found in any text, so those rows ask only for some error message.
        EXPECT_NE(result.error.find(c.why), std::string::npos) << result.error;
    }
    EXPECT_FALSE(ImageDecoder::DecodeFile(dataDir / "no-such-file.png"));
    // This path names a folder, which must be refused like a missing file.
    EXPECT_FALSE(ImageDecoder::DecodeFile(dataDir / "malformed"));
}

TEST(ImageDecoder, RefusesCutOffAndScanFloodedJpegs)
{
    const auto whole = MakeJpeg(64, 64, Noise, TJFLAG_PROGRESSIVE, 90);
    ASSERT_TRUE(ImageDecoder::DecodeMemory(whole));
    // The first cut loses two fifths of the data. The second loses just the two bytes of the end
    // marker and is refused as well.
    for (size_t keep : { whole.size() * 3 / 5, whole.size() - 2 }) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + keep);
        EXPECT_FALSE(ImageDecoder::DecodeMemory(cut)) << keep << " of " << whole.size();
    }

    // Repeat the last scan 600 times: each one costs a pass over the whole picture.
    size_t lastScan = 0;
    // Remembers the last start-of-scan marker, FF DA. Inside compressed data a byte FF is followed
    // by 00 or a restart marker, so the pair cannot turn up there by chance.
    for (size_t i = 2; i + 1 < whole.size(); ++i)
        if (whole[i] == 0xFF && whole[i + 1] == 0xDA)
            lastScan = i;
    ASSERT_GT(lastScan, 0u);
    const std::vector<uint8_t> scan(whole.begin() + lastScan, whole.end() - 2); // without EOI
    std::vector<uint8_t> flooded(whole.begin(), whole.end() - 2);
    for (int i = 0; i < 600; ++i)
        flooded.insert(flooded.end(), scan.begin(), scan.end());
    // Puts the end marker back, so the flooded file is complete and cannot be refused as cut off.
    flooded.insert(flooded.end(), { 0xFF, 0xD9 });
    const auto result = ImageDecoder::DecodeMemory(flooded);
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.error.empty());

    const auto webp = MakeWebPLossless(20, 20, Noise);
    EXPECT_FALSE(ImageDecoder::DecodeMemory(std::span(webp).first(webp.size() / 2)));
}

TEST(ImageDecoder, RefusesFilesAndHeadersOverTheLimitsBeforeDecoding)
{
    PixelImage png(64, 64);
    const std::vector<std::vector<uint8_t>> files
        = { MakeJpeg(64, 64, Noise), EncodeTestPng(png), MakeWebPLossless(64, 64, Noise) };
    for (const auto& file : files) {
        ImageDecodeLimits limits;
        // Passing with the default limits first shows that the refusals below come from the
        // lowered ones.
        ASSERT_TRUE(ImageDecoder::DecodeMemory(file, {}, limits));
        // 4095, one pixel fewer than the header declares.
        limits.maxDeclaredPixels = 64 * 64 - 1;
        const auto tooMany = ImageDecoder::DecodeMemory(file, {}, limits);
        EXPECT_FALSE(tooMany);
        EXPECT_NE(tooMany.error.find("too large"), std::string::npos) << tooMany.error;
        // Restores the defaults, so the next check depends on the file size alone.
        limits = {};
        limits.maxFileBytes = file.size() - 1;
        EXPECT_FALSE(ImageDecoder::DecodeMemory(file, {}, limits));
    }
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "studio-decoder-limit.jpg";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(files[0].data()), files[0].size());
    ImageDecodeLimits limits;
    limits.maxFileBytes = 100;
    const auto result = ImageDecoder::DecodeFile(path, {}, limits);
    EXPECT_NE(result.error.find("file too large"), std::string::npos) << result.error;
    // The same file loads with the default limits, so the refusal above was not caused by the path
    // or its contents.
    EXPECT_TRUE(ImageDecoder::DecodeFile(path));
    std::filesystem::remove(path);
}

TEST(ImageDecoder, ShrinksToTheDecodedPixelLimitAndTheMaximumSize)
{
    PixelImage pngSource(64, 48);
    // One flat colour stays the same under averaging, so the checks hold however the pixels are
    // combined.
    pngSource.SetPixels(std::vector<Color32>(64 * 48, Color32 { 10, 200, 30, 255 }));
    const PixelFn flat = [](int, int) { return Color32 { 10, 200, 30, 255 }; };
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = { { "jpeg", MakeJpeg(64, 48, flat) },
        { "png", EncodeTestPng(pngSource) }, { "webp", MakeWebPLossless(64, 48, flat) } };
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        ImageDecodeLimits limits;
        // The picture has 3072 pixels. Scaling both sides by the square root of 1000 / 3072, about
        // 0.57, gives roughly 36 x 27 = 972. The lower bound of 500 catches a decoder that shrinks
        // far more than needed.
        limits.maxDecodedPixels = 1000;
        const auto capped = ImageDecoder::DecodeMemory(file, {}, limits);
        ASSERT_TRUE(capped) << capped.error;
        const int w = capped.image->Width(), h = capped.image->Height();
        EXPECT_LE(w * h, 1000);
        EXPECT_GT(w * h, 500);
        EXPECT_NEAR(double(w) / h, 64.0 / 48.0, 0.1);
        ExpectNear(capped.image->GetPixel(w / 2, h / 2), { 10, 200, 30, 255 }, 6, "centre");
        // The result still reports the size stored in the file, not the reduced one.
        EXPECT_EQ(capped.sourceWidth, 64);

        struct Size {
            int maxSize, w, h;
        };
        // 20 scales 48 to 48 * 20 / 64 = 15. With 1 the shorter side would be 0.75 but stays at
        // one pixel. 500 does not enlarge the picture, and -1 sets no maximum.
        for (Size s :
            { Size { 20, 20, 15 }, Size { 1, 1, 1 }, Size { 64, 64, 48 }, Size { 500, 64, 48 }, Size { -1, 64, 48 } }) {
            ImageLoadOptions options;
            options.maxSize = s.maxSize;
            const auto r = ImageDecoder::DecodeMemory(file, options);
            ASSERT_TRUE(r) << r.error;
            EXPECT_EQ(r.image->Width(), s.w) << "max size " << s.maxSize;
            EXPECT_EQ(r.image->Height(), s.h) << "max size " << s.maxSize;
            ExpectNear(r.image->GetPixel(0, 0), { 10, 200, 30, 255 }, 6, "corner");
        }
    }
    // A portrait photo: the longest side is the one shown upright.
    ImageLoadOptions options;
    options.maxSize = 20;
    // Stored 64 x 48 and turned by Exif, it is shown as 48 x 64, so the height becomes 20 and the
    // width 15.
    const auto portrait = ImageDecoder::DecodeMemory(WithExif(MakeJpeg(64, 48, flat), 6), options);
    ASSERT_TRUE(portrait) << portrait.error;
    EXPECT_EQ(portrait.image->Width(), 15);
    EXPECT_EQ(portrait.image->Height(), 20);
}

TEST(ImageDecoder, ShrinkingAveragesWithoutBleedingHiddenColour)
{
    PixelImage source(2, 2);
    // Left column: an invisible red and opaque blue; right column: black and white.
    source.SetPixel(0, 0, { 255, 0, 0, 0 });
    source.SetPixel(0, 1, { 0, 0, 255, 255 });
    source.SetPixel(1, 0, { 0, 0, 0, 255 });
    source.SetPixel(1, 1, { 255, 255, 255, 255 });
    ImageLoadOptions options;
    options.maxSize = 1;
    PixelImage wide(4, 2);
    wide.SetPixels(std::vector<Color32>(8, Color32 { 0, 0, 0, 255 }));
    for (int x = 0; x < 2; ++x) {
        // Both left columns get invisible red in the bottom row and blue in the top one, so the
        // left output pixel averages exactly two of each.
        wide.SetPixel(x, 0, { 255, 0, 0, 0 });
        wide.SetPixel(x, 1, { 0, 0, 255, 255 });
    }
    const auto one = ImageDecoder::DecodeMemory(EncodeTestPng(source), options);
    ASSERT_TRUE(one) << one.error;
    ASSERT_EQ(one.image->Width(), 1);
    // Colours are weighted by alpha. Blue, black and white count fully and the red not at all: red
    // and green are 255 / 3 = 85, blue is 510 / 3 = 170. Alpha is a plain average, 765 / 4 = 191.
    ExpectNear(one.image->GetPixel(0, 0), { 85, 85, 170, 191 }, 1, "2x2 to 1x1");

    options.maxSize = 2;
    const auto half = ImageDecoder::DecodeMemory(EncodeTestPng(wide), options);
    ASSERT_TRUE(half) << half.error;
    ASSERT_EQ(half.image->Width(), 2);
    ASSERT_EQ(half.image->Height(), 1);
    // Half the left block is invisible red: the average is blue at half strength, never purple.
    ExpectNear(half.image->GetPixel(0, 0), { 0, 0, 255, 128 }, 1, "left");
    ExpectNear(half.image->GetPixel(1, 0), { 0, 0, 0, 255 }, 1, "right");
}

TEST(ImageDecoder, CarriesTheLoadOptions)
{
    ImageLoadOptions options;
    options.readable = Readable::No;
    options.mips = MipChain::Full;
    options.colorSpace = ColorSpace::Linear;
    for (const auto& file : { MakeJpeg(16, 8, Noise), MakeWebPLossless(16, 8, Noise) }) {
        const auto r = ImageDecoder::DecodeMemory(file, options);
        ASSERT_TRUE(r) << r.error;
        EXPECT_FALSE(r.image->IsReadable());
        EXPECT_TRUE(r.image->HasMipChain());
        EXPECT_EQ(r.colorSpace, ColorSpace::Linear);
        // Decoding the same file without options shows the defaults, so the values above must have
        // come from the options.
        const auto plain = ImageDecoder::DecodeMemory(file);
        EXPECT_TRUE(plain.image->IsReadable());
        EXPECT_FALSE(plain.image->HasMipChain());
        EXPECT_EQ(plain.colorSpace, ColorSpace::Srgb);
    }
}

namespace {

// Computes PNG's CRC-32 bit by bit, starting from all ones and inverting at the end. It covers a
// chunk's type and data but not its length field.
uint32_t Crc(const std::vector<uint8_t>& typeAndData)
{
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : typeAndData) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// Appends a number high byte first, as PNG wants it: 51 becomes 00 00 00 33.
void PutU32(std::vector<uint8_t>& v, uint32_t x) { v.insert(v.end(), { uint8_t(x >> 24), uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x) }); }

// A chunk with a correct CRC, inserted into a PNG right after its IHDR.
std::vector<uint8_t> WithChunk(std::vector<uint8_t> png, const char* type, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> chunk;
    // The length counts the data alone, without the type or the CRC.
    PutU32(chunk, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    chunk.insert(chunk.end(), body.begin(), body.end());
    PutU32(chunk, Crc(body));
    // The signature takes 8 bytes and IHDR 25: length 4, type 4, data 13 and CRC 4. The new chunk
    // therefore starts at byte 33.
    png.insert(png.begin() + 8 + 25, chunk.begin(), chunk.end());
    return png;
}

// A PNG written by libpng itself, interlaced (Adam7) or not.
std::vector<uint8_t> LibpngEncode(int w, int h, const PixelFn& fn, bool interlaced)
{
    std::vector<uint8_t> rgba = TopFirstRgba(w, h, fn);
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands over its output in pieces, and the callback appends each to the vector reached
    // through the io pointer. That vector has to live until writing is done.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA,
        interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    // The rows are pointers into rgba, not copies, so rgba must stay unchanged until png_write_png
    // returns.
    for (int y = 0; y < h; ++y)
        rows[y] = rgba.data() + size_t(y) * w * 4;
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

TEST(ImageDecoder, PngChunksWeNeverUseAreSkippedUnread)
{
    PixelImage tiny(1, 1);
    const std::vector<uint8_t> png = EncodeTestPng(tiny);
    for (const char* type : { "tEXt", "zTXt", "iTXt", "sPLT", "iCCP", "eXIf", "prVt" }) {
        SCOPED_TRACE(type);
        // A 51-byte file: signature, IHDR, and a chunk that claims 2 GB but holds 10 bytes.
        std::vector<uint8_t> claim(png.begin(), png.begin() + 8 + 25);
        // The claimed length is 2147483632 bytes while the file ends after ten.
        PutU32(claim, 0x7FFFFFF0u);
        claim.insert(claim.end(), type, type + 4);
        claim.insert(claim.end(), 10, 'x');
        ASSERT_EQ(claim.size(), 51u);
        const auto r = ImageDecoder::DecodeMemory(claim);
        EXPECT_FALSE(r);
        // If the claimed length were used to size a buffer, the largest allocation would be far
        // above 1 MiB, even though the decode fails in the end.
        EXPECT_LT(ImageDecoder::LargestPngAllocation(), 1u << 20) << r.error;

        // A whole, valid chunk of that type with 4 MB in it costs nothing either.
        const auto big = ImageDecoder::DecodeMemory(WithChunk(png, type, std::vector<uint8_t>(4u << 20, 'a')));
        EXPECT_TRUE(big) << big.error;
        EXPECT_LT(ImageDecoder::LargestPngAllocation(), 1u << 20);
    }
    // Transparency is the one ancillary chunk still read.
    const auto palette = ImageDecoder::DecodeFile(dataDir / "palette-trns.png");
    ASSERT_TRUE(palette) << palette.error;
    bool seeThrough = false;
    // Looks along the bottom row, since y 0 is the lowest, for one pixel that is not opaque.
    for (int x = 0; x < palette.image->Width(); ++x)
        seeThrough |= palette.image->GetPixel(x, 0).a < 255;
    EXPECT_TRUE(seeThrough);
}

TEST(ImageDecoder, LargePngsShrinkRowByRowToTheSamePixelsAsAWholeDecode)
{
    // An interlaced PNG is shrunk from the whole picture; the same picture without interlacing
    // row by row. Both must give the same pixels, at every size asked for.
    const auto a = LibpngEncode(300, 170, Noise, false);
    const auto b = LibpngEncode(300, 170, Noise, true);
    // The sizes run from hardly any reduction, 299 of 300, to a single pixel, and most do not
    // divide the width evenly, so source pixels are split between output pixels.
    for (int maxSize : { 299, 150, 77, 13, 1 }) {
        SCOPED_TRACE(maxSize);
        ImageLoadOptions options;
        options.maxSize = maxSize;
        const auto rows = ImageDecoder::DecodeMemory(a, options);
        const auto whole = ImageDecoder::DecodeMemory(b, options);
        ASSERT_TRUE(rows) << rows.error;
        ASSERT_TRUE(whole) << whole.error;
        ASSERT_EQ(rows.image->Width(), whole.image->Width());
        ASSERT_EQ(rows.image->Height(), whole.image->Height());
        // The width is the longer side, so it meets the maximum exactly.
        EXPECT_EQ(rows.image->Width(), maxSize);
        EXPECT_EQ(0, std::memcmp(rows.image->Data(), whole.image->Data(), rows.image->ByteSize()));
    }
    // Interlaced pictures are decoded whole, so they are held to the decoded-pixel limit.
    ImageDecodeLimits limits;
    // 12750 pixels, a quarter of the picture. The plain file can be shrunk to fit as it is read,
    // while the interlaced one would need all 51000 at once.
    limits.maxDecodedPixels = 300 * 170 / 4;
    EXPECT_TRUE(ImageDecoder::DecodeMemory(a, {}, limits));
    const auto refused = ImageDecoder::DecodeMemory(b, {}, limits);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("interlaced"), std::string::npos) << refused.error;
}

TEST(ImageDecoder, EverySideFitsTheTextureLimit)
{
    const PixelFn flat = [](int, int) { return Color32 { 90, 20, 200, 255 }; };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int maxSide, maxSize, w, h;
    };
    PixelImage strip(4000, 10);
    strip.SetPixels(std::vector<Color32>(4000 * 10, Color32 { 90, 20, 200, 255 }));
    // Sides keep their proportion but never fall below one pixel: at 64 wide the strip's height
    // would be 10 * 64 / 4000 = 0.16. Where a side limit and a maximum size are both given, the
    // smaller decides, here 400 over 1000.
    const Case cases[] = {
        { "a long PNG strip", EncodeTestPng(strip), 64, -1, 64, 1 },
        { "within the limit", EncodeTestPng(strip), 4000, -1, 4000, 10 },
        { "the smaller of both", EncodeTestPng(strip), 1000, 400, 400, 1 },
        { "a tall JPEG", MakeJpeg(100, 400, flat), 100, -1, 25, 100 },
        { "a wide WebP", MakeWebPLossless(400, 40, flat), 200, -1, 200, 20 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDecodeLimits limits;
        limits.maxSide = c.maxSide;
        ImageLoadOptions options;
        options.maxSize = c.maxSize;
        const auto r = ImageDecoder::DecodeMemory(c.file, options, limits);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.image->Width(), c.w);
        EXPECT_EQ(r.image->Height(), c.h);
        ExpectNear(r.image->GetPixel(0, 0), { 90, 20, 200, 255 }, 8, "corner");
    }
    // Without a limit of its own the decoder uses the device's.
    const int before = ImageDecoder::DeviceTextureLimit();
    ImageDecoder::SetDeviceTextureLimit(128);
    const auto r = ImageDecoder::DecodeMemory(EncodeTestPng(strip));
    ImageDecoder::SetDeviceTextureLimit(before);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.image->Width(), 128);
}

TEST(ImageDecoder, ProgressiveJpegWorkIsBoundedBySizeTimesScans)
{
    const auto progressive = MakeJpeg(256, 128, Noise, TJFLAG_PROGRESSIVE, 90);
    // Counts the start-of-scan markers, which gives the number of passes the decoder will make.
    int scans = 0;
    for (size_t i = 2; i + 1 < progressive.size(); ++i)
        scans += progressive[i] == 0xFF && progressive[i + 1] == 0xDA;
    ASSERT_GT(scans, 2);
    ImageDecodeLimits limits;
    // The work is width times height times scans, here 32768 per scan. Exactly this much is
    // accepted and one less is refused, so the limit is inclusive.
    limits.maxProgressiveWork = uint64_t(256) * 128 * scans;
    EXPECT_TRUE(ImageDecoder::DecodeMemory(progressive, {}, limits));
    limits.maxProgressiveWork -= 1;
    const auto refused = ImageDecoder::DecodeMemory(progressive, {}, limits);
    EXPECT_FALSE(refused);
    // The message has to name the number of scans, which ties the refusal to this limit and not to
    // another.
    EXPECT_NE(refused.error.find(fmt::format("{} progressive scans", scans)), std::string::npos) << refused.error;
    // One scan of a baseline picture is a single pass: no such bound.
    EXPECT_TRUE(ImageDecoder::DecodeMemory(MakeJpeg(256, 128, Noise), {}, limits));
    // Small pictures with many scans stay cheap; the scan-count limit still refuses a flood.
    limits = {};
    // Leaves room for 1000 passes over a picture of this size, so its few scans fit easily.
    limits.maxProgressiveWork = uint64_t(256) * 128 * 1000;
    EXPECT_TRUE(ImageDecoder::DecodeMemory(progressive, {}, limits));
}
