/*
 * Lists the loadable scenes as build index, name and builder, and passes each entry to the engine,
 * so a scene added to the list needs no other registration.
 */
#include "Scene/Scenes.h"

#include "Scene/EditorScene.h"
#include "Scene/test/DemoScene.h"
#include "Scene/test/GestureTestScene.h"
#include "Scene/test/PromotionTestScene.h"

namespace studio {

std::vector<SceneEntry> AllScenes()
{
    std::vector<SceneEntry> scenes;
    // Each scene adds its entry here; build index 0 is the editor.
    scenes.push_back({0, "editor", BuildEditorScene});
    scenes.push_back({100, "demo", BuildDemoScene});
    scenes.push_back({101, "gestures", BuildGestureTestScene});
    scenes.push_back({160, "promotion", BuildPromotionTestScene});
    return scenes;
}

void RegisterScenes(Engine& engine)
{
    // The loop keeps the returned temporary list alive until the last entry is registered.
    for (auto& entry : AllScenes())
        engine.RegisterScene(entry.buildIndex, entry.name, entry.builder);
}

} // namespace studio
