// The face detector, natively (release, one thread).
//
// Detect: the whole detection (letterbox and network) for the 512 x 512 portrait fixture, and the
// same portrait scaled into a 3000 x 4000 photo (a 12 MP camera picture), against the network
// alone (the model run on a ready input), so the letterbox's share is visible.
//
// Hit rate: the portrait found, upright and turned by 20 and 30 degrees either way, and placed
// small in a large photo, against the non-face fixtures (a cup, a cat, a rocket) found as faces.
// Reported as counters of the one "HitRate" run.
#include "backends/native/ImageDecoder.h"
#include "engine/vision/FaceDetector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using namespace studio;
using namespace studio::vision;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    RgbaView View() const { return {rgba.data(), width, height, RowOrder::BottomFirst}; }
};

Picture Load(const char* name)
{
    Picture p;
    auto decoded = ImageDecoder::DecodeFile(std::string(STUDIO_FACE_FIXTURES) + "/" + name);
    if (!decoded)
        return p;
    p.width = decoded.image->Width();
    p.height = decoded.image->Height();
    const auto pixels = decoded.image->GetPixels();
    p.rgba.resize(pixels.size() * 4);
    std::memcpy(p.rgba.data(), pixels.data(), p.rgba.size());
    return p;
}

// `src` turned by `degrees` and scaled by `scale` about its centre, at (cx, cy) of a grey canvas.
Picture Place(const Picture& src, int width, int height, float cx, float cy, float scale, float degrees)
{
    Picture out{width, height, std::vector<uint8_t>(size_t(width) * height * 4, 128)};
    const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float dx = (float(x) - cx) / scale, dy = (float(y) - cy) / scale;
            const int ix = int(std::floor(c * dx - s * dy + float(src.width) * 0.5f));
            const int iy = int(std::floor(s * dx + c * dy + float(src.height) * 0.5f));
            if (ix >= 0 && iy >= 0 && ix < src.width && iy < src.height)
                std::memcpy(&out.rgba[(size_t(y) * width + x) * 4], &src.rgba[(size_t(iy) * src.width + ix) * 4], 4);
        }
    return out;
}

const FaceDetector& Detector()
{
    static std::unique_ptr<FaceDetector> detector = [] {
        std::ifstream in(STUDIO_FACE_MODEL, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string error;
        auto d = FaceDetector::Create(bytes, error);
        if (!d) {
            std::fprintf(stderr, "face model: %s\n", error.c_str());
            std::abort();
        }
        return d;
    }();
    return *detector;
}

void Detect(benchmark::State& state)
{
    const Picture portrait = Load("astronaut.jpg");
    const Picture photo = state.range(0) == 512 ? portrait : Place(portrait, 3000, 4000, 1500, 2000, 5.8f, 0);
    std::string error;
    size_t found = 0;
    for (auto _ : state)
        found = Detector().Detect(photo.View(), error).size();
    state.counters["faces"] = double(found);
    state.SetLabel(std::to_string(photo.width) + " x " + std::to_string(photo.height));
}
BENCHMARK(Detect)->Arg(512)->Arg(3000)->Unit(benchmark::kMillisecond);

void NetworkAlone(benchmark::State& state)
{
    // Through the public detector, on a picture already the input's size, so the letterbox is a
    // plain copy.
    Picture input{FaceDetector::kInputSize, FaceDetector::kInputSize,
                  std::vector<uint8_t>(size_t(FaceDetector::kInputSize) * FaceDetector::kInputSize * 4, 100)};
    std::string error;
    for (auto _ : state)
        benchmark::DoNotOptimize(Detector().Detect(input.View(), error));
}
BENCHMARK(NetworkAlone)->Unit(benchmark::kMillisecond);

void HitRate(benchmark::State& state)
{
    const Picture portrait = Load("astronaut.jpg");
    std::vector<Picture> faces;
    for (float turn : {0.0f, 20.0f, -20.0f, 30.0f, -30.0f})
        faces.push_back(Place(portrait, 512, 512, 256, 256, 1.0f, turn));
    faces.push_back(Place(portrait, 1500, 2000, 500, 1300, 1.6f, 0));
    faces.push_back(Place(portrait, 900, 600, 600, 300, 1.0f, 10));
    std::vector<Picture> others;
    for (const char* name : {"coffee.jpg", "chelsea.jpg", "rocket.jpg"})
        others.push_back(Load(name));
    double hits = 0, falseFaces = 0;
    std::string error;
    for (auto _ : state) {
        hits = falseFaces = 0;
        for (const Picture& p : faces)
            hits += Detector().Detect(p.View(), error).size() == 1 ? 1 : 0;
        for (const Picture& p : others)
            falseFaces += Detector().Detect(p.View(), error).empty() ? 0 : 1;
    }
    state.counters["faces_found"] = hits;
    state.counters["faces_shown"] = double(faces.size());
    state.counters["non_faces_taken_for_faces"] = falseFaces;
    state.counters["non_faces_shown"] = double(others.size());
}
BENCHMARK(HitRate)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
