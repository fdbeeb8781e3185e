// Every kind of photo file a person may pick, through the headless app: each either opens upright
// in its own colours and shape, or says "Failed to load image" and leaves the editor as it was.
// The photos in photos/kinds (made by make_kinds.py) all show one upright picture: a red band
// along the top, a blue band down the left under it, green elsewhere. The huge ones are made here.
#include "ScenarioFixture.h"
#include "engine/gfx/PictureFit.h"

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace studio {
namespace {

using nlohmann::json;
using testing::Played;
namespace fs = std::filesystem;

const fs::path kinds = fs::path(STUDIO_SCENARIOS) / "photos" / "kinds";
const Color32 red { 230, 40, 40, 255 }, blue { 40, 40, 230, 255 }, green { 40, 210, 60, 255 };

float F(const json& v) { return v.get<float>(); }

// The same picture in grey, as a grey file holds it.
Color32 Grey(Color32 c)
{
    const auto l = static_cast<uint8_t>((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000);
    return { l, l, l, 255 };
}

// Plays a scenario written here, in its own folder; a draft folder shared by two plays lets the
// second continue the first.
Played PlayScenarioJson(const json& scenario, const std::string& name, const fs::path& draftDir = {})
{
    const fs::path folder = fs::temp_directory_path() / ("photo-kinds-" + name + "-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "scenario.json";
    std::ofstream(file) << scenario.dump(1);
    Played played;
    played.outDir = folder / "out";
    fs::remove_all(played.outDir);
    PlayOptions options;
    options.scenarioPath = file.string();
    options.outDir = played.outDir.string();
    options.draftDir = draftDir.string();
    played.exitCode = PlayScenario(options, [](Engine& engine) { RegisterScenes(engine); });
    std::ifstream log(played.outDir / "log.jsonl");
    for (std::string line; std::getline(log, line);)
        played.records.push_back(json::parse(line));
    fs::remove(file);
    return played;
}

json Screen() { return { { "width", 540 }, { "height", 960 }, { "dpi", 240 } }; }

std::vector<json> PictureLoads(const Played& played)
{
    std::vector<json> loads;
    for (const auto& r : played.OfKind("gallery"))
        if (r.value("op", "") == "load" && r.value("path", "").find("catalogue") == std::string::npos)
            loads.push_back(r);
    return loads;
}

// The capture's pixel at a point of the photo as shown: fx across, fy down from its top left.
Color32 PhotoPixel(const PixelImage& shot, const json& probe, float fx, float fy)
{
    const json& r = probe["screenRect"]; // screen pixels, origin bottom-left
    const int x = static_cast<int>(F(r[0]) + fx * F(r[2]));
    const int y = static_cast<int>(F(r[1]) + (1 - fy) * F(r[3]));
    return shot.GetPixel(x, y);
}

bool Near(Color32 a, Color32 b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Text(Color32 c) { return fmt::format("({}, {}, {})", c.r, c.g, c.b); }

// Where the bands of the upright picture show above the costume: the top band, the left band,
// the middle and the right (which a mirrored photo would paint blue).
struct Sample {
    float fx, fy;
    int band; // red, blue, green
};
const Sample samples[] = { { 0.5f, 0.08f, 0 }, { 0.08f, 0.25f, 1 }, { 0.5f, 0.25f, 2 }, { 0.92f, 0.25f, 2 } };

// The bands' colours as a file holds them. Photos with a colour profile hold softer ones, which
// show in sRGB as their profile says (as make_kinds.py prints them, and as a browser shows them).
using Bands = std::array<Color32, 3>;
constexpr Bands plainBands { red, blue, green };
constexpr Bands p3Bands { Color32 { 216, 81, 74, 255 }, Color32 { 64, 91, 197, 255 }, Color32 { 72, 172, 79, 255 } };
constexpr Bands adobeBands { Color32 { 228, 90, 78, 255 }, Color32 { 57, 90, 194, 255 },
    Color32 { 33, 172, 84, 255 } };

// plain: a picture of one colour, green.
void ExpectUpright(const PixelImage& shot, const json& probe, bool grey, int tolerance, bool plain = false,
    const Bands& bands = plainBands)
{
    for (const Sample& s : samples) {
        const Color32 band = plain ? bands[2] : bands[size_t(s.band)];
        const Color32 seen = PhotoPixel(shot, probe, s.fx, s.fy), expected = grey ? Grey(band) : band;
        EXPECT_TRUE(Near(seen, expected, tolerance))
            << "at " << s.fx << ", " << s.fy << ": " << Text(seen) << " where " << Text(expected) << " belongs";
    }
}

// Each kind, picked in turn (the first from the main menu, then with the replace button): the
// picture the app holds is 48 x 64 whatever the file stores, and it shows upright in its colours.
TEST(PhotoKindsScenario, EveryKindOpensUprightInItsOwnColours)
{
    struct Kind {
        const char* file;
        bool grey = false;
        int tolerance = 40;
        int width = 48, height = 64;
        Bands bands = plainBands;
    };
    const Kind kindsToOpen[] = {
        { "exif-1.jpg" }, { "exif-2.jpg" }, { "exif-3.jpg" }, { "exif-4.jpg" }, { "exif-5.jpg" }, { "exif-6.jpg" },
        { "exif-7.jpg" }, { "exif-8.jpg" }, { "progressive.jpg" }, { "grey.jpg", true }, { "cmyk.jpg" },
        { "rgb16.png", false, 4 }, { "palette.png" }, { "grey-alpha.png", true, 4 }, { "interlaced.png", false, 4 },
        { "transparent.png", false, 4 }, { "photo.webp", false, 4 }, { "animated.webp", false, 4 },
        { "one-pixel.png", false, 4, 1, 1 }, { "photo.gif", false, 8 }, { "animated.gif", false, 8 },
        { "transparent.gif", false, 8 }, { "photo.bmp", false, 4 }, { "topdown-32.bmp", false, 4 },
        { "rgb565.bmp", false, 8 }, { "rle8.bmp", false, 4 }, { "rle4.bmp", false, 4 }, { "photo.heic", false, 16 },
        { "photo.avif", false, 16 }, { "p3.jpg", false, 4, 48, 64, p3Bands }, { "p3.webp", false, 4, 48, 64, p3Bands },
        { "p3.heic", false, 10, 48, 64, p3Bands }, { "p3-nclx.avif", false, 10, 48, 64, p3Bands }, { "adobe-rgb.png", false, 4, 48, 64, adobeBands },
    };
    json gallery = json::array(), steps = json::array({ { { "frames", 2 } } });
    for (size_t i = 0; i < std::size(kindsToOpen); ++i) {
        gallery.push_back((kinds / kindsToOpen[i].file).string());
        steps.push_back({ { "tap", i == 0 ? "GalleryButton" : "ReplacePhotoButton" } });
        steps.push_back({ { "frames", 3 } });
        steps.push_back({ { "probe", "UserImageContainer" } });
        steps.push_back({ { "capture", fmt::format("kind-{}", i) } });
    }
    const Played played = PlayScenarioJson({ { "screen", Screen() }, { "gallery", gallery }, { "steps", steps } }, "open");
    ASSERT_EQ(played.exitCode, 0);
    const auto loads = PictureLoads(played);
    const auto probes = played.Probes("UserImageContainer");
    ASSERT_EQ(loads.size(), std::size(kindsToOpen));
    ASSERT_EQ(probes.size(), std::size(kindsToOpen));
    for (const auto& toast : played.OfKind("toast"))
        ADD_FAILURE() << "a toast: " << toast.dump();
    for (size_t i = 0; i < std::size(kindsToOpen); ++i) {
        const Kind& kind = kindsToOpen[i];
        SCOPED_TRACE(kind.file);
        ASSERT_TRUE(loads[i].value("loaded", false)) << loads[i].dump();
        EXPECT_EQ(loads[i]["width"], kind.width);
        EXPECT_EQ(loads[i]["height"], kind.height);
        const json& rect = probes[i]["screenRect"];
        EXPECT_NEAR(F(rect[2]) / F(rect[3]), static_cast<float>(kind.width) / kind.height, 0.01f);
        const auto shot = played.Capture(fmt::format("kind-{}", i));
        ASSERT_TRUE(shot);
        ExpectUpright(*shot, probes[i], kind.grey, kind.tolerance, kind.width == 1, kind.bands);
        if (std::string(kind.file) == "transparent.png" || std::string(kind.file) == "transparent.gif") {
            // Its clear hole shows the backdrop behind the photo: neither the photo's green nor black.
            const Color32 hole = PhotoPixel(*shot, probes[i], 0.75f, 0.27f);
            EXPECT_FALSE(Near(hole, green, 60)) << Text(hole);
            EXPECT_GT(hole.r + hole.g + hole.b, 3 * 100) << Text(hole);
        }
    }
}

// A file that is no picture we can read, picked from the main menu or to replace a photo: the
// toast and the log line name the failure, and nothing else changes: the menu stays, or the
// photo shown before stays, and the next pick works.
TEST(PhotoKindsScenario, AFileThatCannotBeReadSaysSoAndChangesNothing)
{
    const char* unreadable[] = { "truncated.jpg", "corrupt.jpg", "not-a-picture.jpg", "empty.jpg" };
    json gallery = json::array(), steps = json::array({ { { "frames", 2 } } });
    for (const char* file : unreadable) {
        gallery.push_back((kinds / file).string());
        steps.push_back({ { "tap", "GalleryButton" } });
        steps.push_back({ { "frames", 3 } });
        steps.push_back({ { "probe", "MainMenuCanvas" } });
        steps.push_back({ { "probe", "UserImageContainer" } });
    }
    gallery.push_back((kinds / "exif-6.jpg").string());
    gallery.push_back((kinds / "truncated.jpg").string());
    for (const char* button : { "GalleryButton", "ReplacePhotoButton" }) {
        steps.push_back({ { "tap", button } });
        steps.push_back({ { "frames", 3 } });
        steps.push_back({ { "probe", "MainMenuCanvas" } });
        steps.push_back({ { "probe", "UserImageContainer" } });
    }
    steps.push_back({ { "capture", "kept" } });
    const Played played = PlayScenarioJson({ { "screen", Screen() }, { "gallery", gallery }, { "steps", steps } }, "fail");
    ASSERT_EQ(played.exitCode, 0);

    const auto menu = played.Probes("MainMenuCanvas"), photo = played.Probes("UserImageContainer");
    const size_t n = std::size(unreadable);
    ASSERT_EQ(photo.size(), n + 2);
    std::vector<std::string> errors;
    for (const auto& r : played.OfKind("log"))
        if (r.value("level", "") == "error" && r.value("text", "").rfind("Couldn't load texture from ", 0) == 0)
            errors.push_back(r["text"]);
    size_t toasts = 0;
    for (const auto& r : played.OfKind("toast"))
        toasts += r.value("text", "") == "Failed to load image" ? 1 : 0;
    EXPECT_EQ(toasts, n + 1);
    ASSERT_EQ(errors.size(), n + 1);
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(unreadable[i]);
        EXPECT_EQ(errors[i], "Couldn't load texture from " + (kinds / unreadable[i]).string());
        EXPECT_TRUE(menu[i]["activeSelf"]);
        EXPECT_TRUE(photo[i]["texture"].is_null());
    }
    // Then a photo opens as usual, and a broken replacement leaves it in place.
    EXPECT_FALSE(menu[n]["activeSelf"]);
    EXPECT_FALSE(photo[n]["texture"].is_null());
    json kept = photo[n + 1];
    kept["frame"] = photo[n]["frame"];
    EXPECT_EQ(kept, photo[n]);
    const auto shot = played.Capture("kept");
    ASSERT_TRUE(shot);
    ExpectUpright(*shot, photo[n + 1], false, 40);
}

// A grey JPEG of the upright picture at any size, written quickly (grey: a third of the memory).
fs::path WriteLargeJpeg(const fs::path& folder, int w, int h)
{
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey[static_cast<size_t>(y) * w + x] = (y < h / 5 ? Grey(red) : x < w / 5 ? Grey(blue) : Grey(green)).r;
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj, grey.data(), w, 0, h, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 80, 0);
    EXPECT_EQ(rc, 0) << tjGetErrorStr2(tj);
    const fs::path path = folder / fmt::format("photo-{}x{}.jpg", w, h);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
    tjFree(jpeg);
    tjDestroy(tj);
    return path;
}

struct RoundTrip {
    const char* name;
    // The file to pick, written into the folder if need be.
    fs::path (*photo)(const fs::path& folder);
    int width, height; // as shown, before any scaling
    bool grey;
    bool bandsShow; // false: too thin on screen to see its bands
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class PhotoRoundTrip : public ::testing::TestWithParam<RoundTrip> { };

// A photo picked, kept as the draft, exported, and continued at the next start: scaled within
// the device's limits with its shape kept, upright and never black, and the continued montage
// is the one that was left, pixel for pixel.
TEST_P(PhotoRoundTrip, OpensExportsAndComesBackFromTheDraft)
{
    const RoundTrip& c = GetParam();
    const fs::path folder = fs::temp_directory_path() / ("photo-round-trip-" + std::string(c.name) + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path photo = c.photo(folder);
    const json placeAndExport = {
        { "screen", Screen() },
        { "gallery", { photo.string() } },
        { "steps",
            { { { "frames", 2 } }, { { "tap", "GalleryButton" } }, { { "frames", 3 } },
                { { "tap", "FaceFitHintDismissButton" } }, { { "frames", 2 } }, { { "probe", "Composition" } },
                { { "probe", "UserImageContainer" } }, { { "capture", "placed" } }, { { "wait", 1.5 } },
                { { "tap", "ExportButton" } }, { { "wait", 1.5 } } } },
    };
    const Played placed = PlayScenarioJson(placeAndExport, std::string(c.name) + "-a", folder / "draft");
    ASSERT_EQ(placed.exitCode, 0);
    const auto loads = PictureLoads(placed);
    ASSERT_EQ(loads.size(), 1u);
    ASSERT_TRUE(loads[0].value("loaded", false)) << loads[0].dump();
    const int w = loads[0]["width"], h = loads[0]["height"];
    EXPECT_LE(std::max(w, h), ImageDecoder::DeviceTextureLimit());
    EXPECT_LE(static_cast<uint64_t>(w) * h, kPicturePixelBudget);
    // The shape kept as closely as whole pixels allow.
    EXPECT_TRUE(std::abs(h - static_cast<double>(w) * c.height / c.width) <= 1
                || std::abs(w - static_cast<double>(h) * c.width / c.height) <= 1)
        << w << " x " << h;
    const json probe = placed.Probes("UserImageContainer").at(0);
    const auto shot = placed.Capture("placed");
    ASSERT_TRUE(shot);
    if (c.bandsShow)
        ExpectUpright(*shot, probe, c.grey, 40);

    // The export holds the photo, upright: its top band above its middle, its left band left of it.
    std::vector<std::string> saved;
    for (const auto& r : placed.OfKind("gallery"))
        if (r.value("op", "") == "save" && r.value("permission", "") == "Granted")
            saved.push_back(r["savedAs"]);
    ASSERT_EQ(saved.size(), 1u);
    const auto exported = ImageDecoder::DecodeFile(placed.outDir / "gallery" / saved[0]);
    ASSERT_TRUE(exported) << exported.error;
    if (c.bandsShow) {
        struct Mean {
            double x = 0, y = 0, n = 0;
        } bands[3];
        const Color32 colours[3] = { red, blue, green };
        const PixelImage& e = *exported.image;
        for (int y = 0; y < e.Height(); ++y)
            for (int x = 0; x < e.Width(); ++x)
                for (int k = 0; k < 3; ++k)
                    if (Near(e.GetPixel(x, y), c.grey ? Grey(colours[k]) : colours[k], 12)) {
                        bands[k].x += x, bands[k].y += y, ++bands[k].n;
                    }
        for (const Mean& m : bands)
            ASSERT_GT(m.n, 0.002 * e.Width() * e.Height());
        EXPECT_GT(bands[0].y / bands[0].n, bands[2].y / bands[2].n) << "the top band is above the middle";
        EXPECT_LT(bands[1].x / bands[1].n, bands[2].x / bands[2].n) << "the left band is left of the middle";
    }

    // "continued" waits for the start screen's toast to go, which may lie over the composition.
    const json continueDraft = {
        { "screen", Screen() },
        { "steps",
            { { { "frames", 3 } }, { { "tap", "ContinueButton" } }, { { "wait", 2.5 } }, { { "probe", "MainMenuCanvas" } },
                { { "probe", "UserImageContainer" } }, { { "capture", "continued" } } } },
    };
    const Played continued = PlayScenarioJson(continueDraft, std::string(c.name) + "-b", folder / "draft");
    ASSERT_EQ(continued.exitCode, 0);
    EXPECT_FALSE(continued.Probes("MainMenuCanvas").at(0)["activeSelf"]);
    const auto back = continued.Capture("continued");
    ASSERT_TRUE(back);
    const json area = placed.Probes("Composition").at(0)["screenRect"];
    size_t differing = 0;
    for (int y = std::max(0, static_cast<int>(F(area[1]))); y < std::min(shot->Height(), static_cast<int>(F(area[1]) + F(area[3]))); ++y)
        for (int x = std::max(0, static_cast<int>(F(area[0]))); x < std::min(shot->Width(), static_cast<int>(F(area[0]) + F(area[2]))); ++x)
            differing += shot->GetPixel(x, y) != back->GetPixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    fs::remove_all(folder);
}

fs::path Kind(const char* file) { return kinds / file; }

INSTANTIATE_TEST_SUITE_P(Kinds, PhotoRoundTrip,
    ::testing::Values(
        RoundTrip { "TurnedJpegWithAnOddName",
            [](const fs::path& folder) {
                const fs::path odd = folder / "my photo \"ünï\" 'cødé' 😀.jpg";
                fs::copy_file(Kind("exif-6.jpg"), odd);
                return odd;
            },
            48, 64, false, true },
        RoundTrip { "Cmyk", [](const fs::path&) { return Kind("cmyk.jpg"); }, 48, 64, false, true },
        RoundTrip { "Transparent", [](const fs::path&) { return Kind("transparent.png"); }, 48, 64, false, true },
        RoundTrip { "Strip20000x50", [](const fs::path&) { return Kind("strip-20000x50.png"); }, 20000, 50, false, false },
        RoundTrip { "Jpeg48Megapixels", [](const fs::path& folder) { return WriteLargeJpeg(folder, 6000, 8000); }, 6000,
            8000, true, true },
        RoundTrip { "Jpeg10000x10000", [](const fs::path& folder) { return WriteLargeJpeg(folder, 10000, 10000); },
            10000, 10000, true, true }),
    [](const ::testing::TestParamInfo<RoundTrip>& param) { return std::string(param.param.name); });

} // namespace
} // namespace studio
