// The Best export on the shipped editor: a photo larger than the screen shows it, a background,
// the costume, a sticker and a text label, exported at Best and then at Screen (switched in the
// export menu) at three screen sizes. The Best picture is larger, overlay-free by construction,
// and, scaled down to the screen capture's size, matches it away from edges.
#include "ScenarioFixture.h"
#include "backends/native/NativeGallery.h"

#include <cmath>
#include <fstream>

namespace studio {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A photo-like picture: smooth gradients with a face-sized disc, and fine grain.
fs::path WritePhoto(const fs::path& folder, int w, int h)
{
    PixelImage photo(w, h, PixelFormat::RGB24);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 29) - 4;
            const float dx = (x - w * 0.5f) / w, dy = (y - h * 0.6f) / h;
            const bool face = dx * dx + dy * dy < 0.04f;
            uint8_t* p = photo.Data() + (static_cast<size_t>(y) * w + x) * 3;
            p[0] = static_cast<uint8_t>(std::clamp((face ? 225 : 60 + 120 * x / w) + grain, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp((face ? 180 : 90 + 100 * y / h) + grain, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp((face ? 150 : 160) + grain, 0, 255));
        }
    const fs::path path = folder / "photo.png";
    const std::vector<uint8_t> png = NativeGallery::EncodePng(photo);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return path;
}

struct Exported {
    std::unique_ptr<PixelImage> best, screen;
    testing::Played played;
};

// Plays the scene at a screen size: every layer kind, then a Best and a Screen export.
Exported PlayBoth(int width, int height, float scale, int photoW, int photoH)
{
    const fs::path folder = fs::temp_directory_path() / ("export-best-" + std::to_string(width) + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path photo = WritePhoto(folder, photoW, photoH);
    const float barY = 150 * scale;
    const json steps = json::array({
        { { "frames", 2 } }, { { "tap", "GalleryButton" } }, { { "frames", 3 } },
        { { "tap", "BackgroundsButton" } }, { { "frames", 2 } }, { { "tap", "BackgroundsSelectionItem_0_1" } },
        { { "frames", 2 } }, { { "tap", "StickerButton" } }, { { "frames", 2 } },
        { { "tap", "StickerSelectionItem_0_0" } }, { { "frames", 2 } },
        { { "drag", { { "from", { width * 0.85f, barY } }, { "to", { width * 0.15f, barY } }, { "frames", 8 } } } },
        { { "wait", 1.0 } }, { { "tap", "TextButton" } }, { { "frames", 2 } },
        { { "call", "TextInput.SetText:Best of all" } }, { { "call", "TextTool.PlaceText" } }, { { "frames", 2 } },
        { { "call", "TextTool.Cancel" } }, { { "frames", 2 } }, { { "capture", "editor" } },
        { { "tap", "ExportButton" } }, { { "wait", 1.5 } }, { { "probe", "ExportedImage" } },
        { { "tap", "ExportSizeButton" } }, { { "frames", 1 } }, { { "probe", "ExportSizeButtonCaption" } },
        { { "tap", "ExportBackButton" } }, { { "frames", 2 } }, { { "tap", "ExportButton" } }, { { "wait", 1.5 } },
        { { "probe", "ExportedImage" } },
    });
    const json scenario = { { "screen", { { "width", width }, { "height", height }, { "dpi", 420 } } },
        { "gallery", { photo.string() } }, { "steps", steps } };
    const fs::path file = folder / "scenario.json";
    std::ofstream(file) << scenario.dump(1);

    Exported out;
    out.played.outDir = folder / "out";
    PlayOptions options;
    options.scenarioPath = file.string();
    options.outDir = out.played.outDir.string();
    out.played.exitCode = PlayScenario(options, [](Engine& engine) { RegisterScenes(engine); });
    std::ifstream log(out.played.outDir / "log.jsonl");
    for (std::string line; std::getline(log, line);)
        out.played.records.push_back(json::parse(line));
    std::vector<std::string> saved;
    for (const auto& r : out.played.OfKind("gallery"))
        if (r.value("op", "") == "save" && r.value("permission", "") == "Granted")
            saved.push_back(r["savedAs"]);
    if (saved.size() == 2) {
        out.best = ImageDecoder::DecodeFile(out.played.outDir / "gallery" / saved[0]).image;
        out.screen = ImageDecoder::DecodeFile(out.played.outDir / "gallery" / saved[1]).image;
    }
    return out;
}

// The mean channel difference between the screen capture and the Best picture box-filtered to
// its size, over pixels whose 5 x 5 neighbourhood in the capture is flat (away from edges).
// Also gives the share of pixels compared.
double MeanDifferenceAwayFromEdges(const PixelImage& screen, const PixelImage& best, double& compared)
{
    const int w = screen.Width(), h = screen.Height();
    const double fx = static_cast<double>(best.Width()) / w, fy = static_cast<double>(best.Height()) / h;
    const auto at = [&](const PixelImage& im, int x, int y, int c) {
        const int bpp = BytesPerPixel(im.Format());
        return static_cast<int>(im.Data()[(static_cast<size_t>(y) * im.Width() + x) * bpp + c]);
    };
    double sum = 0;
    size_t n = 0, total = 0;
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            ++total;
            bool flat = true;
            for (int c = 0; c < 3 && flat; ++c) {
                int lo = 255, hi = 0;
                for (int j = -2; j <= 2; ++j)
                    for (int i = -2; i <= 2; ++i) {
                        lo = std::min(lo, at(screen, x + i, y + j, c));
                        hi = std::max(hi, at(screen, x + i, y + j, c));
                    }
                flat = hi - lo <= 24;
            }
            if (!flat)
                continue;
            const int x0 = static_cast<int>(x * fx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * fx));
            const int y0 = static_cast<int>(y * fy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * fy));
            for (int c = 0; c < 3; ++c) {
                double box = 0;
                for (int yy = y0; yy < y1; ++yy)
                    for (int xx = x0; xx < x1; ++xx)
                        box += at(best, xx, yy, c);
                box /= (x1 - x0) * (y1 - y0);
                sum += std::abs(box - at(screen, x, y, c));
            }
            ++n;
        }
    compared = total ? static_cast<double>(n) / total : 0;
    return n ? sum / (3.0 * n) : 1e9;
}

TEST(ExportBestScenario, BestIsLargerAndMatchesTheScreenCaptureAtEverySize)
{
    struct Case {
        int width, height;
        float canvasScale;
    } cases[] = { { 360, 640, 1.0f / 3 }, { 1080, 1920, 1.0f }, { 1600, 2560, 1.405f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        const Exported e = PlayBoth(c.width, c.height, c.canvasScale, 1200, 1600);
        ASSERT_EQ(e.played.exitCode, 0);
        ASSERT_TRUE(e.best && e.screen) << "two saved pictures";
        EXPECT_GT(e.best->Width(), e.screen->Width());
        EXPECT_NEAR(static_cast<double>(e.best->Width()) / e.best->Height(),
            static_cast<double>(e.screen->Width()) / e.screen->Height(), 0.01);
        EXPECT_LE(std::max(e.best->Width(), e.best->Height()), 4096);
        // The menu shows either export at the composition's size on the screen: the Best one
        // as a preview of that size, not the photo-sized picture.
        const auto shown = e.played.Probes("ExportedImage");
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0]["picture"], json::array({ e.screen->Width(), e.screen->Height() }));
        EXPECT_EQ(shown[1]["picture"], json::array({ e.screen->Width(), e.screen->Height() }));
        EXPECT_EQ(e.played.Probes("ExportSizeButtonCaption").at(0)["text"], "Size: Screen");
        double compared = 0;
        const double difference = MeanDifferenceAwayFromEdges(*e.screen, *e.best, compared);
        EXPECT_LE(difference, 2.0);
        EXPECT_GT(compared, 0.5) << "most of the picture is away from edges";
    }
}

TEST(ExportBestScenario, ATwelveMegapixelPhotoExportsAtItsOwnDensity)
{
    const Exported e = PlayBoth(1080, 1920, 1.0f, 3000, 4000);
    ASSERT_EQ(e.played.exitCode, 0);
    ASSERT_TRUE(e.best && e.screen);
    // The 4096 cap on the long side, aspect of the composition (3:4).
    EXPECT_EQ(e.best->Height(), 4096);
    EXPECT_NEAR(e.best->Width(), 3072, 2);
    double compared = 0;
    EXPECT_LE(MeanDifferenceAwayFromEdges(*e.screen, *e.best, compared), 2.0);
}

} // namespace
} // namespace studio
