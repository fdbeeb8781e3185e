#include "Scene/test/ExportTestScene.h"

#include "Scene/EditorScene.h"
#include "Scene/ExportUi.h"
#include "engine/core/Log.h"

namespace studio {

void BuildExportTestScene(Scene& scene)
{
    BuildEditorScene(scene);
    // Once the editor builds the export itself, this scene is the editor as it is.
    if (scene.FindObject("PhotoExport", IncludeInactive::Yes))
        return;
    if (SceneObject* canvas = scene.FindObject("EditorCanvas", IncludeInactive::Yes))
        BuildExportUi(scene, *canvas);
    else
        Log::Error("The export test scene found no EditorCanvas.");
}

} // namespace studio
