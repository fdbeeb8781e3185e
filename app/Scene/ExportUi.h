// The photo export in the editor scene: the export button's binding, the saving indicator,
// the export menu with its preview, share buttons, back and done buttons, the tablet rule of
// the preview, and the rating prompt's object.
#pragma once

namespace studio {

class Scene;
class SceneObject;

// Finds the editor's named objects under editorCanvas ("ExportButton", "ReplacePhotoButton",
// "ToolBar" and the composition's "TopLeftMarker", "TopRightMarker", "BottomLeftMarker") and
// adds the export to them. The export menu gets a canvas of its own, in front of the editor
// and behind the main menu, scaled as the editor is.
void BuildExportUi(Scene& scene, SceneObject& editorCanvas);
// The indicator the photo import shows while a picked photo decodes, in the saving indicator's
// style and place; hidden.
SceneObject& BuildPhotoLoadingIndicator(Scene& scene, SceneObject& editorCanvas);

} // namespace studio
