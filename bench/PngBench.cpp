// PNG encoding of a 1080 x 1920 RGB screen capture: our writer on libdeflate against libpng at
// its defaults (zlib level 6, adaptive filters), in the same run. "bytes" is the file size.
#include "backends/native/DeflateCompressor.h"
#include "bench/PhotoLike.h"
#include "engine/gfx/PngEncoder.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <memory>

using namespace studio;

namespace {

constexpr int captureWidth = 1080;
constexpr int captureHeight = 1920;

const PixelImage& Capture()
{
    static const std::unique_ptr<PixelImage> image = [] {
        auto img = std::make_unique<PixelImage>(captureWidth, captureHeight, PixelFormat::RGB24);
        const std::vector<uint8_t> topFirst = bench::PhotoLikePixels(captureWidth, captureHeight, 3);
        const size_t row = size_t(captureWidth) * 3;
        for (int y = 0; y < captureHeight; ++y) // the picture keeps its bottom row first
            std::memcpy(img->Data() + row * y, topFirst.data() + row * (captureHeight - 1 - y), row);
        return img;
    }();
    return *image;
}

void AppendToVector(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// libpng as an application would call it, with nothing tuned.
std::vector<uint8_t> EncodeWithLibpng(const PixelImage& image)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    png_set_IHDR(png, info, png_uint_32(image.Width()), png_uint_32(image.Height()), 8, PNG_COLOR_TYPE_RGB,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t row = image.RowBytes();
    for (int y = image.Height() - 1; y >= 0; --y)
        png_write_row(png, image.Data() + row * size_t(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void BM_PngOurs(benchmark::State& state)
{
    const PixelImage& image = Capture();
    DeflateCompressor deflate(int(state.range(0)));
    const PngEncoder encoder(deflate);
    size_t bytes = 0;
    for (auto _ : state) {
        auto png = encoder.Encode(image);
        if (!png) {
            state.SkipWithError("encoding failed");
            return;
        }
        bytes = png->size();
        benchmark::DoNotOptimize(png->data());
    }
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.ByteSize()));
}
BENCHMARK(BM_PngOurs)->ArgName("level")->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngLibpngDefaults(benchmark::State& state)
{
    const PixelImage& image = Capture();
    size_t bytes = 0;
    for (auto _ : state) {
        auto png = EncodeWithLibpng(image);
        if (png.empty()) {
            state.SkipWithError("encoding failed");
            return;
        }
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.ByteSize()));
}
BENCHMARK(BM_PngLibpngDefaults)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
