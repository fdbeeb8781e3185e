// JPEG import of a 12-megapixel photo (4000 x 3000, 4:2:0, quality 90, made once with
// TurboJPEG from a photo-like picture) into a PixelImage through ImageDecoder, against a bare
// tjDecompress2 of the same file into a fresh buffer. The rotated case adds an Exif orientation
// of 6, as a portrait phone photo has.
#include "backends/native/ImageDecoder.h"
#include "bench/PhotoLike.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace studio;

namespace {

constexpr int photoWidth = 4000;
constexpr int photoHeight = 3000;

const std::vector<uint8_t>& Photo()
{
    static const std::vector<uint8_t> jpeg = [] {
        const std::vector<uint8_t> rgb = bench::PhotoLikePixels(photoWidth, photoHeight, 3, 7);
        tjhandle tj = tjInitCompress();
        unsigned char* buf = nullptr;
        unsigned long size = 0;
        if (tjCompress2(tj, rgb.data(), photoWidth, 0, photoHeight, TJPF_RGB, &buf, &size, TJSAMP_420, 90, 0) != 0) {
            std::fprintf(stderr, "compressing the photo failed: %s\n", tjGetErrorStr2(tj));
            std::exit(1);
        }
        std::vector<uint8_t> out(buf, buf + size);
        tjFree(buf);
        tjDestroy(tj);
        return out;
    }();
    return jpeg;
}

// The same file with an APP1 Exif block saying "rotate 90 degrees clockwise to show".
const std::vector<uint8_t>& PortraitPhoto()
{
    static const std::vector<uint8_t> jpeg = [] {
        std::vector<uint8_t> out = Photo();
        const uint8_t app1[] = { 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
            0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0 };
        out.insert(out.begin() + 2, std::begin(app1), std::end(app1));
        return out;
    }();
    return jpeg;
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state) {
        DecodedImage result = ImageDecoder::DecodeMemory(file);
        if (!result) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        benchmark::DoNotOptimize(result.image->Data());
    }
    state.counters["megapixels"] = photoWidth * photoHeight / 1e6;
    state.counters["file_bytes"] = double(file.size());
}

void BM_JpegImageDecoder(benchmark::State& state) { Decode(state, Photo()); }
BENCHMARK(BM_JpegImageDecoder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegBareTjDecompress2(benchmark::State& state)
{
    const std::vector<uint8_t>& file = Photo();
    for (auto _ : state) {
        tjhandle tj = tjInitDecompress();
        int w = 0, h = 0, subsamp = 0, colorspace = 0;
        if (tjDecompressHeader3(tj, file.data(), file.size(), &w, &h, &subsamp, &colorspace) != 0) {
            state.SkipWithError("header");
            return;
        }
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(w) * h * 4]);
        if (tjDecompress2(tj, file.data(), file.size(), pixels.get(), w, 0, h, TJPF_RGBA, 0) != 0) {
            state.SkipWithError("decompress");
            return;
        }
        benchmark::DoNotOptimize(pixels.get());
        tjDestroy(tj);
    }
    state.counters["megapixels"] = photoWidth * photoHeight / 1e6;
    state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(BM_JpegBareTjDecompress2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegImageDecoderPortrait(benchmark::State& state) { Decode(state, PortraitPhoto()); }
BENCHMARK(BM_JpegImageDecoderPortrait)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
