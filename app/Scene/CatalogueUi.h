// The catalogue's part of the editor: three selection menus (costume frames, backgrounds,
// stickers) as bottom sheets over the editor, their open buttons in the tool bar, a premium
// wall over the last group of each, and the sticker template.
#pragma once

#include "engine/core/Scene.h"

namespace studio {

// Adds the catalogue to the editor canvas. It finds the editor's named objects under the
// canvas: "Background" and "Foreground" (the layers a pick shows in), "StickersContainer" and the
// tool bar's row "ToolBar/Tools"; a missing one is logged and its menu left out.
void BuildCatalogueUi(Scene& scene, SceneObject& editorCanvas);

} // namespace studio
