// The wide-screen layouts of the editor, the export menu and the start screen (see WideLayout).
#pragma once

namespace studio {

class Scene;

// Once every canvas is built: gives the editor, export and main menu canvases their WideLayout.
void BuildWideLayouts(Scene& scene);

} // namespace studio
