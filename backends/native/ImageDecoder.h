// Picture files to PixelImages, natively: JPEG (libjpeg-turbo's TurboJPEG), PNG (libpng), WebP
// (libwebp), GIF (giflib), BMP (our own reader) and HEIF, that is HEIC and AVIF (libheif), sniffed
// by their signatures rather than trusted by name.
//
// Every file is treated as untrusted. Before any pixel memory is allocated the file size and the
// dimensions its header declares are checked against ImageDecodeLimits; JPEG decoding stops at
// the first libjpeg warning (a truncated or corrupt stream), and a progressive JPEG whose size
// times its scans is too much work is refused before decoding. libpng skips the ancillary chunks
// we never use (text, palettes suggestions, profiles), and its own allocations are bounded. Anything that is not a whole, valid picture within the limits gives no
// picture and an error text for the caller's log; a partial picture is never returned.
//
// The result is always RGBA32 with the bottom row first. JPEG photos are turned upright by their
// Exif orientation tag (1..8). Pictures larger than the load options' maximum size, or than the
// decoded-pixel limit, are made smaller: JPEG through the decoder's DCT scaling, then an
// area-average resample where an exact size is needed; WebP through libwebp's own scaler; PNG by
// the area-average resample, row by row as the file is read (memory: the output and a few rows;
// interlaced PNGs need the whole picture, so they are refused above the decoded-pixel limit).
// Each side is at most the GPU's texture size.
//
// CMYK and YCCK JPEGs (print-ready files) become RGB, their ink read as Adobe's inverted values.
//
// An animated WebP or GIF gives its first frame, as a browser's still of it does. A HEIF file gives
// its primary picture, turned as its container says.
//
// A colour profile in the file (JPEG APP2, PNG iCCP, WebP ICCP, HEIF colr) turns the pixels into
// sRGB (ColorProfile), as browsers do.
//
// Not done: gamma chunks without a profile are ignored, as is the orientation of PNG and WebP
// files (rare, eXIf chunks). GIFs and run-length BMPs over the decoded-pixel limit are refused
// rather than shrunk, and HEIF pictures over four times it: they are decoded whole. Decoding may run on any thread. The picture is not
// uploaded: the caller applies it on the main thread.
#pragma once

#include "engine/gfx/PixelImage.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace studio {

// Carried for the GPU upload: sRGB pictures are sampled through an sRGB texture format.
enum class ColorSpace { Srgb, Linear };

struct ImageLoadOptions {
    // Longest side in pixels; a larger picture is scaled down to it. Below 1: no limit.
    int maxSize = -1;
    Readable readable = Readable::Yes;
    MipChain mips = MipChain::None;
    ColorSpace colorSpace = ColorSpace::Srgb;
};

struct ImageDecodeLimits {
    // A larger file is refused unread.
    uint64_t maxFileBytes = 100ull * 1000 * 1000;
    // A header declaring more pixels than this is refused before anything is allocated.
    uint64_t maxDeclaredPixels = 100ull * 1000 * 1000;
    // A picture with more pixels than this is decoded smaller, to at most this many.
    uint64_t maxDecodedPixels = 16ull * 1000 * 1000;
    // Longest side of a decoded picture, so the GPU can hold it; 0: the device's texture size
    // (ImageDecoder::SetDeviceTextureLimit).
    int maxSide = 0;
    // A progressive JPEG's pixels times its scans: about a second of decoding on a phone.
    uint64_t maxProgressiveWork = 1000ull * 1000 * 1000;
};

enum class ImageFormat { Unknown, Jpeg, Png, WebP, Gif, Bmp, Heif };

struct DecodedImage {
    // Null when there is no picture; then error says why.
    std::unique_ptr<PixelImage> image;
    std::string error;
    ImageFormat format = ImageFormat::Unknown;
    ColorSpace colorSpace = ColorSpace::Srgb;
    // As stored in the file, before orientation and scaling.
    int sourceWidth = 0;
    int sourceHeight = 0;
    // Exif orientation applied (1..8); 1 for files without one.
    int orientation = 1;
    // The file's colour profile turned the pixels into sRGB.
    bool convertedToSrgb = false;

    explicit operator bool() const { return image != nullptr; }
};

class ImageDecoder {
public:
    static DecodedImage DecodeFile(
        const std::filesystem::path& path, const ImageLoadOptions& options = {}, const ImageDecodeLimits& limits = {});
    static DecodedImage DecodeMemory(
        std::span<const uint8_t> bytes, const ImageLoadOptions& options = {}, const ImageDecodeLimits& limits = {});

    static ImageFormat Sniff(std::span<const uint8_t> bytes);
    // The largest texture side the GPU takes (GL_MAX_TEXTURE_SIZE), set by the backend once its
    // device exists; 4096 until then. Any thread may read it.
    static void SetDeviceTextureLimit(int side);
    static int DeviceTextureLimit();
    // The largest single allocation libpng asked for in the PNG decode that finished last (on any
    // thread), granted or not: what a hostile chunk could make it take.
    static size_t LargestPngAllocation();
    // The orientation tag (1..8) of a JPEG's Exif block; 1 when there is none or it is malformed.
    static int ReadExifOrientation(std::span<const uint8_t> jpeg);
};

} // namespace studio
