#include "backends/native/ImageDecoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <fstream>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>
#include <webp/demux.h>

namespace studio {

namespace {

constexpr int rgbaBytes = 4;

struct Size {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

uint64_t Pixels(Size s) { return uint64_t(s.width) * uint64_t(s.height); }

// The size a picture is decoded to: at most maxDecodedPixels, and a longest side of at most
// maxSize when one is set and of at most maxSide (the GPU's) always. Aspect ratio kept, each side
// at least 1.
int EffectiveMaxSize(int maxSize, int maxSide)
{
    return maxSide > 0 && (maxSize < 1 || maxSize > maxSide) ? maxSide : maxSize;
}

Size TargetSize(Size source, int maxSize, uint64_t maxPixels, int maxSide)
{
    maxSize = EffectiveMaxSize(maxSize, maxSide);
    Size out = source;
    if (Pixels(out) > maxPixels) {
        const double s = std::sqrt(double(maxPixels) / double(Pixels(source)));
        out = { std::max(1, int(source.width * s)), std::max(1, int(source.height * s)) };
        while (Pixels(out) > maxPixels) {
            if (out.width >= out.height && out.width > 1)
                --out.width;
            else if (out.height > 1)
                --out.height;
            else
                break;
        }
    }
    const int longest = std::max(out.width, out.height);
    if (maxSize > 0 && longest > maxSize) {
        const double s = double(maxSize) / std::max(source.width, source.height);
        if (source.width >= source.height)
            out = { maxSize, std::clamp(int(std::lround(source.height * s)), 1, out.height) };
        else
            out = { std::clamp(int(std::lround(source.width * s)), 1, out.width), maxSize };
    }
    return out;
}

// Area-average shrinking of top-row-first RGBA rows fed one at a time, weighting colour by alpha
// so that transparent pixels do not bleed their hidden colour into their neighbours. It holds
// one row of sums: a picture too large to hold whole is shrunk while it is read.
class AreaShrinker {
public:
    // Output row dy (top first) is written at out + dy * rowStride; the stride may be negative.
    AreaShrinker(Size from, Size to, uint8_t* out, ptrdiff_t rowStride)
        : from(from)
        , to(to)
        , out(out)
        , stride(rowStride)
        , destColumn(size_t(from.width))
        , columnCount(size_t(to.width), 0)
        , sums(size_t(to.width) * 4, 0)
    {
        for (int x = 0; x < from.width; ++x) {
            destColumn[x] = int(int64_t(x) * to.width / from.width);
            ++columnCount[destColumn[x]];
        }
        rowEnd = RowEnd(0);
    }

    // The next source row, from the top.
    void Push(const uint8_t* p)
    {
        if (dy >= to.height)
            return;
        for (int x = 0; x < from.width; ++x, p += rgbaBytes) {
            uint64_t* s = &sums[size_t(destColumn[x]) * 4];
            const uint32_t a = p[3];
            s[0] += uint32_t(p[0]) * a;
            s[1] += uint32_t(p[1]) * a;
            s[2] += uint32_t(p[2]) * a;
            s[3] += a;
        }
        ++rows;
        if (++sy == rowEnd)
            Emit();
    }

private:
    int RowEnd(int row) const { return int(int64_t(row + 1) * from.height / to.height); }

    void Emit()
    {
        uint8_t* d = out + ptrdiff_t(dy) * stride;
        for (int x = 0; x < to.width; ++x, d += rgbaBytes) {
            const uint64_t* s = &sums[size_t(x) * 4];
            const uint64_t count = uint64_t(rows) * columnCount[x];
            if (s[3] == 0) {
                d[0] = d[1] = d[2] = d[3] = 0;
                continue;
            }
            for (int c = 0; c < 3; ++c)
                d[c] = uint8_t((s[c] + s[3] / 2) / s[3]);
            d[3] = uint8_t((s[3] + count / 2) / count);
        }
        std::fill(sums.begin(), sums.end(), 0);
        rows = 0;
        ++dy;
        rowEnd = RowEnd(dy);
    }

    Size from, to;
    uint8_t* out;
    ptrdiff_t stride;
    std::vector<int> destColumn;
    std::vector<uint32_t> columnCount;
    std::vector<uint64_t> sums;
    int sy = 0, dy = 0, rowEnd = 0, rows = 0;
};

// Area-average resample of a whole top-row-first RGBA buffer. Only shrinks.
std::vector<uint8_t> Resample(const uint8_t* src, Size from, Size to)
{
    std::vector<uint8_t> out(size_t(to.width) * to.height * rgbaBytes);
    AreaShrinker shrink(from, to, out.data(), ptrdiff_t(to.width) * rgbaBytes);
    for (int y = 0; y < from.height; ++y)
        shrink.Push(src + size_t(y) * from.width * rgbaBytes);
    return out;
}

// Copies top-row-first RGBA into the picture (bottom row first), turned upright by the Exif
// orientation: display pixel (dx, dy) reads source pixel base + dx * stepX + dy * stepY.
void StoreOriented(const uint8_t* src, Size stored, int orientation, PixelImage& dest)
{
    const ptrdiff_t w = stored.width, h = stored.height;
    ptrdiff_t base = 0, stepX = 1, stepY = w;
    switch (orientation) {
    case 2:
        base = w - 1, stepX = -1, stepY = w;
        break;
    case 3:
        base = (h - 1) * w + w - 1, stepX = -1, stepY = -w;
        break;
    case 4:
        base = (h - 1) * w, stepX = 1, stepY = -w;
        break;
    case 5:
        base = 0, stepX = w, stepY = 1;
        break;
    case 6:
        base = (h - 1) * w, stepX = -w, stepY = 1;
        break;
    case 7:
        base = (h - 1) * w + w - 1, stepX = -w, stepY = -1;
        break;
    case 8:
        base = w - 1, stepX = w, stepY = -1;
        break;
    default:
        break;
    }
    const int dw = dest.Width(), dh = dest.Height();
    // In tiles, so that a quarter turn (reading down source columns) stays within the cache.
    constexpr int tile = 64;
    for (int ty = 0; ty < dh; ty += tile)
        for (int tx = 0; tx < dw; tx += tile) {
            const int yEnd = std::min(dh, ty + tile), xEnd = std::min(dw, tx + tile);
            for (int dy = ty; dy < yEnd; ++dy) {
                uint8_t* row = dest.Data() + size_t(dh - 1 - dy) * dw * rgbaBytes;
                ptrdiff_t at = base + dy * stepY + tx * stepX;
                for (int dx = tx; dx < xEnd; ++dx, at += stepX)
                    std::memcpy(row + size_t(dx) * rgbaBytes, src + at * rgbaBytes, rgbaBytes);
            }
        }
}

Size OrientedSize(Size s, int orientation) { return orientation >= 5 ? Size { s.height, s.width } : s; }

std::atomic<int> deviceTextureLimit { 4096 };

int SideLimit(const ImageDecodeLimits& limits)
{
    return limits.maxSide > 0 ? limits.maxSide : deviceTextureLimit.load(std::memory_order_relaxed);
}

DecodedImage Fail(ImageFormat format, std::string error)
{
    DecodedImage r;
    r.format = format;
    r.error = std::move(error);
    return r;
}

std::string TooLarge(Size s, const ImageDecodeLimits& limits)
{
    return fmt::format("picture too large: {} x {} pixels is over the limit of {} pixels", s.width, s.height,
        limits.maxDeclaredPixels);
}

std::unique_ptr<PixelImage> MakeImage(Size s, const ImageLoadOptions& options)
{
    return std::make_unique<PixelImage>(s.width, s.height, PixelFormat::RGBA32, options.mips, options.readable);
}

// From a decoded, top-row-first RGBA buffer: resample if needed, orient, store.
std::unique_ptr<PixelImage> Finish(
    const uint8_t* rgba, Size decoded, Size target, int orientation, const ImageLoadOptions& options)
{
    std::vector<uint8_t> resampled;
    if (decoded != target) {
        resampled = Resample(rgba, decoded, target);
        rgba = resampled.data();
    }
    auto image = MakeImage(OrientedSize(target, orientation), options);
    StoreOriented(rgba, target, orientation, *image);
    return image;
}

// ---- JPEG

struct TjHandle {
    tjhandle h = tjInitDecompress();
    ~TjHandle()
    {
        if (h)
            tjDestroy(h);
    }
};

// The sizes TurboJPEG can decode to directly, by DCT scaling (factors of at most 1). Given one
// of them as the output size, tjDecompress2 picks that factor.
std::vector<Size> JpegScaledSizes(Size source)
{
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    std::vector<Size> sizes { source };
    for (int i = 0; factors && i < count; ++i)
        if (factors[i].num <= factors[i].denom)
            sizes.push_back({ TJSCALED(source.width, factors[i]), TJSCALED(source.height, factors[i]) });
    return sizes;
}

// The size to decode a JPEG to before any resample to the target.
Size ChooseJpegDecodeSize(Size source, Size& target, int maxSize, uint64_t maxPixels)
{
    if (target == source)
        return source;
    const std::vector<Size> sizes = JpegScaledSizes(source);
    if (maxSize < 1 || std::max(source.width, source.height) <= maxSize) {
        // Only the pixel limit applies and no exact size is asked for: the largest DCT scale
        // within the limit is the picture, with no resample.
        std::optional<Size> best;
        for (Size s : sizes)
            if (Pixels(s) <= maxPixels && (!best || Pixels(s) > Pixels(*best)))
                best = s;
        if (best) {
            target = *best;
            return *best;
        }
    }
    // The smallest decode that still covers the target, so the resample only ever shrinks.
    Size best = source;
    for (Size s : sizes)
        if (s.width >= target.width && s.height >= target.height && Pixels(s) < Pixels(best))
            best = s;
    return best;
}

struct JpegScans {
    bool progressive = false;
    int scans = 0;
};

// Counts the scans of a JPEG by walking its markers and the entropy-coded data between them,
// without decoding anything; stops counting past limit.
JpegScans CountJpegScans(std::span<const uint8_t> b, int limit)
{
    JpegScans r;
    size_t at = 2;
    while (at + 4 <= b.size() && r.scans <= limit) {
        if (b[at] != 0xFF)
            return r;
        const uint8_t marker = b[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD9)
            return r;
        const size_t length = (size_t(b[at]) << 8) | b[at + 1];
        if (length < 2)
            return r;
        if (marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE)
            r.progressive = true;
        at += length;
        if (marker != 0xDA)
            continue;
        ++r.scans;
        // Entropy-coded data runs to the next marker that is neither a stuffed zero nor a restart.
        while (at + 1 < b.size() &&
               !(b[at] == 0xFF && b[at + 1] != 0x00 && !(b[at + 1] >= 0xD0 && b[at + 1] <= 0xD7)))
            ++at;
    }
    return r;
}

// Print-ready JPEGs hold ink (CMYK, or YCCK, which the decoder turns into CMYK) rather than light.
// As Photoshop writes them, and as libjpeg and browsers read them, the stored values are inverted
// (255 is no ink), so each colour is its channel's value times black's. In place: both are four
// bytes a pixel. Colour profiles are not applied, as for RGB files.
void InkToRgba(uint8_t* p, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, p += rgbaBytes) {
        const uint32_t k = p[3];
        p[0] = uint8_t((p[0] * k + 127) / 255);
        p[1] = uint8_t((p[1] * k + 127) / 255);
        p[2] = uint8_t((p[2] * k + 127) / 255);
        p[3] = 255;
    }
}

DecodedImage DecodeJpeg(
    std::span<const uint8_t> bytes, const ImageLoadOptions& options, const ImageDecodeLimits& limits)
{
    constexpr ImageFormat format = ImageFormat::Jpeg;
    TjHandle tj;
    if (!tj.h)
        return Fail(format, "JPEG decoder unavailable");
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    const unsigned char* data = bytes.data();
    const auto size = static_cast<unsigned long>(bytes.size());
    if (tjDecompressHeader3(tj.h, data, size, &w, &h, &subsamp, &colorspace) != 0)
        return Fail(format, fmt::format("not a valid JPEG: {}", tjGetErrorStr2(tj.h)));
    const Size source { w, h };
    if (w <= 0 || h <= 0)
        return Fail(format, "JPEG without pixels");
    if (Pixels(source) > limits.maxDeclaredPixels)
        return Fail(format, TooLarge(source, limits));

    // Each progressive scan is a pass over every coefficient of the picture, so the work is its
    // size times its scans; refuse what would take too long before spending any of it.
    const JpegScans scans = CountJpegScans(bytes, 100000);
    if (scans.progressive && Pixels(source) * uint64_t(scans.scans) > limits.maxProgressiveWork)
        return Fail(format,
            fmt::format("JPEG too costly to decode: {} x {} pixels in {} progressive scans is over the limit of {} "
                        "pixel passes",
                w, h, scans.scans, limits.maxProgressiveWork));

    const int orientation = ImageDecoder::ReadExifOrientation(bytes);
    Size target = TargetSize(source, options.maxSize, limits.maxDecodedPixels, SideLimit(limits));
    const Size decoded = ChooseJpegDecodeSize(
        source, target, EffectiveMaxSize(options.maxSize, SideLimit(limits)), limits.maxDecodedPixels);

    // Stop at the first warning: libjpeg "recovers" from a truncated or corrupt stream by
    // inventing grey pixels, which must not pass for a picture. Bound progressive scans, whose
    // count an attacker picks and each of which costs a full pass.
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    const bool ink = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    const int pixelFormat = ink ? TJPF_CMYK : TJPF_RGBA;
    const size_t decodedPixels = size_t(decoded.width) * size_t(decoded.height);
    DecodedImage r;
    r.format = format;
    r.colorSpace = options.colorSpace;
    r.sourceWidth = w;
    r.sourceHeight = h;
    r.orientation = orientation;
    if (decoded == target && orientation == 1) {
        // The common case goes straight into the picture, bottom row first.
        auto image = MakeImage(decoded, options);
        if (tjDecompress2(tj.h, data, size, image->Data(), decoded.width, decoded.width * rgbaBytes, decoded.height,
                pixelFormat, flags | TJFLAG_BOTTOMUP)
            != 0)
            return Fail(format, fmt::format("JPEG decoding failed: {}", tjGetErrorStr2(tj.h)));
        if (ink)
            InkToRgba(image->Data(), decodedPixels);
        r.image = std::move(image);
        return r;
    }
    // Left uninitialised: the decoder writes every byte, and a 48 MB clear is a tenth of a decode.
    const std::unique_ptr<uint8_t[]> rgba(new uint8_t[decodedPixels * rgbaBytes]);
    if (tjDecompress2(
            tj.h, data, size, rgba.get(), decoded.width, decoded.width * rgbaBytes, decoded.height, pixelFormat, flags)
        != 0)
        return Fail(format, fmt::format("JPEG decoding failed: {}", tjGetErrorStr2(tj.h)));
    if (ink)
        InkToRgba(rgba.get(), decodedPixels);
    r.image = Finish(rgba.get(), decoded, target, orientation, options);
    return r;
}

// ---- PNG

// The largest request of the PNG decode that finished last, on whichever thread.
std::atomic<size_t> largestPngRequest { 0 };

struct PngSource {
    std::span<const uint8_t> bytes;
    size_t at = 0;
    char error[200] = {};
    // libpng's own allocations (rows, chunk buffers, zlib state), outstanding bytes.
    size_t allocated = 0;
    size_t largestRequest = 0;
    ~PngSource() { largestPngRequest.store(largestRequest, std::memory_order_relaxed); }
};

// libpng's own memory never grows past this, whatever a chunk claims: the row buffers of the
// widest picture we take need about 16 MB.
constexpr size_t kPngWorkingMemory = 48u << 20;

png_voidp PngAllocate(png_structp png, png_alloc_size_t size)
{
    auto* src = static_cast<PngSource*>(png_get_mem_ptr(png));
    src->largestRequest = std::max<size_t>(src->largestRequest, size);
    if (size > kPngWorkingMemory - std::min(src->allocated, kPngWorkingMemory))
        return nullptr; // libpng reports "out of memory" and stops
    auto* block = static_cast<size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (!block)
        return nullptr;
    *block = size;
    src->allocated += size;
    return reinterpret_cast<uint8_t*>(block) + sizeof(std::max_align_t);
}

void PngFree(png_structp png, png_voidp p)
{
    if (!p)
        return;
    auto* block = reinterpret_cast<size_t*>(static_cast<uint8_t*>(p) - sizeof(std::max_align_t));
    if (png)
        static_cast<PngSource*>(png_get_mem_ptr(png))->allocated -= *block;
    std::free(block);
}

void PngRead(png_structp png, png_bytep out, size_t length)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > src->bytes.size() - src->at)
        png_error(png, "file is truncated");
    std::memcpy(out, src->bytes.data() + src->at, length);
    src->at += length;
}

[[noreturn]] void PngError(png_structp png, png_const_charp message)
{
    auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(src->error, sizeof src->error, "%s", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) { }

struct PngHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngHandles() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Every ancillary chunk we do not use: text, suggested palettes, colour profiles and the rest are
// skipped unread (a text chunk may claim gigabytes), tRNS alone is kept for transparency.
void PngSkipUnusedChunks(png_structp png)
{
    static constexpr png_byte skipped[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0"
                                          "sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt\0";
    // Unknown chunks first (the null list means all), then the known ones by name.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, skipped, int(sizeof skipped / 5));
}

// These hold no object with a destructor: libpng reports errors by longjmp.
bool PngReadHeader(png_structp png, png_infop info, png_uint_32& w, png_uint_32& h, bool& interlaced)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    w = png_get_image_width(png, info);
    h = png_get_image_height(png, info);
    interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    return true;
}

bool PngSetUp(png_structp png, png_infop info, size_t rowBytes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Everything becomes 8-bit RGBA: palettes and low bit depths expanded, transparency chunks
    // turned into alpha, 16-bit channels scaled, grey copied to RGB, opaque alpha added.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != rowBytes)
        png_error(png, "unexpected row layout");
    return true;
}

bool PngReadWhole(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    // Reading the end checks the last chunks and their CRCs, so a cut-off file fails here.
    png_read_end(png, nullptr);
    return true;
}

// A non-interlaced PNG read one row at a time into the shrinker.
bool PngReadShrinking(png_structp png, png_uint_32 height, png_bytep row, AreaShrinker* shrink)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        shrink->Push(row);
    }
    png_read_end(png, nullptr);
    return true;
}

DecodedImage DecodePng(std::span<const uint8_t> bytes, const ImageLoadOptions& options, const ImageDecodeLimits& limits)
{
    constexpr ImageFormat format = ImageFormat::Png;
    PngSource src { bytes };
    PngHandles hs;
    hs.png = png_create_read_struct_2(
        PNG_LIBPNG_VER_STRING, &src, PngError, PngWarning, &src, PngAllocate, PngFree);
    if (!hs.png)
        return Fail(format, "PNG decoder unavailable");
    hs.info = png_create_info_struct(hs.png);
    if (!hs.info)
        return Fail(format, "PNG decoder unavailable");
    png_set_read_fn(hs.png, &src, PngRead);
    // The limits libpng's documentation asks of readers of untrusted files: no side beyond the
    // largest picture we take, a bounded number of ancillary chunks, each of bounded size.
    const auto maxSide = static_cast<png_uint_32>(std::min<uint64_t>(limits.maxDeclaredPixels, 1000000));
    png_set_user_limits(hs.png, maxSide, maxSide);
    png_set_chunk_cache_max(hs.png, 128);
    png_set_chunk_malloc_max(hs.png, 8 * 1000 * 1000);
    PngSkipUnusedChunks(hs.png);

    png_uint_32 w = 0, h = 0;
    bool interlaced = false;
    if (!PngReadHeader(hs.png, hs.info, w, h, interlaced))
        return Fail(format, fmt::format("not a valid PNG: {}", src.error));
    const Size source { int(w), int(h) };
    if (Pixels(source) > limits.maxDeclaredPixels)
        return Fail(format, TooLarge(source, limits));

    const Size target = TargetSize(source, options.maxSize, limits.maxDecodedPixels, SideLimit(limits));
    // Interlaced rows arrive in seven passes, so shrinking needs the whole picture in memory.
    if (interlaced && target != source && Pixels(source) > limits.maxDecodedPixels)
        return Fail(format,
            fmt::format("interlaced PNG too large: {} x {} pixels must be decoded whole, over the limit of {} pixels",
                w, h, limits.maxDecodedPixels));
    const size_t rowBytes = size_t(w) * rgbaBytes;
    if (!PngSetUp(hs.png, hs.info, rowBytes))
        return Fail(format, fmt::format("PNG decoding failed: {}", src.error));

    DecodedImage r;
    r.format = format;
    r.colorSpace = options.colorSpace;
    r.sourceWidth = source.width;
    r.sourceHeight = source.height;
    if (target != source && !interlaced) {
        auto image = MakeImage(target, options);
        // Output row 0 (the top) is the picture's last row.
        const ptrdiff_t stride = ptrdiff_t(target.width) * rgbaBytes;
        AreaShrinker shrink(source, target, image->Data() + (target.height - 1) * stride, -stride);
        std::vector<png_byte> row(rowBytes);
        if (!PngReadShrinking(hs.png, h, row.data(), &shrink))
            return Fail(format, fmt::format("PNG decoding failed: {}", src.error));
        r.image = std::move(image);
        return r;
    }
    std::unique_ptr<PixelImage> image;
    std::unique_ptr<uint8_t[]> buffer;
    std::vector<png_bytep> rows(h);
    if (target == source) {
        // Straight into the picture: PNG's top row lands on the picture's last.
        image = MakeImage(source, options);
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = image->Data() + size_t(h - 1 - y) * rowBytes;
    } else {
        buffer.reset(new uint8_t[rowBytes * h]);
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = buffer.get() + size_t(y) * rowBytes;
    }
    if (!PngReadWhole(hs.png, rows.data()))
        return Fail(format, fmt::format("PNG decoding failed: {}", src.error));
    r.image = image ? std::move(image) : Finish(buffer.get(), source, target, 1, options);
    return r;
}

// ---- WebP

// The first frame of an animated WebP, whole (frames may cover only part of the canvas): the
// still a browser shows of it.
DecodedImage DecodeWebPFirstFrame(
    std::span<const uint8_t> bytes, Size source, const ImageLoadOptions& options, const ImageDecodeLimits& limits)
{
    constexpr ImageFormat format = ImageFormat::WebP;
    WebPAnimDecoderOptions decoderOptions;
    if (!WebPAnimDecoderOptionsInit(&decoderOptions))
        return Fail(format, "WebP decoder unavailable");
    decoderOptions.color_mode = MODE_RGBA;
    decoderOptions.use_threads = 0;
    const WebPData data { bytes.data(), bytes.size() };
    const std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(
        WebPAnimDecoderNew(&data, &decoderOptions), WebPAnimDecoderDelete);
    WebPAnimInfo info {};
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) || info.frame_count < 1)
        return Fail(format, "not a valid animated WebP");
    if (Size { int(info.canvas_width), int(info.canvas_height) } != source)
        return Fail(format, "animated WebP whose canvas is not the size its header declares");
    uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || !frame)
        return Fail(format, "animated WebP decoding failed");
    DecodedImage r;
    r.format = format;
    r.colorSpace = options.colorSpace;
    r.sourceWidth = source.width;
    r.sourceHeight = source.height;
    r.image = Finish(frame, source, TargetSize(source, options.maxSize, limits.maxDecodedPixels, SideLimit(limits)), 1,
        options);
    return r;
}

DecodedImage DecodeWebP(
    std::span<const uint8_t> bytes, const ImageLoadOptions& options, const ImageDecodeLimits& limits)
{
    constexpr ImageFormat format = ImageFormat::WebP;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return Fail(format, "WebP decoder unavailable");
    if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK)
        return Fail(format, "not a valid WebP");
    const Size source { config.input.width, config.input.height };
    if (source.width <= 0 || source.height <= 0)
        return Fail(format, "WebP without pixels");
    if (Pixels(source) > limits.maxDeclaredPixels)
        return Fail(format, TooLarge(source, limits));
    if (config.input.has_animation)
        return DecodeWebPFirstFrame(bytes, source, options, limits);
    const Size target = TargetSize(source, options.maxSize, limits.maxDecodedPixels, SideLimit(limits));

    auto image = MakeImage(target, options);
    if (target != source) {
        config.options.use_scaling = 1;
        config.options.scaled_width = target.width;
        config.options.scaled_height = target.height;
    }
    config.options.flip = 1; // bottom row first
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image->Data();
    config.output.u.RGBA.stride = target.width * rgbaBytes;
    config.output.u.RGBA.size = image->ByteSize();
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return Fail(format, fmt::format("WebP decoding failed (status {})", int(status)));

    DecodedImage r;
    r.format = format;
    r.colorSpace = options.colorSpace;
    r.sourceWidth = source.width;
    r.sourceHeight = source.height;
    r.image = std::move(image);
    return r;
}

// ---- Exif

uint32_t ReadU16(const uint8_t* p, bool little) { return little ? p[0] | p[1] << 8 : p[0] << 8 | p[1]; }
uint32_t ReadU32(const uint8_t* p, bool little)
{
    return little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                  : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The orientation entry of IFD0 of a TIFF block, or 0.
int TiffOrientation(std::span<const uint8_t> t)
{
    if (t.size() < 8)
        return 0;
    bool little;
    if (t[0] == 'I' && t[1] == 'I')
        little = true;
    else if (t[0] == 'M' && t[1] == 'M')
        little = false;
    else
        return 0;
    if (ReadU16(&t[2], little) != 42)
        return 0;
    const uint64_t ifd = ReadU32(&t[4], little);
    if (ifd + 2 > t.size())
        return 0;
    const uint32_t count = ReadU16(&t[ifd], little);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t e = ifd + 2 + uint64_t(i) * 12;
        if (e + 12 > t.size())
            return 0;
        if (ReadU16(&t[e], little) != 0x0112)
            continue;
        const uint32_t type = ReadU16(&t[e + 2], little);
        const uint32_t n = ReadU32(&t[e + 4], little);
        if (type != 3 || n < 1)
            return 0;
        const uint32_t v = ReadU16(&t[e + 8], little);
        return v >= 1 && v <= 8 ? int(v) : 0;
    }
    return 0;
}

} // namespace

void ImageDecoder::SetDeviceTextureLimit(int side)
{
    if (side > 0)
        deviceTextureLimit.store(side, std::memory_order_relaxed);
}

size_t ImageDecoder::LargestPngAllocation() { return largestPngRequest; }

int ImageDecoder::DeviceTextureLimit() { return deviceTextureLimit.load(std::memory_order_relaxed); }

ImageFormat ImageDecoder::Sniff(std::span<const uint8_t> b)
{
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return ImageFormat::Jpeg;
    static constexpr uint8_t png[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    if (b.size() >= 8 && std::memcmp(b.data(), png, 8) == 0)
        return ImageFormat::Png;
    if (b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WEBP", 4) == 0)
        return ImageFormat::WebP;
    return ImageFormat::Unknown;
}

int ImageDecoder::ReadExifOrientation(std::span<const uint8_t> b)
{
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return 1;
    size_t at = 2;
    // Walk the marker segments up to the first scan; Exif lives in an APP1 segment before it.
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF)
            return 1;
        const uint8_t marker = b[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // no length
        if (marker == 0xDA || marker == 0xD9)
            return 1;
        const size_t length = ReadU16(&b[at], false);
        if (length < 2 || at + length > b.size())
            return 1;
        static constexpr uint8_t exif[6] = { 'E', 'x', 'i', 'f', 0, 0 };
        if (marker == 0xE1 && length >= 2 + 6 && std::memcmp(&b[at + 2], exif, 6) == 0)
            if (int o = TiffOrientation(b.subspan(at + 8, length - 8)))
                return o;
        at += length;
    }
    return 1;
}

DecodedImage ImageDecoder::DecodeMemory(
    std::span<const uint8_t> bytes, const ImageLoadOptions& options, const ImageDecodeLimits& limits)
{
    if (bytes.empty())
        return Fail(ImageFormat::Unknown, "empty file");
    if (bytes.size() > limits.maxFileBytes)
        return Fail(ImageFormat::Unknown,
            fmt::format("file too large: {} bytes is over the limit of {}", bytes.size(), limits.maxFileBytes));
    switch (Sniff(bytes)) {
    case ImageFormat::Jpeg:
        return DecodeJpeg(bytes, options, limits);
    case ImageFormat::Png:
        return DecodePng(bytes, options, limits);
    case ImageFormat::WebP:
        return DecodeWebP(bytes, options, limits);
    case ImageFormat::Unknown:
        break;
    }
    return Fail(ImageFormat::Unknown, "not a picture (neither JPEG, PNG nor WebP)");
}

DecodedImage ImageDecoder::DecodeFile(
    const std::filesystem::path& path, const ImageLoadOptions& options, const ImageDecodeLimits& limits)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return Fail(ImageFormat::Unknown, "not a readable file");
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return Fail(ImageFormat::Unknown, fmt::format("cannot read the file: {}", ec.message()));
    if (size > limits.maxFileBytes)
        return Fail(ImageFormat::Unknown,
            fmt::format("file too large: {} bytes is over the limit of {}", size, limits.maxFileBytes));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        return Fail(ImageFormat::Unknown, "cannot read the file");
    return DecodeMemory(bytes, options, limits);
}

} // namespace studio
