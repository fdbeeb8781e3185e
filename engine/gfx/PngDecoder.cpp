/*
 * Walks a PNG's chunks, checking each CRC and gathering the IDAT data into one zlib stream, then
 * inflates that, undoes the row filters and writes RGBA pixels bottom row first. Sizes are checked
 * against the limits before any pixel memory is set aside. The inflater is one shared pointer for
 * the whole process, guarded by a mutex; a decode takes its own copy of the pointer, so installing
 * another one does not destroy an inflater still at work.
 */
#include "engine/gfx/PngDecoder.h"

#include "engine/gfx/EngineInflater.h"
#include "engine/gfx/PngEncoder.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace studio {

namespace {

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

std::mutex& InflaterMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<Inflater>& InstalledInflater()
{
    static std::shared_ptr<Inflater> inflater = std::make_shared<EngineInflater>();
    return inflater;
}

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Picks whichever of left (a), above (b) and upper left (c) lies nearest to a + b - c. Ties go to
// a, then b, an order the format fixes. With a = 10, b = 20, c = 12, p is 18 and the distances are
// 8, 2 and 6, so b is taken.
int Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

} // namespace

// Null puts the engine's own inflater back, so the installed pointer is never empty.
void SetPlatformInflater(std::shared_ptr<Inflater> inflater)
{
    std::lock_guard lock(InflaterMutex());
    InstalledInflater() = inflater ? std::move(inflater) : std::make_shared<EngineInflater>();
}

std::shared_ptr<Inflater> PlatformInflater()
{
    std::lock_guard lock(InflaterMutex());
    return InstalledInflater();
}

std::optional<std::pair<int, int>> PngSize(std::span<const uint8_t> file)
{
    // 33 bytes are the signature (8) and a whole IHDR chunk (4 length, 4 type, 13 data, 4 CRC),
    // which puts the width at 16 and the height at 20. The CRC is not checked here.
    if (file.size() < 33 || std::memcmp(file.data(), kSignature, 8) != 0 || std::memcmp(file.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const uint32_t w = U32(file.data() + 16), h = U32(file.data() + 20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return std::nullopt;
    return std::pair<int, int>(static_cast<int>(w), static_cast<int>(h));
}

PngDecodeResult DecodePng(std::span<const uint8_t> file, const PngLimits& limits)
{
    PngDecodeResult result;
    // Drops any picture along with setting the reason, so a failure halfway through the rows hands
    // back none.
    auto fail = [&result](std::string why) {
        result.image.reset();
        result.error = std::move(why);
        return std::move(result);
    };
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0)
        return fail("not a PNG file");
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> zlib;
    bool ended = false;
    for (size_t at = 8; at < file.size() && !ended;) {
        // A chunk takes 12 bytes besides its data. Having them for certain lets the length be
        // compared with what remains by subtraction, without wrapping.
        if (file.size() - at < 12)
            return fail("the file is cut short");
        const uint32_t length = U32(&file[at]);
        if (length > file.size() - at - 12)
            return fail("the file is cut short");
        const uint8_t* type = &file[at + 4];
        const std::span<const uint8_t> data(&file[at + 8], length);
        const uint32_t crc = U32(&file[at + 8 + length]);
        if (PngEncoder::Crc32(std::span<const uint8_t>(type, length + 4)) != crc)
            return fail("a chunk is damaged (checksum)");
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13)
                return fail("the header is malformed");
            const uint32_t w = U32(&data[0]), h = U32(&data[4]);
            if (w == 0 || h == 0 || w > static_cast<uint32_t>(limits.maxSide) || h > static_cast<uint32_t>(limits.maxSide) ||
                uint64_t{w} * h > limits.maxPixels)
                return fail("the picture is " + std::to_string(w) + " x " + std::to_string(h) + ", over the limit");
            // In order: bit depth, colour type (6 is RGBA, 2 is RGB), compression, filter method
            // and interlacing.
            if (data[8] != 8 || (data[9] != 6 && data[9] != 2) || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return fail("the picture is not 8-bit RGB or RGBA without interlacing");
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            channels = data[9] == 6 ? 4 : 3;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The width stays 0 until a header has been accepted, so it doubles as the "header
            // seen" flag here and after the loop.
            if (width == 0)
                return fail("image data comes before the header");
            zlib.insert(zlib.end(), data.begin(), data.end());
            // Deflate never grows data by more than a few bytes a 64 KiB block.
            const uint64_t raw = (static_cast<uint64_t>(width) * static_cast<uint64_t>(channels) + 1) * static_cast<uint64_t>(height);
            if (zlib.size() > raw + raw / 1000 + 1024)
                return fail("the image data is larger than its picture can be");
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        } else if (!(type[0] & 0x20)) {
            // A clear 0x20 bit, an upper-case first letter, marks a chunk a reader must
            // understand. PLTE is therefore refused, while tEXt is skipped once its CRC has
            // passed.
            return fail("an unknown critical chunk");
        }
        at += 12 + length;
    }
    if (width == 0)
        return fail("the header is missing");
    if (!ended)
        return fail("the file is cut short");
    // Two header bytes and four of Adler-32 are the least a stream has. The header must name
    // deflate, be a multiple of 31 (0x7801 is 30721, or 31 * 991) and ask for no preset
    // dictionary.
    if (zlib.size() < 6 || (zlib[0] & 0x0F) != 8 || ((zlib[0] << 8) | zlib[1]) % 31 != 0 || (zlib[1] & 0x20))
        return fail("the image data is not a zlib stream");
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    const size_t expected = (rowBytes + 1) * static_cast<size_t>(height);
    // The inflater takes raw deflate data, so the zlib header and the trailing checksum are cut
    // off. The expected size includes one filter byte a row.
    auto raw = PlatformInflater()->InflateRaw(std::span<const uint8_t>(zlib.data() + 2, zlib.size() - 6), expected);
    if (!raw)
        return fail("the image data is damaged or of the wrong size");
    if (PngEncoder::Adler32(*raw) != U32(&zlib[zlib.size() - 4]))
        return fail("the image data is damaged (checksum)");

    auto image = std::make_unique<PixelImage>(width, height);
    // Zeros stand in for the row above the topmost one.
    std::vector<uint8_t> previous(rowBytes, 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = raw->data() + static_cast<size_t>(y) * (rowBytes + 1);
        const uint8_t filter = row[0];
        uint8_t* cur = row + 1;
        for (size_t i = 0; i < rowBytes; ++i) {
            // The row is restored in place from left to right, so this byte a pixel back already
            // has its final value. Left of the first pixel counts as 0.
            const int a = i >= static_cast<size_t>(channels) ? cur[i - channels] : 0;
            const int b = previous[i];
            const int c = i >= static_cast<size_t>(channels) ? previous[i - channels] : 0;
            switch (filter) {
            case 0: break;
            case 1: cur[i] = static_cast<uint8_t>(cur[i] + a); break;
            case 2: cur[i] = static_cast<uint8_t>(cur[i] + b); break;
            // The sum is made in int and keeps its carry: 200 and 100 average to 150, where a byte
            // sum would have wrapped to 44.
            case 3: cur[i] = static_cast<uint8_t>(cur[i] + ((a + b) >> 1)); break;
            case 4: cur[i] = static_cast<uint8_t>(cur[i] + Paeth(a, b, c)); break;
            default: return fail("a row has an unknown filter");
            }
        }
        // The next row's filter refers to restored bytes, so the copy comes after the whole row is
        // done.
        std::memcpy(previous.data(), cur, rowBytes);
        // PNG runs top row first, the picture bottom row first.
        uint8_t* out = image->Data() + static_cast<size_t>(height - 1 - y) * width * 4;
        for (int x = 0; x < width; ++x) {
            out[x * 4 + 0] = cur[x * channels + 0];
            out[x * 4 + 1] = cur[x * channels + 1];
            out[x * 4 + 2] = cur[x * channels + 2];
            out[x * 4 + 3] = channels == 4 ? cur[x * channels + 3] : 255;
        }
    }
    result.image = std::move(image);
    return result;
}

} // namespace studio
