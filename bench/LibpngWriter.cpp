/*
 * Encodes a picture as an in-memory PNG, with libpng passing its output piecemeal to a callback
 * that appends to the returned vector.
 */
#include "bench/LibpngWriter.h"

namespace studio::bench {

void AppendToVector(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<uint8_t> EncodeWithLibpng(const PixelImage& image)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error in the calls below jumps back here, and the caller gets an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    // libpng will read 3 bytes per pixel, so the image must hold RGB without alpha.
    png_set_IHDR(png, info, png_uint_32(image.Width()), png_uint_32(image.Height()), 8, PNG_COLOR_TYPE_RGB,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t row = image.RowBytes();
    // PNG starts with the top row, so image row 0 ends up at the bottom: height 3 writes 2, 1, 0.
    for (int y = image.Height() - 1; y >= 0; --y)
        png_write_row(png, image.Data() + row * size_t(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace studio::bench
