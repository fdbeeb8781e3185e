#include "ScenarioFixture.h"
#include "Scripts/Draft/ZipArchive.h"

#include <algorithm>

namespace studio {
namespace {

using testing::Played;

// Plays a scenario with the draft kept in `draftDir`, so a later run finds it.
Played PlayWithDraft(const std::string& scenarioFile, const std::filesystem::path& draftDir)
{
    Played played;
    played.outDir = std::filesystem::temp_directory_path() /
                    ("scenario-" + std::filesystem::path(scenarioFile).stem().string() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(played.outDir);
    PlayOptions options;
    options.scenarioPath = std::string(STUDIO_SCENARIOS) + "/" + scenarioFile;
    options.outDir = played.outDir.string();
    options.draftDir = draftDir.string();
    played.exitCode = PlayScenario(options, [](Engine& engine) { RegisterScenes(engine); });
    std::ifstream log(played.outDir / "log.jsonl");
    for (std::string line; std::getline(log, line);)
        played.records.push_back(nlohmann::json::parse(line));
    return played;
}

// Pixels inside a screen rectangle (x, y, width, height) that differ.
size_t Differences(const PixelImage& a, const PixelImage& b, const nlohmann::json& rect)
{
    const int x0 = static_cast<int>(rect[0].get<float>()), y0 = static_cast<int>(rect[1].get<float>());
    const int x1 = x0 + static_cast<int>(rect[2].get<float>()), y1 = y0 + static_cast<int>(rect[3].get<float>());
    size_t n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, a.Height()); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, a.Width()); ++x)
            n += a.GetPixel(x, y) != b.GetPixel(x, y) ? 1 : 0;
    return n;
}

nlohmann::json Shape(nlohmann::json probe)
{
    probe.erase("frame");
    return probe;
}

// An edited montage is saved while the app runs; the next start offers Continue with its
// thumbnail, and Continue brings back the same composition, pixel for pixel, with a fresh history.
TEST(DraftScenario, TheNextStartContinuesTheMontagePixelForPixel)
{
    const auto draftDir = std::filesystem::temp_directory_path() / ("draft-" + std::to_string(::getpid()));
    std::filesystem::remove_all(draftDir);
    const Played edited = PlayWithDraft("draft-edit.json", draftDir);
    ASSERT_EQ(edited.exitCode, 0);
    ASSERT_TRUE(std::filesystem::exists(draftDir / "draft.montage"));
    {
        // The backdrop, the outfit and the sticker come from the catalogue: kept by item, no pixels.
        std::ifstream in(draftDir / "draft.montage", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const ZipReadResult zip = ReadZip(bytes);
        ASSERT_TRUE(zip.ok()) << zip.error;
        for (const auto& [name, entry] : zip.entries)
            EXPECT_NE(name.rfind("pictures/", 0), 0u) << name << " holds a catalogue picture's pixels";
        const auto& text = zip.entries.at("montage.json");
        const auto manifest = nlohmann::json::parse(text.begin(), text.end());
        EXPECT_EQ(manifest["background"].value("kind", ""), "backdrop");
        EXPECT_EQ(manifest["foreground"].value("kind", ""), "outfit");
        ASSERT_FALSE(manifest["layers"].empty());
        EXPECT_EQ(manifest["layers"][0]["picture"].value("kind", ""), "sticker");
    }
    size_t saves = 0;
    for (const auto& r : edited.OfKind("draft"))
        saves += r.value("op", "") == "save" ? 1 : 0;

    const Played continued = PlayWithDraft("draft-continue.json", draftDir);
    ASSERT_EQ(continued.exitCode, 0);
    EXPECT_TRUE(continued.Probes("ContinueCard").at(0)["activeSelf"]);
    EXPECT_FALSE(continued.Probes("Preview").at(0)["activeSelf"]);
    EXPECT_FALSE(continued.Probes("MainMenuCanvas").at(0)["activeSelf"]);
    EXPECT_EQ(Shape(continued.Probes("UserImageContainer").at(0)), Shape(edited.Probes("UserImageContainer").at(0)));
    // Taken once the start screen's toast has gone, which may lie over the composition.
    const auto before = edited.Capture("edited");
    const auto after = continued.Capture("continued");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(Differences(*before, *after, edited.Probes("Composition").at(0)["screenRect"]), 0u);
    // A restored montage starts a new history: nothing to undo.
    EXPECT_EQ(Shape(continued.Probes("UserImageContainer").at(1)), Shape(continued.Probes("UserImageContainer").at(0)));
    std::filesystem::remove_all(draftDir);
}

// Leaving through back right after an edit, long before the autosave's quiet time: the draft is
// made while the editor is still whole, so the next start continues the montage with that edit.
TEST(DraftScenario, AnEditJustBeforeBackIsInTheDraft)
{
    const auto dir = std::filesystem::temp_directory_path() / ("draft-leave-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::string(STUDIO_SCENARIOS) + "/photos/portrait.png", dir / "portrait.png");
    // "continued" waits for the start screen's toast to go, which may lie over the composition.
    const nlohmann::json scenario = {
        {"screen", {{"width", 540}, {"height", 960}, {"dpi", 160}}},
        {"gallery", {"portrait.png"}},
        {"steps", {{{"frames", 2}}, {{"tap", "GalleryButton"}}, {{"frames", 3}}, {{"tap", "FaceFitHintDismissButton"}},
                      {{"frames", 1}}, {{"call", "ImageFlip.FlipHorizontal"}},
                      {{"frames", 1}}, {{"probe", "Composition"}}, {{"capture", "edited"}}, {{"tap", "BackButton"}},
                      {{"frames", 1}}, {{"tap", "PositiveButton"}}, {{"frames", 3}}, {{"probe", "ContinueCard"}},
                      {{"tap", "ContinueButton"}}, {{"wait", 2.5}}, {{"capture", "continued"}}}}};
    std::ofstream(dir / "leave.json") << scenario.dump();
    Played played;
    played.outDir = dir / "out";
    PlayOptions options;
    options.scenarioPath = (dir / "leave.json").string();
    options.outDir = played.outDir.string();
    options.draftDir = (dir / "draft").string();
    played.exitCode = PlayScenario(options, [](Engine& engine) { RegisterScenes(engine); });
    std::ifstream log(played.outDir / "log.jsonl");
    for (std::string line; std::getline(log, line);)
        played.records.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(played.exitCode, 0);
    ASSERT_TRUE(played.Probes("ContinueCard").at(0)["activeSelf"]) << "the montage just left is offered";
    {
        // The photo was never erased: the draft holds it once, as placed photo and working copy.
        std::ifstream in(dir / "draft" / "draft.montage", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const ZipReadResult zip = ReadZip(bytes);
        ASSERT_TRUE(zip.ok()) << zip.error;
        const auto& text = zip.entries.at("montage.json");
        const auto manifest = nlohmann::json::parse(text.begin(), text.end());
        EXPECT_EQ(manifest["photo"].value("working", ""), "photo/placed.png");
        EXPECT_EQ(zip.entries.count("photo/working.png"), 0u);
    }
    const auto edited = played.Capture("edited");
    const auto continued = played.Capture("continued");
    ASSERT_TRUE(edited && continued);
    EXPECT_EQ(Differences(*edited, *continued, played.Probes("Composition").at(0)["screenRect"]), 0u)
        << "the flip made just before leaving is kept";
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace studio

namespace studio {
namespace {

// A project saved from the editor opens through the file chooser into a fresh start and shows
// the same composition; a damaged project before it is refused with its reason and changes
// nothing.
TEST(ProjectScenario, ASavedProjectOpensThroughTheChooserAndADamagedOneChangesNothing)
{
    const auto dir = std::filesystem::temp_directory_path() / ("project-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const Played saved = PlayWithDraft("project-save.json", dir / "draft-a");
    ASSERT_EQ(saved.exitCode, 0);
    std::filesystem::path project;
    for (const auto& e : std::filesystem::directory_iterator(saved.outDir / "projects"))
        if (e.path().extension() == ".montage")
            project = e.path();
    ASSERT_FALSE(project.empty()) << "no project file written";
    std::filesystem::copy_file(project, dir / "good.montage");
    {
        std::ifstream in(project, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(dir / "bad.montage", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    }
    // "opened" waits for the refusal's toast to go, which may lie over the composition.
    const nlohmann::json scenario = {
        {"screen", {{"width", 540}, {"height", 960}, {"dpi", 160}}},
        {"gallery", {"bad.montage", "good.montage"}},
        {"steps", {{{"frames", 2}}, {{"tap", "OpenProjectButton"}}, {{"frames", 3}}, {{"probe", "MainMenuCanvas"}},
                      {{"tap", "OpenProjectButton"}}, {{"frames", 3}}, {{"probe", "MainMenuCanvas"}},
                      {{"probe", "UserImageContainer"}}, {{"wait", 2.5}}, {{"capture", "opened"}}}}};
    std::ofstream(dir / "open.json") << scenario.dump();

    Played opened;
    opened.outDir = dir / "out";
    PlayOptions options;
    options.scenarioPath = (dir / "open.json").string();
    options.outDir = opened.outDir.string();
    options.draftDir = (dir / "draft-b").string();
    opened.exitCode = PlayScenario(options, [](Engine& engine) { RegisterScenes(engine); });
    std::ifstream log(opened.outDir / "log.jsonl");
    for (std::string line; std::getline(log, line);)
        opened.records.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(opened.exitCode, 0);

    bool refused = false;
    for (const auto& t : opened.OfKind("toast"))
        refused = refused || t.value("text", "").rfind("This project cannot be opened: ", 0) == 0;
    EXPECT_TRUE(refused);
    const auto menus = opened.Probes("MainMenuCanvas");
    EXPECT_TRUE(menus.at(0)["activeSelf"]) << "the damaged project changed nothing";
    EXPECT_FALSE(menus.at(1)["activeSelf"]) << "the good one is in the editor";
    EXPECT_EQ(Shape(opened.Probes("UserImageContainer").at(0)), Shape(saved.Probes("UserImageContainer").at(0)));
    const auto before = saved.Capture("edited");
    const auto after = opened.Capture("opened");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(Differences(*before, *after, saved.Probes("Composition").at(0)["screenRect"]), 0u);
    // The opened project is the montage now: it became the draft.
    EXPECT_TRUE(std::filesystem::exists(dir / "draft-b" / "draft.montage"));
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace studio
