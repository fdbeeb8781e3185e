// What the start screen paints before its first frame: the controls' rounded shapes, each
// distinct size once, at half the button's size as IconButton asks for them. Painted with
// ConvexShape, which measures only the soft ends of each row, against Shape measuring the
// distance at every pixel; both then made into the picture.
#include "Scene/PicturePainter.h"

#include <benchmark/benchmark.h>

namespace {

using namespace studio;

struct Size {
    int width, height;
    float radius;
};
// The start screen's and the editor's buttons: "Choose a photo", Continue, the round ones, the
// menu's chips, the top bar's pills, the tool bar's tools, the eraser's chips, "Project".
constexpr Size kControls[] = {{380, 85, 42.5f}, {210, 66, 33}, {66, 66, 33}, {110, 80, 18}, {110, 66, 33},
    {95, 95, 20}, {80, 75, 16}, {110, 50, 25}};

template <bool convex>
void PaintControls(benchmark::State& state)
{
    for (auto _ : state)
        for (const Size& s : kControls) {
            PicturePainter p(s.width, s.height);
            const float hw = s.width * 0.5f, hh = s.height * 0.5f;
            const auto distance = [&](float x, float y) {
                return PicturePainter::RoundBox(x, y, hw, hh, hw - 0.5f, hh - 0.5f, s.radius);
            };
            const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
            if (convex)
                p.ConvexShape(0, 0, w, h, Rgba{1, 1, 1, 1}, distance);
            else
                p.Shape(0, 0, w, h, Rgba{1, 1, 1, 1}, distance);
            benchmark::DoNotOptimize(p.ToPicture());
        }
}
BENCHMARK(PaintControls<true>)->Name("StartControls/convex")->Unit(benchmark::kMillisecond);
BENCHMARK(PaintControls<false>)->Name("StartControls/every_pixel_measured")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
