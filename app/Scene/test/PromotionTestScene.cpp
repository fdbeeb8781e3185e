#include "Scene/test/PromotionTestScene.h"

#include "Scene/EditorScene.h"
#include "Scene/PromotionUi.h"

namespace studio {

void BuildPromotionTestScene(Scene& scene)
{
    BuildEditorScene(scene);
    // Once the editor builds the promotion itself, this scene is the editor as it is.
    if (scene.FindObject("PromotionBox", IncludeInactive::Yes))
        return;
    if (SceneObject* menu = scene.FindObject("MainMenuCanvas", IncludeInactive::Yes))
        BuildPromotionUi(scene, *menu);
}

} // namespace studio
