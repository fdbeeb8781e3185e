// studio-play SCENARIO.json --out DIR [--scene NAME]: the scenario runner's command.
#include "Scene/Scenes.h"
#include "backends/headless/ScenarioRunner.h"

#include <cstdio>

int main(int argc, char** argv)
{
    studio::PlayOptions options;
    std::string error;
    if (!studio::ParsePlayArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "studio-play: %s\n", error.c_str());
        return 2;
    }
    return studio::PlayScenario(options, [](studio::Engine& engine) { studio::RegisterScenes(engine); });
}
