// The eraser on the headless GLES device (llvmpipe).
//
// Stamp: one radius-25 stamp on working images from 250 x 375 to 3000 x 4000 (a 12 MP photo at
// its own resolution, with its mip chain), through the eraser itself (CPU copy, clear the disc's
// box, upload the box), against the full round trip (read the whole render target back, clear
// the disc in a colour array, upload it all, blit it back). Before timing, both run the same
// random stamps and their texels are compared.
//
// Frame: what a frame of erasing costs at each edit resolution for a 12 MP photo shown 1500 x
// 2000 units at scale 0.5: one stamp of brush 50 (the same disc on the screen), then the copy
// drawn at 1080 x 1440 (which makes the stamp's part of the mip chain again at Best): Best
// (3000 x 4000, d 400) against Screen (750 x 1000, d 100).
//
// Brush: one stamp of each kind at 2000 x 3000: hard and soft (hardness 50 %) erase and restore.
//
// History: the bytes held after 50 strokes, each a drag of 20 stamps at a random place, against
// stacks of full captures: radius 25 over 300 texels on 500 x 750, and the same strokes on the
// screen at Best, radius 150 over 1800 texels on 3000 x 4000.
#include "Scripts/EraserTool.h"
#include "backends/headless/HeadlessContext.h"
#include "engine/core/Engine.h"
#include "engine/gfx/Graphics.h"
#include "engine/services/Services.h"
#include "engine/ui/RawImage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace studio;

HeadlessContext* Context()
{
    static std::unique_ptr<HeadlessContext> context = HeadlessContext::Create(64, 64);
    return context.get();
}

// A photo-like picture with a soft, partly transparent edge, so premultiplication matters.
std::shared_ptr<PixelImage> Picture(int w, int h)
{
    auto image = std::make_shared<PixelImage>(w, h);
    uint8_t* p = image->Data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(y * 3);
            p[2] = static_cast<uint8_t>((x ^ y) * 5);
            const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
            p[3] = static_cast<uint8_t>(std::min(255, 40 + edge * 3));
        }
    image->Apply();
    return image;
}

// The eraser on a user image whose working copy is w x h.
struct EraserRig {
    EraserRig(int w, int h, OutputResolution mode = OutputResolution::Best)
    {
        Services::Prefs().SetInt(PrefsKeys::kEditResolution, static_cast<int>(mode));
        SceneObject& o = engine.GetScene().CreateObject("UserImage");
        o.Rect().sizeDelta = {2.0f * w, 2.0f * h};
        image = &o.AddComponent<RawImage>();
        image->texture = Picture(w, h);
        eraser = &o.AddComponent<EraserTool>();
        eraser->imageToErase = image;
        eraser->InitializeTexture();
    }
    Engine engine;
    RawImage* image = nullptr;
    EraserTool* eraser = nullptr;
};

// The full round trip on a render target, as the stamp was first described.
struct RoundTrip {
    RoundTrip(int width, int height, const Texture& source)
        : w(width), h(height), target(width, height), scratch(width, height)
    {
        Graphics::Blit(source, &target);
    }
    void EraseAt(int x, int y, int brushSize)
    {
        if (x == 0 && y == 0)
            return;
        RenderTarget::SetActive(&target);
        scratch.ReadPixels({0, 0, w, h}, 0, 0);
        scratch.Apply();
        std::vector<Color32> pixels = scratch.GetPixels();
        const int r = brushSize / 2;
        for (int i = -r; i <= r; ++i)
            for (int j = -r; j <= r; ++j)
                if (x + i >= 0 && y + j >= 0 && x + i < w && y + j < h &&
                    std::sqrt(static_cast<float>(i * i + j * j)) <= static_cast<float>(r))
                    pixels[static_cast<size_t>(x + i + (y + j) * w)] = Color32{};
        scratch.SetPixels(pixels);
        scratch.Apply();
        Graphics::Blit(scratch, &target);
        RenderTarget::SetActive(nullptr);
    }
    int w, h;
    RenderTarget target;
    PixelImage scratch;
};

// What a texture holds on the GPU, read back through a render target.
std::vector<uint8_t> GpuTexels(const Texture& texture)
{
    RenderTarget copy(texture.Width(), texture.Height());
    Graphics::Blit(texture, &copy);
    PixelImage out(texture.Width(), texture.Height());
    RenderTarget::SetActive(&copy);
    out.ReadPixels({0, 0, texture.Width(), texture.Height()}, 0, 0);
    RenderTarget::SetActive(nullptr);
    return {out.Data(), out.Data() + out.ByteSize()};
}

// Runs the same random stamps both ways; true when the GPU texels and our CPU copy agree.
bool SameAsRoundTrip(int w, int h)
{
    EraserRig ours(w, h);
    RoundTrip reference(w, h, *ours.eraser->WorkingImage());
    std::mt19937 rng(static_cast<uint32_t>(w));
    for (int n = 0; n < 60; ++n) {
        std::uniform_int_distribution<int> px(-30, w + 30), py(-30, h + 30), pd(0, 80);
        const int x = px(rng), y = py(rng), d = pd(rng);
        if (n % 20 == 0)
            ours.eraser->SaveCurrentState();
        ours.eraser->EraseAt(x, y, d);
        reference.EraseAt(x, y, d);
    }
    const std::vector<uint8_t> expected = GpuTexels(reference.target);
    const PixelImage& cpu = *ours.eraser->WorkingImage();
    return GpuTexels(cpu) == expected && std::memcmp(cpu.Data(), expected.data(), expected.size()) == 0;
}

const int kSizes[][2] = {{250, 375}, {500, 750}, {1000, 1500}, {2000, 3000}, {3000, 4000}};

// Times radius-25 stamps at random places: a stroke every 20 stamps, as a finger would make
// them; the history is started over now and then (untimed, then `afterReset`) so it never holds
// more than a few hundred strokes.
template <typename AfterReset>
void TimeStamps(benchmark::State& state, EraserRig& rig, int w, int h, AfterReset&& afterReset)
{
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> px(30, w - 30), py(30, h - 30);
    int64_t n = 0;
    for (auto _ : state) {
        if (++n % 20 == 0)
            rig.eraser->SaveCurrentState();
        if (n % 4000 == 0) {
            state.PauseTiming();
            rig.eraser->Reset();
            afterReset();
            state.ResumeTiming();
        }
        rig.eraser->EraseAt(px(rng), py(rng), 50);
        Context()->Device().Finish();
    }
}

void StampOurs(benchmark::State& state)
{
    if (!Context()) {
        state.SkipWithError("no EGL context");
        return;
    }
    const int w = kSizes[state.range(0)][0], h = kSizes[state.range(0)][1];
    if (!SameAsRoundTrip(w, h)) {
        state.SkipWithError("the stamp differs from the full round trip");
        return;
    }
    EraserRig rig(w, h);
    TimeStamps(state, rig, w, h, [] {});
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h) + " identical texels");
}

void StampRoundTrip(benchmark::State& state)
{
    if (!Context()) {
        state.SkipWithError("no EGL context");
        return;
    }
    const int w = kSizes[state.range(0)][0], h = kSizes[state.range(0)][1];
    auto source = Picture(w, h);
    RoundTrip trip(w, h, *source);
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> px(30, w - 30), py(30, h - 30);
    for (auto _ : state) {
        trip.EraseAt(px(rng), py(rng), 50);
        Context()->Device().Finish();
    }
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

// One frame of erasing a 12 MP photo shown 1500 x 2000 units: a stamp, then the copy drawn.
void Frame(benchmark::State& state, OutputResolution mode)
{
    if (!Context()) {
        state.SkipWithError("no EGL context");
        return;
    }
    // The rig's element is twice the picture; a 12 MP picture in a 1500 x 2000 element.
    EraserRig rig(1500, 2000, mode);
    auto photo = Picture(3000, 4000);
    rig.image->texture = photo;
    rig.image->Rect().sizeDelta = {1500, 2000};
    rig.eraser->InitializeTexture();
    const PixelImage& working = *rig.eraser->WorkingImage();
    const int w = working.Width(), h = working.Height();
    const int d = rig.eraser->BrushDiameter(0.5f);
    RenderTarget screen(1080, 1440);
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> px(d, w - d), py(d, h - d);
    int64_t n = 0;
    for (auto _ : state) {
        if (++n % 20 == 0)
            rig.eraser->SaveCurrentState();
        rig.eraser->EraseAt(px(rng), py(rng), d);
        Graphics::Blit(working, &screen);
        Context()->Device().Finish();
    }
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h) + " d " + std::to_string(d));
}
void FrameBest(benchmark::State& state) { Frame(state, OutputResolution::Best); }
void FrameScreen(benchmark::State& state) { Frame(state, OutputResolution::Screen); }

// 50 strokes of 20 stamps along 300 k texels at random places and directions on 500 k x 750 k.
template <typename Stroke>
void FiftyStrokes(float k, Stroke&& stroke)
{
    std::mt19937 rng(50);
    std::uniform_real_distribution<float> ux(150, 350), uy(150, 600), angle(0, 6.2831853f);
    for (int s = 0; s < 50; ++s) {
        const float x0 = ux(rng) * k, y0 = uy(rng) * k, a = angle(rng);
        stroke(x0, y0, std::cos(a) * 300.0f * k, std::sin(a) * 300.0f * k);
    }
}

void HistoryBytesWith(benchmark::State& state, float hardness)
{
    if (!Context()) {
        state.SkipWithError("no EGL context");
        return;
    }
    // k = 1: 500 x 750, radius 25; k = 6: 3000 x 4000 (the height rounded), radius 150.
    const int k = static_cast<int>(state.range(0));
    const int w = 500 * k, h = k == 1 ? 750 : 4000, d = 50 * k;
    size_t ours = 0, full = 0;
    for (auto _ : state) {
        EraserRig rig(w, h);
        rig.eraser->SetHardness(hardness);
        FiftyStrokes(static_cast<float>(k), [&](float x0, float y0, float dx, float dy) {
            rig.eraser->SaveCurrentState();
            for (int i = 0; i < 20; ++i)
                rig.eraser->EraseAt(static_cast<int>(x0 + dx * i / 19.0f), static_cast<int>(y0 + dy * i / 19.0f), d);
        });
        rig.eraser->Undo(); // the end of the last stroke, as the per-frame step would compact it
        rig.eraser->Redo();
        ours = rig.eraser->HistoryBytes();

        // Stacks of full captures: one at initialisation, one at every stroke start.
        std::vector<std::vector<uint8_t>> undoStack;
        PixelImage working(w, h);
        auto capture = [&] { undoStack.emplace_back(working.Data(), working.Data() + working.ByteSize()); };
        capture();
        FiftyStrokes(static_cast<float>(k), [&](float x0, float y0, float dx, float dy) {
            capture();
            for (int i = 0; i < 20; ++i)
                BrushStamp{static_cast<int>(x0 + dx * i / 19.0f), static_cast<int>(y0 + dy * i / 19.0f), d}.Clear(working);
        });
        full = 0;
        for (const auto& entry : undoStack)
            full += entry.capacity();
        benchmark::DoNotOptimize(full);
    }
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
    state.counters["ours_bytes"] = static_cast<double>(ours);
    state.counters["full_bytes"] = static_cast<double>(full);
    state.counters["ours_percent"] = 100.0 * static_cast<double>(ours) / static_cast<double>(full);
}

void HistoryBytes(benchmark::State& state) { HistoryBytesWith(state, 1.0f); }
// The same strokes with a soft edge (hardness 50 %): partial alpha costs the same tiles.
void SoftHistoryBytes(benchmark::State& state) { HistoryBytesWith(state, 0.5f); }

// One stamp of each brush at 2000 x 3000, diameter 50, region upload included: 0 hard erase (the
// exact disc), 1 soft erase (hardness 50 %), 2 hard restore, 3 soft restore.
void StampBrush(benchmark::State& state)
{
    if (!Context()) {
        state.SkipWithError("no EGL context");
        return;
    }
    const int w = 2000, h = 3000;
    EraserRig rig(w, h);
    const int kind = static_cast<int>(state.range(0));
    rig.eraser->SetBrushMode(kind >= 2 ? BrushMode::Restore : BrushMode::Erase);
    rig.eraser->SetHardness(kind % 2 == 1 ? 0.5f : 1.0f);
    // Restore works on an erased copy, so every texel it reaches has something to bring back.
    const auto blank = std::make_unique<PixelImage>(w, h);
    auto eraseAll = [&] {
        if (kind >= 2)
            rig.eraser->RestoreTexture(*blank);
    };
    eraseAll();
    TimeStamps(state, rig, w, h, eraseAll);
    static const char* names[] = {"hard erase", "soft erase", "hard restore", "soft restore"};
    state.SetLabel(names[kind]);
}

BENCHMARK(StampOurs)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(StampBrush)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(StampRoundTrip)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameBest)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(HistoryBytes)->Arg(1)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SoftHistoryBytes)->Arg(1)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
