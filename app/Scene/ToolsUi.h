// The editor's flip buttons and text tool: two flip buttons and a text button in the tool bar,
// and the text menu (text input, font list, colour picker, place and cancel) over it.
//
// Call after the editor canvas and its controller are built: it finds "ToolBar/Tools", the
// composition's "UserImageContainer" and "TextContainer" under the canvas, and the scene's one
// TouchImageController, on whose object the flipper goes.
#pragma once

#include "Scene/AppFonts.h"
#include "engine/core/Scene.h"

#include <vector>

namespace studio {

// The fonts the text tool offers, in display order (Debian font packages).
std::vector<AppFont> TextToolFonts();
// Loads into the current text engine every text tool font it does not know by name yet.
void EnsureTextToolFonts();

void BuildToolsUi(Scene& scene, SceneObject& editorCanvas);

} // namespace studio
