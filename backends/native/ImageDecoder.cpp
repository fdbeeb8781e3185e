#include "backends/native/ImageDecoder.h"
#include "backends/native/ColorProfile.h"

#include <algorithm>
#include <array>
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
#include <gif_lib.h>
#include <libheif/heif.h>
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

// Turns the decoded picture into sRGB when its file carries a colour profile of another space.
void ApplyProfile(DecodedImage& r, std::span<const uint8_t> profile)
{
    if (r.image && !profile.empty())
        r.convertedToSrgb = ColorProfile::ToSrgb(profile, r.image->Data(), r.image->ByteSize() / rgbaBytes);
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
        ApplyProfile(r, ColorProfile::FromJpeg(bytes));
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
    ApplyProfile(r, ColorProfile::FromJpeg(bytes));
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

// Every ancillary chunk we do not use: text, suggested palettes, gamma and the rest are skipped
// unread (a text chunk may claim gigabytes); tRNS is kept for transparency, iCCP for colours.
void PngSkipUnusedChunks(png_structp png)
{
    static constexpr png_byte skipped[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0"
                                          "sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt\0";
    // Unknown chunks first (the null list means all), then the known ones by name.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, skipped, int(sizeof skipped / 5));
}

// These hold no object with a destructor: libpng reports errors by longjmp.
bool PngReadHeader(
    png_structp png, png_infop info, png_uint_32& w, png_uint_32& h, bool& interlaced, std::vector<uint8_t>& profile)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    w = png_get_image_width(png, info);
    h = png_get_image_height(png, info);
    interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep data = nullptr;
    png_uint_32 length = 0;
    // libpng has checked the profile's header; it drops one that does not match the pixels.
    if (png_get_iCCP(png, info, &name, &compression, &data, &length) && data && length <= ColorProfile::maxProfileBytes)
        profile.assign(data, data + length);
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
    std::vector<uint8_t> profile;
    if (!PngReadHeader(hs.png, hs.info, w, h, interlaced, profile))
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
        ApplyProfile(r, profile);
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
    ApplyProfile(r, profile);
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
    ApplyProfile(r, ColorProfile::FromWebP(bytes));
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
    ApplyProfile(r, ColorProfile::FromWebP(bytes));
    return r;
}

// ---- BMP

// Windows bitmaps: the info headers of every version (core, 40-byte info, V2-V5, OS/2 2), 1, 4
// and 8 bits through a palette, 16 and 32 bits by channel masks, 24-bit BGR, RLE8 and RLE4;
// bottom-up and top-down. Unlike browsers we refuse a file cut short rather than show part of it.
struct BmpLayout {
    Size size;
    bool topDown = false;
    int bits = 0;
    uint32_t compression = 0;
    size_t dataOffset = 0;
    size_t rowBytes = 0;
    uint32_t masks[4] = {}; // red, green, blue, alpha; alpha 0: opaque
    std::vector<std::array<uint8_t, 4>> palette;
};

constexpr uint32_t kBmpRgb = 0, kBmpRle8 = 1, kBmpRle4 = 2, kBmpBitfields = 3, kBmpAlphaBitfields = 6;

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// One channel from a masked pixel value, widened to 8 bits.
struct MaskedChannel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit MaskedChannel(uint32_t m)
        : mask(m)
    {
        if (m) {
            while (!(m & 1))
                m >>= 1, ++shift;
            max = m;
        }
    }
    uint8_t Of(uint32_t v, uint8_t none) const
    {
        return mask ? uint8_t((uint64_t((v & mask) >> shift) * 255 + max / 2) / max) : none;
    }
};

std::optional<BmpLayout> ReadBmpLayout(std::span<const uint8_t> b, std::string& error)
{
    if (b.size() < 26) {
        error = "BMP header is cut short";
        return std::nullopt;
    }
    BmpLayout l;
    l.dataOffset = Le32(&b[10]);
    const uint32_t headerSize = Le32(&b[14]);
    const bool core = headerSize == 12;
    if (!core && (headerSize < 40 || headerSize > 1024)) {
        error = fmt::format("BMP header of {} bytes is of no known version", headerSize);
        return std::nullopt;
    }
    if (b.size() < 14 + size_t(headerSize)) {
        error = "BMP header is cut short";
        return std::nullopt;
    }
    const uint8_t* h = &b[14];
    int64_t width = 0, height = 0;
    if (core) {
        width = Le16(h + 4), height = Le16(h + 6), l.bits = int(Le16(h + 10));
    } else {
        width = int32_t(Le32(h + 4)), height = int32_t(Le32(h + 8)), l.bits = int(Le16(h + 14));
        l.compression = Le32(h + 16);
    }
    l.topDown = height < 0;
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0 || width > 1000000 || height > 1000000) {
        error = "BMP without pixels";
        return std::nullopt;
    }
    l.size = { int(width), int(height) };
    const bool rle = l.compression == kBmpRle8 || l.compression == kBmpRle4;
    const bool known = (l.compression == kBmpRgb && (l.bits == 1 || l.bits == 4 || l.bits == 8 || l.bits == 16
                                                        || l.bits == 24 || l.bits == 32))
        || (l.compression == kBmpRle8 && l.bits == 8) || (l.compression == kBmpRle4 && l.bits == 4)
        || ((l.compression == kBmpBitfields || l.compression == kBmpAlphaBitfields) && (l.bits == 16 || l.bits == 32));
    if (!known || (rle && l.topDown)) {
        error = fmt::format("BMP of {} bits with compression {} is not supported", l.bits, l.compression);
        return std::nullopt;
    }
    // Channel masks: in the header from V2 on, else right after a 40-byte one; defaults otherwise.
    if (l.compression == kBmpBitfields || l.compression == kBmpAlphaBitfields) {
        const size_t at = 14 + 40, count = l.compression == kBmpAlphaBitfields || headerSize >= 56 ? 4 : 3;
        if (b.size() < at + count * 4) {
            error = "BMP header is cut short";
            return std::nullopt;
        }
        for (size_t i = 0; i < count; ++i)
            l.masks[i] = Le32(&b[at + i * 4]);
    } else if (l.bits == 16) {
        l.masks[0] = 0x7C00, l.masks[1] = 0x03E0, l.masks[2] = 0x001F;
    } else if (l.bits == 32) {
        // The fourth byte is alpha when any pixel sets it (as browsers read it), see DecodeBmp.
        l.masks[0] = 0xFF0000, l.masks[1] = 0xFF00, l.masks[2] = 0xFF, l.masks[3] = 0xFF000000;
    }
    if (l.bits <= 8) {
        const size_t entryBytes = core ? 3 : 4;
        const uint32_t used = core ? 0 : Le32(h + 32);
        const size_t entries = used == 0 || used > (1u << l.bits) ? size_t(1) << l.bits : used;
        size_t at = 14 + headerSize;
        if (!core && headerSize == 40 && l.compression == kBmpBitfields)
            at += 12;
        const size_t available = at < b.size() ? (b.size() - at) / entryBytes : 0;
        if (available == 0) {
            error = "BMP palette is missing";
            return std::nullopt;
        }
        // Indices past the palette (a short one is common) read as black.
        l.palette.assign(size_t(1) << l.bits, { 0, 0, 0, 255 });
        for (size_t i = 0; i < std::min(entries, available); ++i) {
            const uint8_t* e = &b[at + i * entryBytes];
            l.palette[i] = { e[2], e[1], e[0], 255 };
        }
    }
    l.rowBytes = size_t((uint64_t(width) * uint64_t(l.bits) + 31) / 32 * 4);
    return l;
}

// An uncompressed row (as stored) to RGBA.
void BmpRowToRgba(const BmpLayout& l, const uint8_t* s, uint8_t* d)
{
    const int w = l.size.width;
    if (l.bits <= 8) {
        const int perByte = 8 / l.bits, mask = (1 << l.bits) - 1;
        for (int x = 0; x < w; ++x, d += rgbaBytes) {
            const int shift = 8 - l.bits * (x % perByte + 1);
            std::memcpy(d, l.palette[(s[x / perByte] >> shift) & mask].data(), rgbaBytes);
        }
        return;
    }
    if (l.bits == 24) {
        for (int x = 0; x < w; ++x, s += 3, d += rgbaBytes)
            d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
        return;
    }
    const MaskedChannel r(l.masks[0]), g(l.masks[1]), bl(l.masks[2]), a(l.masks[3]);
    for (int x = 0; x < w; ++x, d += rgbaBytes) {
        const uint32_t v = l.bits == 16 ? Le16(s + x * 2) : Le32(s + x * 4);
        d[0] = r.Of(v, 0), d[1] = g.Of(v, 0), d[2] = bl.Of(v, 0), d[3] = a.Of(v, 255);
    }
}

// Run-length coded indices into a whole top-row-first buffer; pixels a run skips stay clear.
bool BmpDecodeRle(const BmpLayout& l, std::span<const uint8_t> b, uint8_t* rgba)
{
    const int w = l.size.width, h = l.size.height;
    std::memset(rgba, 0, size_t(w) * h * rgbaBytes);
    size_t at = l.dataOffset;
    int x = 0, y = 0; // y counts from the bottom row, as the file stores them
    const bool four = l.compression == kBmpRle4;
    // Pixels past the row's end are dropped (x stops there, so no run can push it further).
    auto put = [&](int index) {
        if (x >= w)
            return;
        std::memcpy(rgba + (size_t(h - 1 - y) * w + x) * rgbaBytes, l.palette[size_t(index)].data(), rgbaBytes);
        ++x;
    };
    while (at + 2 <= b.size()) {
        const uint8_t count = b[at], value = b[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? (i % 2 ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0, ++y;
        } else if (value == 1) { // end of picture
            return true;
        } else if (value == 2) { // move right and up
            if (at + 2 > b.size())
                return false;
            x = std::min(w, x + b[at]), y += b[at + 1];
            at += 2;
        } else { // a literal run, padded to a whole 16-bit word
            const size_t bytes = four ? (size_t(value) + 1) / 2 : value;
            if (at + bytes > b.size())
                return false;
            for (int i = 0; i < value; ++i)
                put(four ? (i % 2 ? b[at + i / 2] & 15 : b[at + i / 2] >> 4) : b[at + i]);
            at += (bytes + 1) & ~size_t(1);
        }
        if (y >= h)
            return true;
    }
    return false; // no end marker: cut short
}

DecodedImage DecodeBmp(std::span<const uint8_t> bytes, const ImageLoadOptions& options, const ImageDecodeLimits& limits)
{
    constexpr ImageFormat format = ImageFormat::Bmp;
    std::string error;
    const std::optional<BmpLayout> layout = ReadBmpLayout(bytes, error);
    if (!layout)
        return Fail(format, "not a valid BMP: " + error);
    const BmpLayout& l = *layout;
    const Size source = l.size;
    if (Pixels(source) > limits.maxDeclaredPixels)
        return Fail(format, TooLarge(source, limits));
    const bool rle = l.compression == kBmpRle8 || l.compression == kBmpRle4;
    if (l.dataOffset >= bytes.size() || (!rle && (bytes.size() - l.dataOffset) / l.rowBytes < uint64_t(source.height)))
        return Fail(format, "not a valid BMP: it is cut short");
    const Size target = TargetSize(source, options.maxSize, limits.maxDecodedPixels, SideLimit(limits));
    DecodedImage r;
    r.format = format;
    r.colorSpace = options.colorSpace;
    r.sourceWidth = source.width;
    r.sourceHeight = source.height;
    if (rle) {
        if (Pixels(source) > limits.maxDecodedPixels)
            return Fail(format,
                fmt::format("run-length BMP too large: {} x {} pixels must be decoded whole, over the limit of {} pixels",
                    source.width, source.height, limits.maxDecodedPixels));
        const std::unique_ptr<uint8_t[]> rgba(new uint8_t[size_t(Pixels(source)) * rgbaBytes]);
        if (!BmpDecodeRle(l, bytes, rgba.get()))
            return Fail(format, "BMP decoding failed: the run-length data is cut short");
        r.image = Finish(rgba.get(), source, target, 1, options);
        return r;
    }
    // Rows straight from the file, top row first, into the picture or through the shrinker.
    auto storedRow = [&](int top) {
        const int stored = l.topDown ? top : source.height - 1 - top;
        return bytes.data() + l.dataOffset + size_t(stored) * l.rowBytes;
    };
    auto image = MakeImage(target, options);
    const ptrdiff_t stride = ptrdiff_t(target.width) * rgbaBytes;
    uint8_t* const topRow = image->Data() + (target.height - 1) * stride;
    if (target == source) {
        for (int y = 0; y < source.height; ++y)
            BmpRowToRgba(l, storedRow(y), topRow - y * stride);
    } else {
        AreaShrinker shrink(source, target, topRow, -stride);
        std::vector<uint8_t> row(size_t(source.width) * rgbaBytes);
        for (int y = 0; y < source.height; ++y) {
            BmpRowToRgba(l, storedRow(y), row.data());
            shrink.Push(row.data());
        }
    }
    // 32-bit files that leave the fourth byte zero everywhere mean no alpha, as browsers read them.
    if (l.bits == 32 && l.compression == kBmpRgb) {
        uint8_t* p = image->Data();
        const size_t n = image->ByteSize() / rgbaBytes;
        bool anyAlpha = false;
        for (size_t i = 0; i < n && !anyAlpha; ++i)
            anyAlpha = p[i * rgbaBytes + 3] != 0;
        if (!anyAlpha)
            for (size_t i = 0; i < n; ++i)
                p[i * rgbaBytes + 3] = 255;
    }
    r.image = std::move(image);
    return r;
}

// ---- GIF

struct GifSource {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

int GifRead(GifFileType* gif, GifByteType* out, int length)
{
    auto* src = static_cast<GifSource*>(gif->UserData);
    const size_t n = std::min(size_t(std::max(length, 0)), src->bytes.size() - src->at);
    std::memcpy(out, src->bytes.data() + src->at, n);
    src->at += n;
    return int(n);
}

struct GifHandle {
    GifFileType* gif = nullptr;
    ~GifHandle()
    {
        int error = 0;
        if (gif)
            DGifCloseFile(gif, &error);
    }
};

std::string GifError(int code)
{
    const char* text = GifErrorString(code);
    return text ? text : fmt::format("error {}", code);
}

// The first frame on its canvas, the still a browser shows of an animated GIF. The canvas outside
// the frame is clear, as browsers draw it (they ignore the background colour).
DecodedImage DecodeGif(std::span<const uint8_t> bytes, const ImageLoadOptions& options, const ImageDecodeLimits& limits)
{
    constexpr ImageFormat format = ImageFormat::Gif;
    GifSource src { bytes };
    int error = 0;
    GifHandle hs { DGifOpen(&src, GifRead, &error) };
    if (!hs.gif)
        return Fail(format, "not a valid GIF: " + GifError(error));
    GifFileType* gif = hs.gif;
    const Size source { gif->SWidth, gif->SHeight };
    if (source.width <= 0 || source.height <= 0)
        return Fail(format, "GIF without pixels");
    if (Pixels(source) > limits.maxDeclaredPixels)
        return Fail(format, TooLarge(source, limits));
    if (Pixels(source) > limits.maxDecodedPixels)
        return Fail(format, fmt::format("GIF too large: {} x {} pixels must be decoded whole, over the limit of {} pixels",
            source.width, source.height, limits.maxDecodedPixels));
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return Fail(format, "GIF decoding failed: " + GifError(gif->Error));
        if (record == TERMINATE_RECORD_TYPE)
            return Fail(format, "GIF without a picture");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                return Fail(format, "GIF decoding failed: " + GifError(gif->Error));
            // The graphic control block before the first frame says which index is clear.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
                transparent = (ext[1] & 1) ? ext[4] : -1;
            while (ext)
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    return Fail(format, "GIF decoding failed: " + GifError(gif->Error));
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return Fail(format, "GIF decoding failed: " + GifError(gif->Error));
        const GifImageDesc& frame = gif->Image;
        const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!colours || frame.Width <= 0 || frame.Height <= 0
            || uint64_t(frame.Width) * uint64_t(frame.Height) > limits.maxDeclaredPixels)
            return Fail(format, "GIF frame without colours or pixels");
        std::vector<uint8_t> canvas(size_t(Pixels(source)) * rgbaBytes, 0);
        std::vector<GifPixelType> line(size_t(frame.Width));
        // Interlaced frames come in four passes of rows.
        static constexpr int passStart[] = { 0, 4, 2, 1 }, passStep[] = { 8, 8, 4, 2 };
        const int passes = frame.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass)
            for (int row = frame.Interlace ? passStart[pass] : 0; row < frame.Height;
                 row += frame.Interlace ? passStep[pass] : 1) {
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
                    return Fail(format, "GIF decoding failed: " + GifError(gif->Error));
                const int y = frame.Top + row;
                if (y < 0 || y >= source.height)
                    continue;
                for (int x = 0; x < frame.Width; ++x) {
                    const int cx = frame.Left + x, index = line[x];
                    if (cx < 0 || cx >= source.width || index == transparent || index >= colours->ColorCount)
                        continue;
                    const GifColorType& c = colours->Colors[index];
                    uint8_t* d = &canvas[(size_t(y) * source.width + cx) * rgbaBytes];
                    d[0] = c.Red, d[1] = c.Green, d[2] = c.Blue, d[3] = 255;
                }
            }
        DecodedImage r;
        r.format = format;
        r.colorSpace = options.colorSpace;
        r.sourceWidth = source.width;
        r.sourceHeight = source.height;
        r.image = Finish(canvas.data(), source,
            TargetSize(source, options.maxSize, limits.maxDecodedPixels, SideLimit(limits)), 1, options);
        return r;
    }
}

// ---- HEIF (HEIC, AVIF)

struct HeifContext {
    heif_context* ctx = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    ~HeifContext()
    {
        heif_image_release(image);
        heif_image_handle_release(handle);
        heif_context_free(ctx);
    }
};

// The primary picture of a HEIF file (an iPhone's HEIC or an AVIF), turned and mirrored as the
// file says (the container's own transforms; its Exif orientation restates them and is not applied
// again). Decoded whole by libheif, then shrunk.
DecodedImage DecodeHeif(
    std::span<const uint8_t> bytes, const ImageLoadOptions& options, const ImageDecodeLimits& limits)
{
    constexpr ImageFormat format = ImageFormat::Heif;
    HeifContext h;
    if (!h.ctx)
        return Fail(format, "HEIF decoder unavailable");
    // Each side at most what any picture we take could have; the pixel count is checked below.
    heif_context_set_maximum_image_size_limit(h.ctx, 65535);
    heif_error e = heif_context_read_from_memory_without_copy(h.ctx, bytes.data(), bytes.size(), nullptr);
    if (e.code != heif_error_Ok)
        return Fail(format, fmt::format("not a valid HEIF file: {}", e.message));
    e = heif_context_get_primary_image_handle(h.ctx, &h.handle);
    if (e.code != heif_error_Ok)
        return Fail(format, fmt::format("HEIF file without a picture: {}", e.message));
    const Size source { heif_image_handle_get_width(h.handle), heif_image_handle_get_height(h.handle) };
    if (source.width <= 0 || source.height <= 0)
        return Fail(format, "HEIF picture without pixels");
    if (Pixels(source) > limits.maxDeclaredPixels)
        return Fail(format, TooLarge(source, limits));
    // libheif gives the whole picture, so what a phone could not hold is refused, not shrunk.
    if (Pixels(source) > 4 * limits.maxDecodedPixels)
        return Fail(format, fmt::format("HEIF picture too large: {} x {} pixels must be decoded whole, over the limit "
                                        "of {} pixels",
            source.width, source.height, 4 * limits.maxDecodedPixels));
    const bool alpha = heif_image_handle_has_alpha_channel(h.handle) != 0;
    e = heif_decode_image(h.handle, &h.image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    if (e.code != heif_error_Ok)
        return Fail(format, fmt::format("HEIF decoding failed: {}", e.message));
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(h.image, heif_channel_interleaved, &stride);
    const Size decoded { heif_image_get_width(h.image, heif_channel_interleaved),
        heif_image_get_height(h.image, heif_channel_interleaved) };
    if (!plane || decoded != source || stride < source.width * rgbaBytes)
        return Fail(format, "HEIF decoding gave no picture of the size the file declares");
    std::unique_ptr<uint8_t[]> packed;
    if (stride != source.width * rgbaBytes || !alpha) {
        const size_t rowBytes = size_t(source.width) * rgbaBytes;
        packed.reset(new uint8_t[rowBytes * source.height]);
        for (int y = 0; y < source.height; ++y) {
            uint8_t* d = packed.get() + y * rowBytes;
            std::memcpy(d, plane + ptrdiff_t(y) * stride, rowBytes);
            if (!alpha)
                for (size_t x = 3; x < rowBytes; x += rgbaBytes)
                    d[x] = 255;
        }
        plane = packed.get();
    }
    DecodedImage r;
    r.format = format;
    r.colorSpace = options.colorSpace;
    r.sourceWidth = source.width;
    r.sourceHeight = source.height;
    r.image = Finish(plane, source, TargetSize(source, options.maxSize, limits.maxDecodedPixels, SideLimit(limits)),
        1, options);
    const heif_color_profile_type kind = heif_image_handle_get_color_profile_type(h.handle);
    if (kind == heif_color_profile_type_prof || kind == heif_color_profile_type_rICC) {
        std::vector<uint8_t> profile(heif_image_handle_get_raw_color_profile_size(h.handle));
        if (!profile.empty() && profile.size() <= ColorProfile::maxProfileBytes
            && heif_image_handle_get_raw_color_profile(h.handle, profile.data()).code == heif_error_Ok)
            ApplyProfile(r, profile);
    } else if (kind == heif_color_profile_type_nclx) {
        // Coded primaries other than sRGB's (an AVIF or HEIC in Display P3 or BT.2020), with an
        // ordinary picture's curve; HDR curves (PQ, HLG) are left as stored.
        heif_color_profile_nclx* nclx = nullptr;
        if (heif_image_handle_get_nclx_color_profile(h.handle, &nclx).code == heif_error_Ok && nclx) {
            const int primaries = int(nclx->color_primaries), transfer = int(nclx->transfer_characteristics);
            const bool ordinaryCurve = transfer == 1 || transfer == 2 || transfer == 6 || transfer == 13
                || transfer == 14 || transfer == 15;
            if (primaries != 1 && primaries != 2 && ordinaryCurve)
                ApplyProfile(r,
                    ColorProfile::FromPrimaries({ nclx->color_primary_red_x, nclx->color_primary_red_y,
                        nclx->color_primary_green_x, nclx->color_primary_green_y, nclx->color_primary_blue_x,
                        nclx->color_primary_blue_y, nclx->color_primary_white_x, nclx->color_primary_white_y }));
            heif_nclx_color_profile_free(nclx);
        }
    }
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
    if (b.size() >= 6 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0))
        return ImageFormat::Gif;
    if (b.size() >= 18 && b[0] == 'B' && b[1] == 'M')
        return ImageFormat::Bmp;
    // An ISO media file (ftyp box first) whose brand is a HEIF still picture: HEIC, AVIF.
    if (b.size() >= 12 && std::memcmp(b.data() + 4, "ftyp", 4) == 0) {
        static constexpr const char* brands[] = { "heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs",
            "mif1", "msf1", "avif", "avis" };
        for (const char* brand : brands)
            if (std::memcmp(b.data() + 8, brand, 4) == 0)
                return ImageFormat::Heif;
    }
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
    case ImageFormat::Gif:
        return DecodeGif(bytes, options, limits);
    case ImageFormat::Bmp:
        return DecodeBmp(bytes, options, limits);
    case ImageFormat::Heif:
        return DecodeHeif(bytes, options, limits);
    case ImageFormat::Unknown:
        break;
    }
    return Fail(ImageFormat::Unknown, "not a picture (neither JPEG, PNG, WebP, GIF, BMP nor HEIF)");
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
