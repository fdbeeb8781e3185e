#include "ScenarioFixture.h"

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
    size_t saves = 0;
    for (const auto& r : edited.OfKind("draft"))
        saves += r.value("op", "") == "save" ? 1 : 0;

    const Played continued = PlayWithDraft("draft-continue.json", draftDir);
    ASSERT_EQ(continued.exitCode, 0);
    EXPECT_TRUE(continued.Probes("ContinueCard").at(0)["activeSelf"]);
    EXPECT_FALSE(continued.Probes("Preview").at(0)["activeSelf"]);
    EXPECT_FALSE(continued.Probes("MainMenuCanvas").at(0)["activeSelf"]);
    EXPECT_EQ(Shape(continued.Probes("UserImageContainer").at(0)), Shape(edited.Probes("UserImageContainer").at(0)));
    const auto before = edited.Capture("edited");
    const auto after = continued.Capture("continued");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(Differences(*before, *after, edited.Probes("Composition").at(0)["screenRect"]), 0u);
    // A restored montage starts a new history: nothing to undo.
    EXPECT_EQ(Shape(continued.Probes("UserImageContainer").at(1)), Shape(continued.Probes("UserImageContainer").at(0)));
    std::filesystem::remove_all(draftDir);
}

} // namespace
} // namespace studio
