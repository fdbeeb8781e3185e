// Plays a scenario on the real app, headless: every frame rendered on llvmpipe, fixed 1/60 s
// steps, the scenario's input fed through the same Input functions the platforms use.
//
// Writes DIR/log.jsonl, one JSON object a line with the frame number and a kind: "log" (every
// development log line), every service call the doubles record ("toast", "dialog", "ad", ...),
// "probe" (an object's state) and "capture" (a PNG of the whole screen in DIR).
#pragma once

#include "backends/headless/Scenario.h"
#include "engine/core/Engine.h"

#include <functional>
#include <optional>
#include <string>

namespace studio {

struct PlayOptions {
    std::string scenarioPath;
    std::string outDir;
    std::string sceneName; // empty: build index 0
    // Where the draft is kept; empty: OUT/draft. Two runs on one folder see each other's draft.
    std::string draftDir;
    // In place of the scenario's own screen (one scenario played at many sizes); dpi 0 keeps
    // the scenario's density.
    struct Screen {
        int width = 0, height = 0;
        float dpi = 0;
    };
    std::optional<Screen> screen;
};

// Registers the scenes the runner may load.
using SceneRegistrar = std::function<void(Engine&)>;

// Returns the process exit code: 0 when every step ran; non-zero with a message on stderr
// naming the step when a step cannot run or the scenario is bad.
int PlayScenario(const PlayOptions& options, const SceneRegistrar& registerScenes);

// Parses the command line of `studio-play SCENARIO.json --out DIR [--scene NAME] [--screen WxH[@DPI]]`.
bool ParsePlayArguments(int argc, char** argv, PlayOptions& options, std::string& error);

} // namespace studio
