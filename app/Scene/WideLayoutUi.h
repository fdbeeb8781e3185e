// The wide-screen layouts of the editor, the export menu and the start screen (see WideLayout).
#pragma once

namespace studio {

class Scene;

class SceneObject;

// Once every canvas is built: gives the editor, export and main menu canvases their WideLayout.
void BuildWideLayouts(Scene& scene);
// A catalogue menu built after that (in the browser the catalogue arrives after the first frame):
// its sheet goes into the dock on wide screens like the ones built before. Does nothing before
// BuildWideLayouts, which places the menus it finds.
void PlaceCatalogueMenuWhenWide(SceneObject& editorCanvas, SceneObject& menu);

} // namespace studio
