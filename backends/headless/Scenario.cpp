#include "backends/headless/Scenario.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

namespace studio {

namespace {

using nlohmann::json;

struct Bad {
    std::string message;
};

float Number(const json& v, const char* what)
{
    if (!v.is_number())
        throw Bad{fmt::format("'{}' must be a number", what)};
    return v.get<float>();
}

int Integer(const json& v, const char* what)
{
    if (!v.is_number_integer())
        throw Bad{fmt::format("'{}' must be a whole number", what)};
    return v.get<int>();
}

std::string Text(const json& v, const char* what)
{
    if (!v.is_string())
        throw Bad{fmt::format("'{}' must be a string", what)};
    return v.get<std::string>();
}

Vector2 Point(const json& v, const char* what)
{
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        throw Bad{fmt::format("'{}' must be [x, y]", what)};
    return {v[0].get<float>(), v[1].get<float>()};
}

const json& Field(const json& o, const char* key)
{
    if (!o.is_object() || !o.contains(key))
        throw Bad{fmt::format("missing '{}'", key)};
    return o.at(key);
}

int Stage(const json& v)
{
    static const std::map<std::string, int> names = {
        {"began", 0}, {"moved", 1}, {"stationary", 2}, {"ended", 3}, {"canceled", 4}, {"cancelled", 4}};
    if (v.is_string()) {
        auto it = names.find(v.get<std::string>());
        if (it != names.end())
            return it->second;
    }
    if (v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() <= 4)
        return v.get<int>();
    throw Bad{"'stage' must be began, moved, stationary, ended or canceled"};
}

int PositiveFrames(const json& o)
{
    const int frames = o.contains("frames") ? Integer(o.at("frames"), "frames") : 10;
    if (frames < 1)
        throw Bad{"'frames' must be at least 1"};
    return frames;
}

ScenarioStep ParseStep(const json& s)
{
    if (!s.is_object() || s.size() != 1)
        throw Bad{"a step is an object with exactly one key"};
    const std::string key = s.begin().key();
    const json& v = s.begin().value();
    if (key == "frames") {
        const int n = Integer(v, "frames");
        if (n < 0)
            throw Bad{"'frames' must not be negative"};
        return step::Frames{n};
    }
    if (key == "wait") {
        const float t = Number(v, "wait");
        if (t < 0)
            throw Bad{"'wait' must not be negative"};
        return step::Wait{t};
    }
    if (key == "tap")
        return step::Tap{Text(v, "tap")};
    if (key == "touches") {
        if (!v.is_array())
            throw Bad{"'touches' must be a list"};
        step::Touches t;
        for (const json& touch : v)
            t.touches.push_back({Integer(Field(touch, "id"), "id"),
                {Number(Field(touch, "x"), "x"), Number(Field(touch, "y"), "y")}, Stage(Field(touch, "stage"))});
        return t;
    }
    if (key == "drag")
        return step::Drag{Point(Field(v, "from"), "from"), Point(Field(v, "to"), "to"), PositiveFrames(v)};
    if (key == "pinch") {
        step::Pinch p{Point(Field(v, "center"), "center"), Number(Field(v, "from"), "from"), Number(Field(v, "to"), "to"),
            v.contains("turn") ? Number(v.at("turn"), "turn") : 0.0f, PositiveFrames(v)};
        if (p.fromDistance < 0 || p.toDistance < 0)
            throw Bad{"pinch distances must not be negative"};
        return p;
    }
    if (key == "mouse") {
        step::Mouse m{{Number(Field(v, "x"), "x"), Number(Field(v, "y"), "y")},
            v.contains("button") ? Text(v.at("button"), "button") : "move"};
        if (m.button != "down" && m.button != "up" && m.button != "move")
            throw Bad{"'button' must be down, up or move"};
        return m;
    }
    if (key == "call") {
        const std::string target = Text(v, "call");
        const size_t dot = target.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
            throw Bad{"'call' must name Type.Method"};
        std::string method = target.substr(dot + 1), argument;
        // "Type.Method:argument" passes one text argument.
        if (const size_t colon = method.find(':'); colon != std::string::npos) {
            argument = method.substr(colon + 1);
            method = method.substr(0, colon);
        }
        return step::Call{target.substr(0, dot), method, argument};
    }
    if (key == "reply")
        return step::Reply{Text(v, "reply")};
    if (key == "appState") {
        const std::string state = Text(v, "appState");
        if (state != "background" && state != "foreground")
            throw Bad{"'appState' must be background or foreground"};
        return step::AppState{state};
    }
    if (key == "probe")
        return step::Probe{Text(v, "probe")};
    if (key == "capture") {
        const std::string name = Text(v, "capture");
        // A capture name becomes a file name in the output folder, nothing more.
        if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.find("..") != std::string::npos)
            throw Bad{"'capture' must be a plain file name"};
        return step::Capture{name};
    }
    throw Bad{fmt::format("unknown step '{}'", key)};
}

} // namespace

std::variant<Scenario, ScenarioError> ParseScenario(const std::string& jsonText, const std::string& baseDir)
{
    json root = json::parse(jsonText, nullptr, false, true);
    if (root.is_discarded())
        return ScenarioError{"the scenario is not valid JSON"};
    if (!root.is_object())
        return ScenarioError{"the scenario must be a JSON object"};
    Scenario sc;
    sc.settings = root;
    sc.baseDir = baseDir;
    try {
        if (root.contains("screen")) {
            const json& s = root.at("screen");
            sc.screenWidth = Integer(Field(s, "width"), "screen.width");
            sc.screenHeight = Integer(Field(s, "height"), "screen.height");
            if (s.contains("dpi"))
                sc.dpi = Number(s.at("dpi"), "screen.dpi");
            if (sc.screenWidth < 1 || sc.screenHeight < 1 || sc.screenWidth > 8192 || sc.screenHeight > 8192)
                throw Bad{"screen width and height must be 1..8192"};
        }
        if (root.contains("mouseAsFinger")) {
            if (!root.at("mouseAsFinger").is_boolean())
                throw Bad{"'mouseAsFinger' must be true or false"};
            sc.mouseAsFinger = root.at("mouseAsFinger").get<bool>();
        }
        if (root.contains("prefs")) {
            if (!root.at("prefs").is_object())
                throw Bad{"'prefs' must be an object of whole numbers"};
            for (const auto& [k, v] : root.at("prefs").items())
                sc.prefs[k] = Integer(v, "prefs value");
        }
        if (root.contains("gallery")) {
            if (!root.at("gallery").is_array())
                throw Bad{"'gallery' must be a list of paths or nulls"};
            for (const json& g : root.at("gallery")) {
                if (g.is_null()) {
                    sc.gallery.emplace_back(std::nullopt);
                    continue;
                }
                std::filesystem::path p = Text(g, "gallery entry");
                if (p.is_relative())
                    p = std::filesystem::path(baseDir) / p;
                // A missing picture is a scenario error; a broken one is the app's to report.
                if (!std::filesystem::exists(p))
                    throw Bad{fmt::format("gallery file '{}' does not exist", p.string())};
                sc.gallery.emplace_back(p.string());
            }
        }
        if (root.contains("ads")) {
            if (!root.at("ads").is_object())
                throw Bad{"'ads' must be an object"};
            sc.ads = root.at("ads");
        }
        if (root.contains("web")) {
            if (!root.at("web").is_object())
                throw Bad{"'web' must be an object of URL to response"};
            sc.web = root.at("web");
        }
        if (root.contains("apps")) {
            if (!root.at("apps").is_array())
                throw Bad{"'apps' must be a list of package names"};
            for (const json& a : root.at("apps"))
                sc.apps.push_back(Text(a, "apps entry"));
        }
        for (const auto& [k, v] : root.items()) {
            static const char* known[] = {"screen", "prefs", "gallery", "ads", "web", "apps", "steps", "mouseAsFinger"};
            if (std::find(std::begin(known), std::end(known), k) == std::end(known))
                throw Bad{fmt::format("unknown setting '{}'", k)};
        }
    } catch (const Bad& bad) {
        return ScenarioError{bad.message};
    }
    if (!root.contains("steps") || !root.at("steps").is_array())
        return ScenarioError{"the scenario needs a 'steps' list"};
    const json& steps = root.at("steps");
    for (size_t i = 0; i < steps.size(); ++i) {
        try {
            sc.steps.push_back(ParseStep(steps[i]));
            sc.stepTexts.push_back(steps[i].dump());
        } catch (const Bad& bad) {
            return ScenarioError{fmt::format("step {} {}: {}", i + 1, steps[i].dump(), bad.message)};
        }
    }
    return sc;
}

} // namespace studio
