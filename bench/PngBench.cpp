// PNG encoding of a 1080 x 1920 RGB screen capture: our writer on libdeflate against libpng at
// its defaults (zlib level 6, adaptive filters), in the same run. "bytes" is the file size.
// And decoding of a large (8000 x 8000) PNG to the decoded-pixel limit: our row-by-row shrink
// against reading the whole picture first (libpng's simplified reader). Each decode runs in a
// child process; "peak_MB" is that child's peak resident memory.
#include "backends/native/DeflateCompressor.h"
#include "backends/native/ImageDecoder.h"
#include "bench/LibpngWriter.h"
#include "bench/PhotoLike.h"
#include "engine/gfx/PngEncoder.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace studio;
using studio::bench::AppendToVector;
using studio::bench::EncodeWithLibpng;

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

// A flat 8000 x 8000 RGBA picture with a gradient band, encoded once (a few hundred KB).
const std::vector<uint8_t>& LargePng()
{
    static const std::vector<uint8_t> file = [] {
        constexpr int side = 8000;
        std::vector<uint8_t> out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, AppendToVector, nullptr);
        png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<uint8_t> row(size_t(side) * 4);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                uint8_t* p = &row[size_t(x) * 4];
                p[0] = uint8_t(x / 32), p[1] = uint8_t(y / 32), p[2] = 90, p[3] = 255;
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return out;
    }();
    return file;
}

// Runs work in a child process; its peak resident memory in MB, or -1 when it failed.
double PeakMegabytesOf(const std::function<bool()>& work)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_LargePngDecodeRowByRow(benchmark::State& state)
{
    const std::vector<uint8_t>& file = LargePng();
    double peak = 0;
    for (auto _ : state)
        peak = PeakMegabytesOf([&] {
            const DecodedImage r = ImageDecoder::DecodeMemory(file);
            return r.image != nullptr;
        });
    if (peak < 0)
        state.SkipWithError("decoding failed");
    state.counters["peak_MB"] = peak;
    state.counters["file_KB"] = double(file.size()) / 1024.0;
}
BENCHMARK(BM_LargePngDecodeRowByRow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LargePngDecodeWholeFirst(benchmark::State& state)
{
    const std::vector<uint8_t>& file = LargePng();
    double peak = 0;
    for (auto _ : state)
        peak = PeakMegabytesOf([&] {
            png_image image {};
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
                return false;
            image.format = PNG_FORMAT_RGBA;
            std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
            const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
            benchmark::DoNotOptimize(pixels.data());
            return ok;
        });
    if (peak < 0)
        state.SkipWithError("decoding failed");
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_LargePngDecodeWholeFirst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
