// The eraser's cut-out tools: a bar over the eraser menu with Erase / Restore, the edge's
// hardness and Fit (back to the whole composition), and the two-finger zoom of the view.
//
// Call after the editor canvas and its controller are built: it finds "EraserMenu",
// "CompositionArea" and its "Composition" under the canvas, and the scene's one EraserTool.
#pragma once

#include "engine/core/Scene.h"

namespace studio {

void BuildCutoutUi(Scene& scene, SceneObject& editorCanvas);

} // namespace studio
