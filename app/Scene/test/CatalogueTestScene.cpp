/*
 * Builds the editor scene, then puts the catalogue on its EditorCanvas, which is found even while
 * inactive. Without that canvas an error is logged and the plain editor remains.
 */
#include "Scene/test/CatalogueTestScene.h"

#include "Scene/CatalogueUi.h"
#include "Scene/EditorScene.h"
#include "engine/core/Log.h"

namespace studio {

void BuildCatalogueTestScene(Scene& scene)
{
    BuildEditorScene(scene);
    SceneObject* canvas = scene.FindObject("EditorCanvas", IncludeInactive::Yes);
    if (!canvas) {
        Log::Error("The editor scene has no EditorCanvas; the catalogue was not added.");
        return;
    }
    BuildCatalogueUi(scene, *canvas);
}

} // namespace studio
