// Picture uploads on the headless GLES device: the region upload a brush stamp needs against
// re-uploading the whole picture, and the full read-back of a working copy.
#include "backends/headless/HeadlessContext.h"
#include "engine/gfx/Graphics.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

studio::HeadlessContext* Context()
{
    static std::unique_ptr<studio::HeadlessContext> context = studio::HeadlessContext::Create(64, 64);
    return context.get();
}

// A stamp-sized change (100 x 100) in a 1000 x 1500 working picture, then uploaded.
void Stamp(benchmark::State& state, bool regionOnly)
{
    if (!Context()) {
        state.SkipWithError("no EGL context");
        return;
    }
    studio::PixelImage image(1000, 1500);
    image.Apply();
    uint8_t value = 0;
    for (auto _ : state) {
        for (int y = 700; y < 800; ++y)
            for (int x = 450; x < 550; ++x)
                image.SetPixel(x, y, {value, value, value, 255});
        ++value;
        if (regionOnly)
            image.ApplyRegion({450, 700, 100, 100});
        else
            image.Apply();
        Context()->Device().Finish();
    }
}

void BM_StampUploadRegion(benchmark::State& state) { Stamp(state, true); }
void BM_StampUploadWhole(benchmark::State& state) { Stamp(state, false); }
BENCHMARK(BM_StampUploadRegion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StampUploadWhole)->Unit(benchmark::kMicrosecond);

// The eraser's per-stamp read-back of a 500 x 750 working copy.
void BM_ReadBackWorkingCopy(benchmark::State& state)
{
    if (!Context()) {
        state.SkipWithError("no EGL context");
        return;
    }
    studio::RenderTarget target(500, 750);
    studio::PixelImage into(500, 750);
    studio::RenderTarget::SetActive(&target);
    for (auto _ : state) {
        into.ReadPixels({0, 0, 500, 750}, 0, 0);
        benchmark::DoNotOptimize(into.Data());
    }
    studio::RenderTarget::SetActive(nullptr);
}
BENCHMARK(BM_ReadBackWorkingCopy)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
