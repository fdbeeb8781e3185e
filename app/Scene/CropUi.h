// The editor's crop sheet: a "Crop" button in the tool bar opens, over the editor, the photo in
// a preview with the crop box, Cancel, two mirror buttons, a soft eraser and Crop, which cuts.
//
// Call after the editor canvas, its tools and the eraser are built: it finds "ToolBar/Tools",
// the composition's "UserImageContainer" and the scene's EraserTool.
#pragma once

#include "engine/core/Scene.h"

namespace studio {

void BuildCropUi(Scene& scene, SceneObject& editorCanvas);

} // namespace studio
