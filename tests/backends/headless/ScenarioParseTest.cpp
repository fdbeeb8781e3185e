/*
 * Hands JSON texts to ParseScenario and inspects the variant it returns, which holds either a
 * filled Scenario or a ScenarioError with a message. One test walks through an accepted scenario,
 * two feed broken or oversized ones and look for a fragment of the expected message, and the last
 * checks how gallery paths are resolved. Failures are read through one helper that turns success
 * into an empty text, so a scenario accepted by mistake fails the search too.
 */
#include "backends/headless/Scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace studio {
namespace {

// Gives the error message, or an empty string when the parse succeeded. No fragment searched for
// here is empty, so find() on that empty string gives npos and the check fails.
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
    // The streamed std::get runs only when the assertion fails, which is when the variant does
    // hold a ScenarioError; on success it would throw.
    ASSERT_TRUE(std::holds_alternative<Scenario>(result)) << std::get<ScenarioError>(result).message;
    const Scenario& s = std::get<Scenario>(result);
    EXPECT_EQ(s.screenWidth, 360);
    EXPECT_EQ(s.screenHeight, 640);
    EXPECT_EQ(s.prefs.at("complete_edits"), 4);
    ASSERT_EQ(s.gallery.size(), 1u);
    // A null in the gallery list stays in the list as an entry without a path, so positions are
    // kept.
    EXPECT_FALSE(s.gallery[0].has_value());
    // Steps keep the order of the JSON list, counted from 0: touches is 3, pinch 5, call 7. The
    // size is asserted first because the lines below index into the list.
    ASSERT_EQ(s.steps.size(), 12u);
    const auto& pinch = std::get<step::Pinch>(s.steps[5]);
    EXPECT_FLOAT_EQ(pinch.toDistance, 300);
    EXPECT_FLOAT_EQ(pinch.turnDegrees, 30);
    const auto& call = std::get<step::Call>(s.steps[7]);
    EXPECT_EQ(call.type, "ToolsPanel");
    EXPECT_EQ(call.method, "OpenEraser");
    // The stage is written as the word "began" and stored as the number 0.
    EXPECT_EQ(std::get<step::Touches>(s.steps[3]).touches[0].stage, 0);
}

TEST(ScenarioParse, BadScenariosNameTheStep)
{
    struct Case {
        const char* json;
        const char* expected;
    };
    // Messages count steps from 1, so the bad second entry is reported as "step 2". 2147483647
    // still fits a 32-bit int and reaches the limit on frames, while 4294967296 is 2 to the 32nd
    // and gets a different message. "/dev/zero" and "." both exist, yet neither is a regular file.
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
        // Wrong types in the service settings are parse errors, not exceptions in the runner.
        {R"({"ads": {"ready": "yes"}, "steps": []})", "'ads.ready' must be true or false"},
        {R"({"ads": {"rewarded": 3}, "steps": []})", "'ads.rewarded'"},
        {R"({"ads": {"readyy": true}, "steps": []})", "unknown ads setting"},
        {R"({"web": {"http://127.0.0.1:1/a": 5}, "steps": []})", "must be a text or an object"},
        {R"({"web": {"http://127.0.0.1:1/a": {"status": "200"}}, "steps": []})", "'status' must be a whole number"},
        {R"({"web": {"http://127.0.0.1:1/a": {"body": ["x"]}}, "steps": []})", "'body' must be a string"},
        {R"({"web": {"http://127.0.0.1:1/a": {"file": "/dev/zero"}}, "steps": []})", "not a regular file"},
        {R"({"web": {"http://127.0.0.1:1/a": {"file": "."}}, "steps": []})", "not a regular file"},
        // Durations and counts are bounded, so every scenario ends.
        {R"({"steps": [{"frames": 2147483647}]})", "step 1 {\"frames\":2147483647}: 'frames' may run at most"},
        {R"({"steps": [{"frames": 4294967296}]})", "too large"},
        {R"({"steps": [{"wait": 1e30}]})", "'wait' may last at most"},
        {R"({"steps": [{"drag": {"from": [0, 0], "to": [1, 1], "frames": 1000000}}]})", "may run at most"},
        {R"({"steps": [{"mouse": {"x": 1e30, "y": 0}}]})", "'x' must be a number from"},
        {R"({"steps": [{"touches": [{"id": 1e3, "x": 0, "y": 0, "stage": 0}]}]})", "'id' must be a whole number"},
    };
    for (const Case& c : cases) {
        // Puts the JSON of the current row into a failure report, since the rows share one check.
        SCOPED_TRACE(c.json);
        EXPECT_NE(Error(c.json).find(c.expected), std::string::npos) << Error(c.json);
    }
}

TEST(ScenarioParse, SizesDepthAndCountsAreBounded)
{
    // The brackets balance, so depth alone is the reason to refuse this text. It is expected to be
    // named even under the unknown key "x".
    const std::string deep = std::string(20000, '[') + std::string(20000, ']');
    EXPECT_NE(Error(R"({"steps": [], "prefs": )" + deep + "}").find("more than 32 deep"), std::string::npos);
    EXPECT_NE(Error(R"({"steps": [], "x": )" + deep + "}").find("deep"), std::string::npos);
    // Nesting within the bound reaches the usual checks.
    EXPECT_NE(Error(R"({"steps": [], "apps": )" + std::string(30, '[') + std::string(30, ']') + "}").find("apps entry"),
        std::string::npos);

    std::string manyWaits = R"({"steps": [)";
    // The waits are refused for their sum, not one by one: the expected message speaks of the
    // frames of the whole scenario. The first item gets no comma, which keeps the list valid JSON.
    for (int i = 0; i < 400; ++i)
        manyWaits += std::string(i ? "," : "") + R"({"wait": 600})";
    EXPECT_NE(Error(manyWaits + "]}").find("more than 432000 frames in all"), std::string::npos);

    std::string touches = R"({"steps": [{"touches": [)";
    // 21 touches in one step, one more than the limit in the message.
    for (int i = 0; i < 21; ++i)
        touches += std::string(i ? "," : "") + R"({"id": 0, "x": 0, "y": 0, "stage": 1})";
    EXPECT_NE(Error(touches + "]}]}").find("at most 20"), std::string::npos);

    std::string apps = R"({"steps": [], "apps": [)";
    // 1001 entries, again one past the limit.
    for (int i = 0; i < 1001; ++i)
        apps += std::string(i ? "," : "") + R"("a")";
    EXPECT_NE(Error(apps + "]}").find("at most 1000"), std::string::npos);

    // One byte over the limit, so an off-by-one in the size check would show.
    const std::string bigBody(kScenarioMaxAnswerBytes + 1, 'x');
    EXPECT_NE(Error(R"({"steps": [], "web": {"http://127.0.0.1:1/a": {"body": ")" + bigBody + R"("}}})")
                  .find("larger than"),
        std::string::npos);
}

TEST(ScenarioParse, GalleryPathsResolveAgainstTheScenarioFolder)
{
    const auto dir = std::filesystem::temp_directory_path() / "scenario-parse-test";
    std::filesystem::create_directories(dir / "photos");
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before ParseScenario looks for it.
    std::ofstream(dir / "photos" / "p.jpg") << "x";
    auto result = ParseScenario(R"({"gallery": ["photos/p.jpg"], "steps": []})", dir.string());
    ASSERT_TRUE(std::holds_alternative<Scenario>(result));
    // The relative entry comes back joined to the folder passed as the second argument, not to the
    // working directory.
    EXPECT_EQ(*std::get<Scenario>(result).gallery[0], (dir / "photos" / "p.jpg").string());
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace studio
