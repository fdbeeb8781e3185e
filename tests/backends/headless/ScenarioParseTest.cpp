#include "backends/headless/Scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace studio {
namespace {

std::string Error(const std::string& json)
{
    auto result = ParseScenario(json, ".");
    auto* e = std::get_if<ScenarioError>(&result);
    return e ? e->message : "";
}

TEST(ScenarioParse, ReadsEveryStepKind)
{
    auto result = ParseScenario(R"({
      "screen": {"width": 360, "height": 640, "dpi": 160},
      "prefs": {"complete_edits": 4},
      "gallery": [null],
      "apps": ["com.whatsapp"],
      "steps": [
        {"frames": 2}, {"wait": 1.5}, {"tap": "GalleryButton"},
        {"touches": [{"id": 0, "x": 5, "y": 6, "stage": "began"}]},
        {"drag": {"from": [1, 2], "to": [3, 4], "frames": 5}},
        {"pinch": {"center": [10, 10], "from": 200, "to": 300, "turn": 30, "frames": 4}},
        {"mouse": {"x": 1, "y": 2, "button": "down"}},
        {"call": "ToolsPanel.OpenEraser"}, {"reply": "yes"}, {"appState": "background"},
        {"probe": "UserImageContainer"}, {"capture": "after-drag"}
      ]})",
        ".");
    ASSERT_TRUE(std::holds_alternative<Scenario>(result)) << std::get<ScenarioError>(result).message;
    const Scenario& s = std::get<Scenario>(result);
    EXPECT_EQ(s.screenWidth, 360);
    EXPECT_EQ(s.screenHeight, 640);
    EXPECT_EQ(s.prefs.at("complete_edits"), 4);
    ASSERT_EQ(s.gallery.size(), 1u);
    EXPECT_FALSE(s.gallery[0].has_value());
    ASSERT_EQ(s.steps.size(), 12u);
    const auto& pinch = std::get<step::Pinch>(s.steps[5]);
    EXPECT_FLOAT_EQ(pinch.toDistance, 300);
    EXPECT_FLOAT_EQ(pinch.turnDegrees, 30);
    const auto& call = std::get<step::Call>(s.steps[7]);
    EXPECT_EQ(call.type, "ToolsPanel");
    EXPECT_EQ(call.method, "OpenEraser");
    EXPECT_EQ(std::get<step::Touches>(s.steps[3]).touches[0].stage, 0);
}

TEST(ScenarioParse, BadScenariosNameTheStep)
{
    struct Case {
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"steps": [{"frames": 1}, {"jump": 3}]})", "step 2 {\"jump\":3}: unknown step 'jump'"},
        {R"({"steps": [{"drag": {"from": [1], "to": [2, 3]}}]})", "step 1"},
        {R"({"steps": [{"touches": [{"id": 0, "x": 1, "y": 1, "stage": "flying"}]}]})", "'stage'"},
        {R"({"steps": [{"capture": "../escape"}]})", "plain file name"},
        {R"({"steps": [{"call": "NoDot"}]})", "Type.Method"},
        {R"({"gallery": ["no/such/photo.jpg"], "steps": []})", "does not exist"},
        {R"({"screen": {"width": 0, "height": 10}, "steps": []})", "screen"},
        {R"({"steps": [{"frames": -1}]})", "negative"},
        {R"({"stepz": []})", "unknown setting"},
        {R"([1, 2])", "JSON object"},
        {R"({"steps": [)", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_NE(Error(c.json).find(c.expected), std::string::npos) << Error(c.json);
    }
}

TEST(ScenarioParse, GalleryPathsResolveAgainstTheScenarioFolder)
{
    const auto dir = std::filesystem::temp_directory_path() / "scenario-parse-test";
    std::filesystem::create_directories(dir / "photos");
    std::ofstream(dir / "photos" / "p.jpg") << "x";
    auto result = ParseScenario(R"({"gallery": ["photos/p.jpg"], "steps": []})", dir.string());
    ASSERT_TRUE(std::holds_alternative<Scenario>(result));
    EXPECT_EQ(*std::get<Scenario>(result).gallery[0], (dir / "photos" / "p.jpg").string());
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace studio
