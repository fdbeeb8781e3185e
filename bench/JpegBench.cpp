// JPEG import of a 12-megapixel photo (4000 x 3000, 4:2:0, quality 90, made once with
// TurboJPEG from a photo-like picture) into a PixelImage through ImageDecoder, against a bare
// tjDecompress2 of the same file into a fresh buffer. The rotated case adds an Exif orientation
// of 6, as a portrait phone photo has; the Display P3 case a colour profile, as an iPhone photo
// has, which the decoder turns into sRGB (against the plain decode: the conversion's cost).
#include "backends/native/ImageDecoder.h"
#include "bench/PhotoLike.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>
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

// The same file with a Display P3 profile in APP2 segments (made here by Little CMS).
const std::vector<uint8_t>& DisplayP3Photo()
{
    static const std::vector<uint8_t> jpeg = [] {
        const cmsCIExyY white { 0.3127, 0.3290, 1.0 };
        const cmsCIExyYTRIPLE primaries { { 0.680, 0.320, 1.0 }, { 0.265, 0.690, 1.0 }, { 0.150, 0.060, 1.0 } };
        const double srgbCurve[] = { 2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045 };
        cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
        cmsToneCurve* curves[] = { curve, curve, curve };
        cmsHPROFILE p3 = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsUInt32Number size = 0;
        cmsSaveProfileToMem(p3, nullptr, &size);
        std::vector<uint8_t> profile(size);
        cmsSaveProfileToMem(p3, profile.data(), &size);
        cmsCloseProfile(p3);
        cmsFreeToneCurve(curve);
        std::vector<uint8_t> segment { 0xFF, 0xE2, uint8_t((size + 16) >> 8), uint8_t(size + 16) };
        const char tag[] = "ICC_PROFILE";
        segment.insert(segment.end(), tag, tag + sizeof tag);
        segment.insert(segment.end(), { 1, 1 });
        segment.insert(segment.end(), profile.begin(), profile.end());
        std::vector<uint8_t> out = Photo();
        out.insert(out.begin() + 2, segment.begin(), segment.end());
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

void BM_JpegImageDecoderDisplayP3(benchmark::State& state)
{
    if (!ImageDecoder::DecodeMemory(DisplayP3Photo()).convertedToSrgb) {
        state.SkipWithError("the profile was not applied");
        return;
    }
    Decode(state, DisplayP3Photo());
}
BENCHMARK(BM_JpegImageDecoderDisplayP3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
