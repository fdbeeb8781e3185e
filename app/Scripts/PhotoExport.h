// The photo export: captures the composition exactly as drawn, between three corner markers,
// saves it as PNG into the gallery album and opens the export menu with the picture.
//
// The capture routine shows the saving indicator, waits 0.05 s and the end of the frame, reads
// the screen rectangle spanned by the markers (screen pixels, origin bottom-left) and saves it.
// Only a save the gallery reports as granted opens the menu; otherwise the user stays in the
// editor and can export again. Each press runs its own routine.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"

#include <ctime>
#include <string>

namespace studio {

class PhotoExportMenu;

inline constexpr const char* kExportAlbum = "MyAppGallery";

// The captured rectangle from the markers' screen points: x and width from the top corners, y
// from the bottom-left one, height from the left corners.
Rect ExportRectangle(Vector2 topLeft, Vector2 topRight, Vector2 bottomLeft);
// "PhotoEditor_" + yyyyMMdd_HHmmss of a local time (24-hour clock, zero-padded) + ".png".
std::string ExportFileName(const std::tm& localTime);
// The file name for the current local time.
std::string ExportFileNameNow();

class PhotoExport : public Component {
public:
    // Set in the scene: markers at the composition's corners, on a screen-space canvas.
    Ref<SceneObject> topLeft;
    Ref<SceneObject> topRight;
    Ref<SceneObject> bottomLeft;
    Ref<PhotoExportMenu> photoExportMenu;
    // Shown while a capture is under way; it must lie outside the captured rectangle.
    Ref<SceneObject> savingText;

    // The export button: starts one capture routine and returns at once.
    void OnExportButtonPressed();
    Routine CaptureAndSave();

protected:
    void Awake() override;

private:
    void SetSavingTextVisible(bool visible);
};

} // namespace studio
