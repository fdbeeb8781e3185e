// The "Fit face" tool: a button in the tool bar and a hint over the composition offered after a
// photo is placed ("Fit face" / "Not now").
//
// Call after the editor canvas and its controller are built: it finds "ToolBar/Tools", the
// composition and its "UserImageContainer" under the canvas, and the scene's one SetUserImage.
#pragma once

#include "engine/core/Scene.h"

namespace studio {

void BuildFaceFitUi(Scene& scene, SceneObject& editorCanvas);

} // namespace studio
