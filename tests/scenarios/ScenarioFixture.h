// Plays a scenario file from this folder through the real runner and reads what it wrote:
// the log records by kind, and the captures as pictures.
#pragma once

#include "Scene/Scenes.h"
#include "backends/headless/ScenarioRunner.h"
#include "backends/native/ImageDecoder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace studio::testing {

class Played {
public:
    int exitCode = -1;
    std::filesystem::path outDir;
    std::vector<nlohmann::json> records;

    Played() = default;
    Played(Played&& other) noexcept
        : exitCode(other.exitCode), outDir(std::exchange(other.outDir, {})), records(std::move(other.records))
    {
    }
    Played& operator=(Played&&) = delete;
    // The run's folder goes with the test (set STUDIO_KEEP_SCENARIOS to keep it for a look).
    ~Played()
    {
        if (!outDir.empty() && !std::getenv("STUDIO_KEEP_SCENARIOS")) {
            std::error_code ignored;
            std::filesystem::remove_all(outDir, ignored);
        }
    }

    // Every record of a kind, in order.
    std::vector<nlohmann::json> OfKind(const std::string& kind) const
    {
        std::vector<nlohmann::json> out;
        for (const auto& r : records)
            if (r.value("kind", "") == kind)
                out.push_back(r);
        return out;
    }
    // The probes of one object, in order.
    std::vector<nlohmann::json> Probes(const std::string& object) const
    {
        std::vector<nlohmann::json> out;
        for (const auto& r : OfKind("probe"))
            if (r.value("object", "") == object)
                out.push_back(r);
        return out;
    }
    std::unique_ptr<PixelImage> Capture(const std::string& name) const
    {
        auto decoded = ImageDecoder::DecodeFile(outDir / (name + ".png"));
        return std::move(decoded.image);
    }
};

// With a screen, the scenario is played at that size instead of its own (one scenario, a table
// of sizes).
inline Played Play(const std::string& scenarioFile, const std::string& scene = {},
    std::optional<PlayOptions::Screen> screen = std::nullopt)
{
    Played played;
    const std::string size = screen ? "-" + std::to_string(screen->width) + "x" + std::to_string(screen->height) : "";
    played.outDir = std::filesystem::temp_directory_path() /
                    ("scenario-" + std::filesystem::path(scenarioFile).stem().string() + size + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(played.outDir);
    PlayOptions options;
    options.scenarioPath = std::string(STUDIO_SCENARIOS) + "/" + scenarioFile;
    options.outDir = played.outDir.string();
    options.sceneName = scene;
    options.screen = screen;
    played.exitCode = PlayScenario(options, [](Engine& engine) { RegisterScenes(engine); });
    std::ifstream log(played.outDir / "log.jsonl");
    for (std::string line; std::getline(log, line);)
        played.records.push_back(nlohmann::json::parse(line));
    return played;
}

// A probed number, as the tests compare it.
inline float F(const nlohmann::json& v) { return v.get<float>(); }

// Two captured colours a person tells apart.
inline bool Differ(Color32 a, Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 12; }

} // namespace studio::testing
