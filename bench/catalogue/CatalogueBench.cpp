// The catalogue's costs, each beside the obvious alternative:
//   - a sheet's first opening decodes its thumbnails (what the app does) against decoding the
//     same items' full pictures (showing the pictures themselves, scaled down, or loading the
//     whole catalogue at start);
//   - reading the built manifest with its checks (done at start) against a bare JSON parse.
// Counters: items, and decoded megapixels per iteration.
#include "Scene/CatalogueLibrary.h"
#include "backends/native/ImageDecoder.h"
#include "engine/core/Log.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace studio {
namespace {

const LoadedCatalogue& Shipped()
{
    static const LoadedCatalogue catalogue = [] {
        Log::SetConsoleEnabled(false);
        auto loaded = ReadCatalogueFile(STUDIO_CATALOGUE_DIR);
        return loaded ? *loaded : LoadedCatalogue{};
    }();
    return catalogue;
}

std::vector<std::string> Files(CatalogueKind kind, bool full)
{
    std::vector<std::string> files;
    for (const CatalogueGroup* g : Shipped().manifest.GroupsOf(kind))
        for (const CatalogueItem& item : g->items)
            files.push_back(Shipped().base + (full ? item.picture : item.thumbnail));
    return files;
}

void DecodeSheet(benchmark::State& state, CatalogueKind kind, bool full)
{
    const auto files = Files(kind, full);
    if (files.empty()) {
        state.SkipWithError("no built catalogue");
        return;
    }
    double pixels = 0;
    for (auto _ : state) {
        pixels = 0;
        for (const std::string& file : files) {
            auto decoded = ImageDecoder::DecodeFile(file);
            if (decoded.image)
                pixels += double(decoded.image->Width()) * decoded.image->Height();
            benchmark::DoNotOptimize(decoded.image);
        }
    }
    state.counters["items"] = double(files.size());
    state.counters["megapixels"] = pixels / 1e6;
}

void BM_SheetThumbnails(benchmark::State& state) { DecodeSheet(state, static_cast<CatalogueKind>(state.range(0)), false); }
void BM_SheetFullPictures(benchmark::State& state) { DecodeSheet(state, static_cast<CatalogueKind>(state.range(0)), true); }
// 0 outfits, 1 backdrops, 2 stickers.
BENCHMARK(BM_SheetThumbnails)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetFullPictures)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

std::string ManifestText()
{
    std::ifstream in(std::string(STUDIO_CATALOGUE_DIR) + "/catalogue.json", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_ReadManifestChecked(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadCatalogueFile(STUDIO_CATALOGUE_DIR));
}
BENCHMARK(BM_ReadManifestChecked)->Unit(benchmark::kMicrosecond);

void BM_ParseManifestBare(benchmark::State& state)
{
    const std::string text = ManifestText();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(text, nullptr, false));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ParseManifestBare)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace studio

BENCHMARK_MAIN();
