#include "Scene/Scenes.h"

#include "Scene/test/DemoScene.h"

namespace studio {

std::vector<SceneEntry> AllScenes()
{
    std::vector<SceneEntry> scenes;
    // Each scene adds its entry here; build index 0 is the editor.
    scenes.push_back({100, "demo", BuildDemoScene});
    return scenes;
}

void RegisterScenes(Engine& engine)
{
    for (auto& entry : AllScenes())
        engine.RegisterScene(entry.buildIndex, entry.name, entry.builder);
}

} // namespace studio
