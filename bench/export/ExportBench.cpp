// The Best export of a 3000 x 4000 composition on the headless GLES device (llvmpipe): a 12 MP
// photo, a background, a costume frame with a face hole, two stickers and a text label, drawn
// layer by layer off-screen a 512-row band at a time, each read back into an RGB picture, encoded as PNG
// by our writer on libdeflate, against libpng at its defaults encoding the same pixels alone.
// Target: our whole export at most 0.6 x libpng's encode.
//
// longest_band_ms: the longest band, the most one frame of the app's export spends on the main
// thread (the encode runs on a worker). Memory, in counters: what the export holds at its peak (the RGB picture, one read-back strip,
// the encoder's filtered rows and its output) beside the output's RGBA size.
#include "backends/headless/HeadlessContext.h"
#include "backends/native/DeflateCompressor.h"
#include "backends/native/FontEngine.h"
#include "backends/native/NativeGallery.h"
#include "bench/LibpngWriter.h"
#include "bench/PhotoLike.h"
#include "engine/core/Engine.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/Picture.h"
#include "engine/gfx/PngEncoder.h"
#include "engine/gfx/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiSystem.h"
#include "engine/input/Screen.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

using namespace studio;
using studio::bench::EncodeWithLibpng;

namespace {

constexpr int kWidth = 3000, kHeight = 4000;
// The composition as shown on a 1080 x 1920 screen: 750 x 1000 pixels.
constexpr float kShownWidth = 750, kShownHeight = 1000;
constexpr int kStripRows = 512;

HeadlessContext* Context()
{
    static std::unique_ptr<HeadlessContext> context = HeadlessContext::Create(1080, 1920);
    return context.get();
}

std::shared_ptr<PixelImage> Photo(int w, int h, uint32_t seed, bool faceHole)
{
    auto image = std::make_shared<PixelImage>(w, h, PixelFormat::RGBA32, MipChain::Full);
    const std::vector<uint8_t> pixels = bench::PhotoLikePixels(w, h, 4, seed);
    std::memcpy(image->Data(), pixels.data(), pixels.size());
    if (faceHole)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float dx = (x - w * 0.5f) / w, dy = (y - h * 0.65f) / h;
                if (dx * dx + dy * dy < 0.03f)
                    image->Data()[(static_cast<size_t>(y) * w + x) * 4 + 3] = 0;
            }
    image->Apply();
    return image;
}

// The composition's layers on a screen-space canvas, 750 x 1000 pixels at the screen's centre.
struct Composition {
    Composition()
    {
        fonts.LoadFont("DejaVu Sans", FontEngine::kDejaVuSans);
        TextEngine::SetCurrent(&fonts);
        Screen::Set(1080, 1920, 420);
        UiSystem::Install(engine);
        Scene& scene = engine.GetScene();
        SceneObject& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        const auto layer = [&](const char* name, Vector2 size, Vector2 at) -> SceneObject& {
            SceneObject& o = scene.CreateObject(name, &canvas);
            o.Rect().sizeDelta = size;
            o.Rect().anchoredPosition = at;
            layers.push_back(&o);
            return o;
        };
        layer("Background", {kShownWidth, kShownHeight}, {0, 0}).AddComponent<Image>().picture =
            Picture::Whole(Photo(1500, 2000, 2, false));
        layer("UserImage", {kShownWidth * 0.7f, kShownHeight * 0.7f}, {0, 0}).AddComponent<RawImage>().texture =
            Photo(kWidth, kHeight, 3, false);
        layer("Foreground", {kShownWidth, kShownHeight}, {0, 0}).AddComponent<Image>().picture =
            Picture::Whole(Photo(1500, 2000, 4, true));
        for (int i = 0; i < 2; ++i)
            layer("Sticker", {160, 160}, {-200.0f + 400 * i, -300}).AddComponent<Image>().picture =
                Picture::Whole(Photo(512, 512, 5 + i, true));
        auto& text = layer("Text", {600, 120}, {0, 380}).AddComponent<TextLabel>();
        text.text = "Best of all";
        text.fontSize = 80;
        text.color = Color(1, 1, 1, 1);
        UiSystem::RunLayout(scene);
    }
    FontEngine fonts;
    Engine engine;
    std::vector<const SceneObject*> layers;
};

Composition& TheComposition()
{
    static Composition composition;
    return composition;
}

struct ExportResult {
    std::unique_ptr<PixelImage> picture;
    std::optional<std::vector<uint8_t>> png;
    size_t peakBytes = 0;
    // The longest band (draw and read-back): what one frame of the app's export costs at most.
    double longestBandMs = 0;
};

// buffered: each band read back through a GPU buffer behind a fence, as the app does; else
// glReadPixels straight after drawing the band (the obvious way, which waits for the GPU).
ExportResult ExportOnce(Composition& c, DeflateCompressor& deflate, bool buffered = true)
{
    ExportResult r;
    auto target = std::make_unique<RenderTarget>(kWidth, kHeight);
    r.picture = std::make_unique<PixelImage>(kWidth, kHeight, PixelFormat::RGB24);
    {
        // As the app does it: collected once, then a band of rows drawn and read back at a time.
        GlyphAtlas atlas(2048);
        CanvasRenderer renderer(atlas);
        const Rect area{(1080 - kShownWidth) / 2, (1920 - kShownHeight) / 2, kShownWidth, kShownHeight};
        const CanvasRenderer::OffscreenPass pass =
            renderer.CollectLayers(c.engine.GetScene(), c.layers, area, kWidth, kHeight);
        Renderer clear;
        clear.Begin(target.get(), Color(0, 0, 0, 1));
        RenderTarget::SetActive(target.get());
        // The app keeps two bands under way; here the next band is drawn before the last one is
        // taken from its buffer.
        uint64_t pending = 0;
        int pendingY = 0;
        for (int y = 0; y < kHeight; y += kStripRows) {
            const auto t0 = std::chrono::steady_clock::now();
            const RectInt band{0, y, kWidth, std::min(kStripRows, kHeight - y)};
            CanvasRenderer::DrawBand(pass, *target, band);
            if (buffered) {
                const uint64_t read = Graphics::StartReadPixels(band);
                if (pending)
                    Graphics::FinishReadPixels(pending, *r.picture, 0, pendingY);
                pending = read;
                pendingY = y;
            } else {
                r.picture->ReadPixels(band, 0, y);
            }
            r.longestBandMs = std::max(r.longestBandMs,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        if (pending)
            Graphics::FinishReadPixels(pending, *r.picture, 0, pendingY);
        RenderTarget::SetActive(nullptr);
    }
    target.reset();
    r.png = PngEncoder(deflate).Encode(*r.picture);
    const size_t strip = static_cast<size_t>(kWidth) * kStripRows * 4;
    const size_t filtered = (static_cast<size_t>(kWidth) * 3 + 1) * kHeight;
    r.peakBytes = r.picture->ByteSize() + std::max(strip, filtered + (r.png ? r.png->size() : 0));
    return r;
}

void BM_ExportBest(benchmark::State& state)
{
    if (!Context()) {
        state.SkipWithError("no EGL context");
        return;
    }
    Composition& c = TheComposition();
    DeflateCompressor deflate;
    ExportResult r;
    for (auto _ : state) {
        r = ExportOnce(c, deflate);
        if (!r.png) {
            state.SkipWithError("encoding failed");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(r.png->size());
    state.counters["peak_MB"] = static_cast<double>(r.peakBytes) / 1e6;
    state.counters["longest_band_ms"] = r.longestBandMs;
    state.counters["rgba_MB"] = static_cast<double>(kWidth) * kHeight * 4 / 1e6;
    state.SetLabel("render + read-back + PNG, 3000x4000");
}
BENCHMARK(BM_ExportBest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same export with each band read back straight after it is drawn, in one run with the above.
void BM_ExportBestDirectReadBack(benchmark::State& state)
{
    if (!Context()) {
        state.SkipWithError("no EGL context");
        return;
    }
    DeflateCompressor deflate;
    ExportResult r;
    for (auto _ : state)
        r = ExportOnce(TheComposition(), deflate, false);
    state.counters["longest_band_ms"] = r.longestBandMs;
    state.SetLabel("bands read with glReadPixels at once");
}
BENCHMARK(BM_ExportBestDirectReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The share file: the same pixels as a JPEG at the share quality, against the PNG's size.
void BM_ShareJpeg(benchmark::State& state)
{
    if (!Context()) {
        state.SkipWithError("no EGL context");
        return;
    }
    DeflateCompressor deflate;
    const ExportResult same = ExportOnce(TheComposition(), deflate);
    std::vector<uint8_t> jpeg;
    for (auto _ : state) {
        jpeg = NativeGallery::EncodeJpeg(*same.picture, 90); // the quality of a share to an app
        benchmark::DoNotOptimize(jpeg.data());
    }
    state.counters["bytes"] = static_cast<double>(jpeg.size());
    state.counters["png_bytes"] = static_cast<double>(same.png ? same.png->size() : 0);
    state.SetLabel("libjpeg-turbo, quality 90, 3000x4000");
}
BENCHMARK(BM_ShareJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LibpngDefaultEncodeOnly(benchmark::State& state)
{
    if (!Context()) {
        state.SkipWithError("no EGL context");
        return;
    }
    DeflateCompressor deflate;
    const ExportResult same = ExportOnce(TheComposition(), deflate);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> png = EncodeWithLibpng(*same.picture);
        if (png.empty()) {
            state.SkipWithError("encoding failed");
            return;
        }
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetLabel("the same pixels");
}
BENCHMARK(BM_LibpngDefaultEncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
