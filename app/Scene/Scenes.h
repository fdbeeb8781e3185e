// Every scene the app can load: the editor at build index 0, then small test scenes that the
// scenario runner picks by name (--scene NAME) to check one subsystem on its own.
#pragma once

#include "engine/core/Engine.h"

#include <string>
#include <vector>

namespace studio {

struct SceneEntry {
    int buildIndex;
    std::string name;
    SceneBuilder builder;
};

std::vector<SceneEntry> AllScenes();

// Registers every scene with the engine.
void RegisterScenes(Engine& engine);

} // namespace studio
