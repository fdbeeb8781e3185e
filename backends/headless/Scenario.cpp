/*
 * Turns scenario JSON into a checked Scenario, or an error that says what is wrong. ParseScenario
 * bounds the text and its nesting, reads the settings, then expands and parses the steps, using
 * small typed readers that throw Bad on wrong input. Bad is caught inside ParseScenario and
 * becomes a ScenarioError. Limits on entries, steps and frames are applied while reading, so an
 * oversized scenario is refused before it is played.
 */
#include "backends/headless/Scenario.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace studio {

namespace {

using nlohmann::json;

// Carries an error message from a helper up to ParseScenario. Bad is the only type caught there,
// so helpers check a value's JSON type before converting it; the library's own type errors would
// pass through.
struct Bad {
    std::string message;
};

// Reads a number within the allowed range. The range is checked as a double, before the narrowing
// to float could round or overflow it.
float Number(const json& v, const char* what)
{
    if (!v.is_number())
        throw Bad{fmt::format("'{}' must be a number", what)};
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > kScenarioMaxNumber)
        throw Bad{fmt::format("'{}' must be a number from -{} to {}", what, kScenarioMaxNumber, kScenarioMaxNumber)};
    return static_cast<float>(d);
}

// Reads an int and refuses fractions, including 10.0, which JSON parsing stores as a floating
// value.
int Integer(const json& v, const char* what)
{
    if (!v.is_number_integer())
        throw Bad{fmt::format("'{}' must be a whole number", what)};
    // The library stores large positive numbers as unsigned, and each kind is compared in its own
    // type. Read as signed, 18446744073709551615 would turn into -1 and pass; 3000000000 is
    // refused because the largest int is 2147483647.
    if (v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())
                               : (v.get<int64_t>() > std::numeric_limits<int>::max() ||
                                     v.get<int64_t>() < std::numeric_limits<int>::min()))
        throw Bad{fmt::format("'{}' is too large", what)};
    return v.get<int>();
}

std::string Text(const json& v, const char* what)
{
    if (!v.is_string())
        throw Bad{fmt::format("'{}' must be a string", what)};
    return v.get<std::string>();
}

bool Boolean(const json& v, const char* what)
{
    if (!v.is_boolean())
        throw Bad{fmt::format("'{}' must be true or false", what)};
    return v.get<bool>();
}

// Throws when a list or object has more entries than allowed; a count equal to the limit passes.
void AtMost(size_t count, size_t limit, const char* what)
{
    if (count > limit)
        throw Bad{fmt::format("{} has {} entries; at most {} are allowed", what, count, limit)};
}

// Frames a step runs, bounded so that no scenario runs for ever.
int FrameCount(int frames, const char* what)
{
    if (frames > kScenarioMaxStepFrames)
        throw Bad{fmt::format("'{}' may run at most {} frames ({} s)", what, kScenarioMaxStepFrames,
            kScenarioMaxStepFrames / 60)};
    return frames;
}

// The "ads" setting: which adverts the scripted network has.
void CheckAds(const json& ads)
{
    if (!ads.is_object())
        throw Bad{"'ads' must be an object"};
    for (const auto& [k, v] : ads.items()) {
        if (k == "ready" || k == "appOpen" || k == "interstitial" || k == "banner" || k == "canShowAds") {
            Boolean(v, ("ads." + k).c_str());
        } else if (k == "rewarded") {
            // Here true and false are accepted beside the three words, while the settings above
            // take only a boolean.
            if (!v.is_boolean() && !(v.is_string() && (v == "complete" || v == "closed" || v == "none")))
                throw Bad{"'ads.rewarded' must be complete, closed, none, true or false"};
        } else {
            throw Bad{fmt::format("unknown ads setting '{}'", k)};
        }
    }
}

// The "web" setting: URL to answer, a text or {status, body, error, file}.
void CheckWeb(const json& web, const std::string& baseDir)
{
    // Only checks: the caller stores the answers as they were written, so a relative file path
    // stays relative in the result.
    if (!web.is_object())
        throw Bad{"'web' must be an object of URL to response"};
    AtMost(web.size(), kScenarioMaxEntries, "'web'");
    for (const auto& item : web.items()) {
        const std::string& url = item.key();
        const json& answer = item.value();
        const auto where = [&](const std::string& what) { return fmt::format("web answer for {}: {}", url, what); };
        if (answer.is_string()) {
            // The size is read through a reference, which avoids copying a body that may be large.
            if (answer.get_ref<const std::string&>().size() > kScenarioMaxAnswerBytes)
                throw Bad{where(fmt::format("the body is larger than {} bytes", kScenarioMaxAnswerBytes))};
            continue;
        }
        if (!answer.is_object())
            throw Bad{where("must be a text or an object")};
        for (const auto& [k, v] : answer.items()) {
            if (k == "status") {
                const int status = Integer(v, "status");
                if (status < 0 || status > 999)
                    throw Bad{where("'status' must be 0..999")};
            } else if (k == "body" || k == "error") {
                if (!v.is_string())
                    throw Bad{where(fmt::format("'{}' must be a string", k))};
                if (v.get_ref<const std::string&>().size() > kScenarioMaxAnswerBytes)
                    throw Bad{where(fmt::format("the {} is larger than {} bytes", k, kScenarioMaxAnswerBytes))};
            } else if (k == "file") {
                std::filesystem::path p = Text(v, "file");
                // Relative paths are taken from the scenario's folder, not from the directory the
                // program runs in.
                if (p.is_relative())
                    p = std::filesystem::path(baseDir) / p;
                std::error_code ec;
                // A device or a pipe has no end to read to: only regular files of a bounded size answer.
                if (!std::filesystem::is_regular_file(p, ec))
                    throw Bad{where(fmt::format("'{}' is not a regular file", p.string()))};
                // A size that cannot be read is refused as well: the error code is checked after
                // the call has filled it.
                if (std::filesystem::file_size(p, ec) > kScenarioMaxAnswerBytes || ec)
                    throw Bad{where(fmt::format("'{}' is larger than {} bytes", p.string(), kScenarioMaxAnswerBytes))};
            } else {
                throw Bad{where(fmt::format("unknown key '{}'", k))};
            }
        }
    }
}

// Takes a list of exactly two numbers, so a missing or third coordinate is an error.
Vector2 Point(const json& v, const char* what)
{
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        throw Bad{fmt::format("'{}' must be [x, y]", what)};
    return {v[0].get<float>(), v[1].get<float>()};
}

// Gives a reference into the parsed document, valid while that document lives. The presence check
// turns a missing field into a Bad with its name, where the library would throw its own exception.
const json& Field(const json& o, const char* key)
{
    if (!o.is_object() || !o.contains(key))
        throw Bad{fmt::format("missing '{}'", key)};
    return o.at(key);
}

// Accepts a name or its number, 0 to 4. Both spellings of "canceled" give 4, and an unknown name
// falls through to the error at the end.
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

// Reads the optional "frames" of a drag or pinch. It is 10 when absent, and 0 is refused although
// a plain "frames" step allows it.
int PositiveFrames(const json& o)
{
    const int frames = o.contains("frames") ? Integer(o.at("frames"), "frames") : 10;
    if (frames < 1)
        throw Bad{"'frames' must be at least 1"};
    return FrameCount(frames, "frames");
}

// Splits text such as "Ctrl+Shift+Z" at the plus signs. Parts before a plus must be modifiers, in
// whatever order, and the last part must be a key name with matching case.
step::Key ParseKey(const std::string& text)
{
    // A name's position becomes the key number, so Backspace is 0 and Z is 9. Inserting or moving
    // a name changes the numbers of those after it.
    static const char* const names[] = {"Backspace", "Delete", "Left", "Right", "Home", "End", "Enter", "Escape",
        "Tab", "Z", "Y", "V", "Up", "Down", "Space"};
    step::Key k{-1, false, false, false};
    size_t start = 0;
    for (;;) {
        const size_t plus = text.find('+', start);
        const std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (plus == std::string::npos) {
            for (int i = 0; i < int(std::size(names)); ++i)
                if (part == names[i])
                    k.key = i;
            // The number is still -1 when no name matched. That covers "Ctrl+", whose last part is
            // empty.
            if (k.key < 0)
                throw Bad{fmt::format("unknown key '{}'", part)};
            return k;
        }
        if (part == "Ctrl")
            k.control = true;
        else if (part == "Shift")
            k.shift = true;
        else if (part == "Alt")
            k.alt = true;
        else
            throw Bad{fmt::format("'{}' is not Ctrl, Shift or Alt", part)};
        // Continue after the plus. For "Ctrl+Z" the next part starts at 5 and is the last.
        start = plus + 1;
    }
}

// Turns one step object into its typed form. The single key names the kind of step and its value
// holds the arguments, so an object with two keys is refused instead of one being ignored.
ScenarioStep ParseStep(const json& s, const std::string& baseDir)
{
    if (!s.is_object() || s.size() != 1)
        throw Bad{"a step is an object with exactly one key"};
    const std::string key = s.begin().key();
    const json& v = s.begin().value();
    if (key == "frames") {
        const int n = Integer(v, "frames");
        if (n < 0)
            throw Bad{"'frames' must not be negative"};
        return step::Frames{FrameCount(n, "frames")};
    }
    if (key == "wait") {
        if (!v.is_number())
            throw Bad{"'wait' must be a number"};
        const double t = v.get<double>();
        // Written as a negation so that a value that is not a number would fail too.
        if (!(t >= 0))
            throw Bad{"'wait' must not be negative"};
        // Dividing by 60.0 compares exact seconds, while the message shows whole seconds.
        if (t > kScenarioMaxStepFrames / 60.0)
            throw Bad{fmt::format("'wait' may last at most {} s", kScenarioMaxStepFrames / 60)};
        return step::Wait{static_cast<float>(t)};
    }
    if (key == "tap")
        return step::Tap{Text(v, "tap")};
    if (key == "touches") {
        if (!v.is_array())
            throw Bad{"'touches' must be a list"};
        AtMost(v.size(), kScenarioMaxTouches, "'touches'");
        step::Touches t;
        // Each touch needs all four fields; a missing one is reported by name.
        for (const json& touch : v)
            t.touches.push_back({Integer(Field(touch, "id"), "id"),
                {Number(Field(touch, "x"), "x"), Number(Field(touch, "y"), "y")}, Stage(Field(touch, "stage"))});
        return t;
    }
    // The fields are read from left to right, so a value that is not an object fails at "from",
    // before the optional frame count is looked up.
    if (key == "drag")
        return step::Drag{Point(Field(v, "from"), "from"), Point(Field(v, "to"), "to"), PositiveFrames(v)};
    if (key == "pinch") {
        // "turn" is optional and 0 without it. The two distances are checked after reading, and 0
        // is allowed.
        step::Pinch p{Point(Field(v, "center"), "center"), Number(Field(v, "from"), "from"), Number(Field(v, "to"), "to"),
            v.contains("turn") ? Number(v.at("turn"), "turn") : 0.0f, PositiveFrames(v)};
        if (p.fromDistance < 0 || p.toDistance < 0)
            throw Bad{"pinch distances must not be negative"};
        return p;
    }
    if (key == "mouse") {
        // Without a "button" the step only moves the mouse.
        step::Mouse m{{Number(Field(v, "x"), "x"), Number(Field(v, "y"), "y")},
            v.contains("button") ? Text(v.at("button"), "button") : "move"};
        if (m.button != "down" && m.button != "up" && m.button != "move")
            throw Bad{"'button' must be down, up or move"};
        return m;
    }
    if (key == "call") {
        const std::string target = Text(v, "call");
        // The first dot separates type and method, and neither side may be empty: ".Save" and
        // "Menu." are both refused.
        const size_t dot = target.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
            throw Bad{"'call' must name Type.Method"};
        std::string method = target.substr(dot + 1), argument;
        // "Type.Method:argument" passes one text argument.
        if (const size_t colon = method.find(':'); colon != std::string::npos) {
            // Only the part after the first dot is searched and the first colon splits it, so
            // "Menu.Open:a.b:c" gives the type "Menu", the method "Open" and the argument "a.b:c".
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
    if (key == "type")
        return step::Type{Text(v, "type")};
    if (key == "capture") {
        const std::string name = Text(v, "capture");
        // A capture name becomes a file name in the output folder, nothing more.
        if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.find("..") != std::string::npos)
            throw Bad{"'capture' must be a plain file name"};
        return step::Capture{name};
    }
    if (key == "key")
        return ParseKey(Text(v, "key"));
    if (key == "drop") {
        const std::filesystem::path path = Text(v, "drop");
        // Absolute paths stay as they are, and so do relative ones when there is no base folder.
        // Whether the file exists is not checked here, unlike for the gallery.
        return step::Drop{(path.is_absolute() || baseDir.empty() ? path : std::filesystem::path(baseDir) / path).string()};
    }
    throw Bad{fmt::format("unknown step '{}'", key)};
}

// About how many frames a step runs, for the whole scenario's bound.
int64_t FramesOf(const ScenarioStep& s)
{
    if (const auto* f = std::get_if<step::Frames>(&s))
        return f->count;
    // One frame is added as a margin: 0.5 s counts as 30 + 1 = 31.
    if (const auto* w = std::get_if<step::Wait>(&s))
        return static_cast<int64_t>(std::ceil(w->seconds * 60.0)) + 1;
    // Drags and pinches count two frames more than they ask for, so the default of 10 counts as
    // 12. Steps without a length of their own count as 2.
    if (const auto* d = std::get_if<step::Drag>(&s))
        return d->frames + 2;
    if (const auto* p = std::get_if<step::Pinch>(&s))
        return p->frames + 2;
    return 2;
}

} // namespace

// Returns either the finished scenario or the first error found. Settings are read before steps,
// so a bad setting is reported even when a step is wrong too.
std::variant<Scenario, ScenarioError> ParseScenario(const std::string& jsonText, const std::string& baseDir)
{
    // Checked before parsing, so an oversized text costs no parsing time or memory.
    if (jsonText.size() > kScenarioMaxBytes)
        return ScenarioError{fmt::format("the scenario is larger than {} bytes", kScenarioMaxBytes)};
    // Values nested deeper than any scenario needs are dropped while parsing (so nothing recursive
    // ever walks them) and reported.
    bool tooDeep = false;
    const json::parser_callback_t depthLimit = [&tooDeep](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth > kScenarioMaxDepth) {
            // Returning false makes the parser drop the value, and the flag remembers that
            // something was lost, since the rest may still look valid.
            tooDeep = true;
            return false;
        }
        return true;
    };
    // The last two arguments turn exceptions off and allow comments in the JSON. A syntax error
    // therefore comes back as a discarded value, which is tested next.
    json root = json::parse(jsonText, depthLimit, false, true);
    if (root.is_discarded())
        return ScenarioError{"the scenario is not valid JSON"};
    if (tooDeep)
        return ScenarioError{fmt::format("the scenario nests values more than {} deep", kScenarioMaxDepth)};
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
            // Both sizes are checked after reading, whatever value they were given; 8192 itself is
            // allowed.
            if (sc.screenWidth < 1 || sc.screenHeight < 1 || sc.screenWidth > 8192 || sc.screenHeight > 8192)
                throw Bad{"screen width and height must be 1..8192"};
        }
        if (root.contains("mouseAsFinger")) {
            sc.mouseAsFinger = Boolean(root.at("mouseAsFinger"), "mouseAsFinger");
        }
        if (root.contains("prefs")) {
            if (!root.at("prefs").is_object())
                throw Bad{"'prefs' must be an object of whole numbers and texts"};
            AtMost(root.at("prefs").size(), kScenarioMaxEntries, "'prefs'");
            for (const auto& [k, v] : root.at("prefs").items()) {
                // A text goes to the text preferences, and anything else must be a whole number,
                // so a boolean or a fraction is an error.
                if (v.is_string())
                    sc.textPrefs[k] = v.get<std::string>();
                else
                    sc.prefs[k] = Integer(v, "prefs value");
            }
        }
        if (root.contains("gallery")) {
            if (!root.at("gallery").is_array())
                throw Bad{"'gallery' must be a list of paths or nulls"};
            AtMost(root.at("gallery").size(), kScenarioMaxEntries, "'gallery'");
            for (const json& g : root.at("gallery")) {
                if (g.is_null()) {
                    // A null keeps its place as an empty entry, so the order of the list is
                    // preserved.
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
            // The check throws on bad input, so only settings that passed it are stored.
            CheckAds(root.at("ads"));
            sc.ads = root.at("ads");
        }
        if (root.contains("web")) {
            CheckWeb(root.at("web"), baseDir);
            sc.web = root.at("web");
        }
        if (root.contains("apps")) {
            if (!root.at("apps").is_array())
                throw Bad{"'apps' must be a list of package names"};
            AtMost(root.at("apps").size(), kScenarioMaxEntries, "'apps'");
            for (const json& a : root.at("apps"))
                sc.apps.push_back(Text(a, "apps entry"));
        }
        // Refuses names that are not listed, so a misspelt "galery" is an error and not silently
        // ignored. A new setting must be added to this list as well as read above.
        for (const auto& [k, v] : root.items()) {
            static const char* known[] = {"screen", "prefs", "gallery", "ads", "web", "apps", "steps", "mouseAsFinger"};
            if (std::find(std::begin(known), std::end(known), k) == std::end(known))
                throw Bad{fmt::format("unknown setting '{}'", k)};
        }
    } catch (const Bad& bad) {
        return ScenarioError{bad.message};
    }
    // These checks stand outside the try blocks, so they return their errors directly.
    if (!root.contains("steps") || !root.at("steps").is_array())
        return ScenarioError{"the scenario needs a 'steps' list"};
    const json& steps = root.at("steps");
    // This counts the steps as written. The lambda below counts them again as they are played,
    // because a repeat can multiply them.
    if (steps.size() > kScenarioMaxSteps)
        return ScenarioError{fmt::format("the scenario has {} steps; at most {} are allowed", steps.size(), kScenarioMaxSteps)};
    int64_t totalFrames = 0;
    // Parses one step and appends it, keeping the limits on played steps and total frames. Both
    // grow with every repetition, so an oversized repeat stops at the first step over a limit.
    auto add = [&](const json& step) {
        if (sc.steps.size() >= kScenarioMaxSteps)
            throw Bad{fmt::format("the scenario would play more than {} steps", kScenarioMaxSteps)};
        sc.steps.push_back(ParseStep(step, baseDir));
        // The total is 64 bits wide and is compared after each step, so it cannot overflow before
        // the limit stops it.
        totalFrames += FramesOf(sc.steps.back());
        if (totalFrames > kScenarioMaxTotalFrames)
            throw Bad{fmt::format("the scenario would run more than {} frames in all", kScenarioMaxTotalFrames)};
        // Each step's JSON text is stored at the same index as the step, so the two lists must
        // grow together.
        sc.stepTexts.push_back(step.dump());
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        // Each top-level step has its own try, so the error can name its number, counted from 1. A
        // fault inside a repeat is reported with the number and text of the whole repeat.
        try {
            // {"repeat": {"times": N, "steps": [...]}} plays its steps N times over (no repeat inside).
            if (steps[i].is_object() && steps[i].size() == 1 && steps[i].contains("repeat")) {
                const json& r = steps[i].at("repeat");
                // The size test refuses extra keys, so a repeat has "times" and "steps" and
                // nothing else.
                if (!r.is_object() || !r.contains("times") || !r.contains("steps") || !r.at("steps").is_array() || r.size() != 2)
                    throw Bad{"'repeat' wants {\"times\": N, \"steps\": [...]}"};
                const int times = Integer(r.at("times"), "times");
                // The lower bound is tested first, so the cast to an unsigned type never sees a
                // negative number.
                if (times < 1 || static_cast<size_t>(times) > kScenarioMaxSteps)
                    throw Bad{fmt::format("'times' must be 1 to {}", kScenarioMaxSteps)};
                // Nested repeats are looked for before expansion begins, so none of the repeat's
                // steps are added when one is found.
                for (const json& inner : r.at("steps"))
                    if (inner.is_object() && inner.contains("repeat"))
                        throw Bad{"a repeat holds no repeat"};
                // The whole list is played in order each time: 3 times over 2 steps adds 6, as A B
                // A B A B.
                for (int t = 0; t < times; ++t)
                    for (const json& inner : r.at("steps"))
                        add(inner);
                continue;
            }
            add(steps[i]);
        } catch (const Bad& bad) {
            return ScenarioError{fmt::format("step {} {}: {}", i + 1, steps[i].dump(), bad.message)};
        }
    }
    return sc;
}

} // namespace studio
