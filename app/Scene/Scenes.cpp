#include "Scene/Scenes.h"

#include "Scene/EditorScene.h"
#include "Scene/test/CatalogueTestScene.h"
#include "Scene/test/DemoScene.h"
#include "Scene/test/ExportTestScene.h"
#include "Scene/test/GestureTestScene.h"
#include "Scene/test/ToolsTestScene.h"
#include "Scene/test/PromotionTestScene.h"

namespace studio {

std::vector<SceneEntry> AllScenes()
{
    std::vector<SceneEntry> scenes;
    // Each scene adds its entry here; build index 0 is the editor.
    scenes.push_back({0, "editor", BuildEditorScene});
    scenes.push_back({100, "demo", BuildDemoScene});
    scenes.push_back({101, "gestures", BuildGestureTestScene});
    scenes.push_back({120, "tools", BuildToolsTestScene});
    scenes.push_back({110, "catalogue", BuildCatalogueTestScene});
    scenes.push_back({160, "promotion", BuildPromotionTestScene});
    scenes.push_back({150, "export", BuildExportTestScene});
    return scenes;
}

void RegisterScenes(Engine& engine)
{
    for (auto& entry : AllScenes())
        engine.RegisterScene(entry.buildIndex, entry.name, entry.builder);
}

} // namespace studio
