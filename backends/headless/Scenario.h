// A scenario: one JSON object that sets up the app's world (screen, settings store, gallery
// answers, adverts, web responses, installed apps) and lists the steps to play on it.
// Parsing checks every step up front, so a bad scenario stops before the app runs, with a
// message that names the step. A step {"repeat": {"times": N, "steps": [...]}} plays its steps N
// times over (a key pressed until a control has the focus, each time probed). Everything a scenario asks for is bounded (the limits below), so
// a scenario always ends, in bounded memory.
#pragma once

#include "engine/math/Math.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace studio {

inline constexpr size_t kScenarioMaxBytes = 16u << 20;       // the scenario's JSON text
inline constexpr int kScenarioMaxDepth = 32;                   // nesting of objects and lists
inline constexpr size_t kScenarioMaxSteps = 100000;
inline constexpr size_t kScenarioMaxEntries = 1000;            // prefs, gallery answers, web answers, apps
inline constexpr size_t kScenarioMaxTouches = 20;              // in one touches step
inline constexpr int kScenarioMaxStepFrames = 36000;           // one step: ten minutes at 60 frames a second
inline constexpr int64_t kScenarioMaxTotalFrames = 432000;     // the whole scenario: two hours
inline constexpr size_t kScenarioMaxAnswerBytes = 16u << 20;   // one web answer's body or file
inline constexpr double kScenarioMaxNumber = 1e6;              // coordinates, distances, angles

struct ScenarioTouch {
    int id = 0;
    Vector2 position{0, 0};
    int stage = 0; // TouchStage value
};

namespace step {
struct Frames { int count; };
struct Wait { float seconds; };
struct Tap { std::string object; };
struct Touches { std::vector<ScenarioTouch> touches; };
struct Drag { Vector2 from, to; int frames; };
struct Pinch { Vector2 center; float fromDistance, toDistance, turnDegrees; int frames; };
struct Mouse { Vector2 position; std::string button; }; // "down", "up", "move"
struct Call { std::string type, method, argument; };
struct Reply { std::string text; };
struct AppState { std::string state; }; // "background" or "foreground"
struct Probe { std::string object; };
struct Capture { std::string name; };
// "Ctrl+Shift+Z", "Escape": modifiers (Ctrl, Shift, Alt) and one key, pressed and let go.
struct Key { int key; bool control, shift, alt; }; // key: a studio::Key value
// A picture file arriving from outside (dropped or pasted), its path resolved.
struct Drop { std::string path; };
struct Type { std::string text; }; // typed on the keyboard in one frame
} // namespace step

using ScenarioStep = std::variant<step::Frames, step::Wait, step::Tap, step::Touches, step::Drag, step::Pinch,
    step::Mouse, step::Call, step::Reply, step::AppState, step::Probe, step::Capture, step::Key, step::Drop, step::Type>;

struct Scenario {
    int screenWidth = 1080;
    int screenHeight = 1920;
    float dpi = 420;
    bool mouseAsFinger = false;
    std::map<std::string, int> prefs;
    std::map<std::string, std::string> textPrefs;
    std::vector<std::optional<std::string>> gallery; // null = the pick is cancelled
    nlohmann::json ads = nlohmann::json::object();
    nlohmann::json web = nlohmann::json::object();
    std::vector<std::string> apps;
    std::vector<ScenarioStep> steps;
    std::vector<std::string> stepTexts; // each step's JSON, for messages
    nlohmann::json settings;            // the whole scenario, for the service doubles
    std::string baseDir;                // relative paths in it start here
};

struct ScenarioError {
    std::string message;
};

// Parses a scenario; relative gallery paths are resolved against baseDir.
std::variant<Scenario, ScenarioError> ParseScenario(const std::string& jsonText, const std::string& baseDir);

} // namespace studio
