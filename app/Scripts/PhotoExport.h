// The photo export: captures the composition exactly as drawn, between three corner markers,
// saves it as PNG into the gallery album and opens the export menu with the picture.
//
// The capture routine shows the saving indicator, waits 0.05 s and the end of the frame, reads
// the screen rectangle spanned by the markers (screen pixels, origin bottom-left) and saves it.
// Only a save the gallery reports as granted opens the menu; otherwise the user stays in the
// editor and can export again. Each press runs its own routine.
//
// That screen capture is the export size "Screen". The default, "Best" (the "export_resolution"
// setting), renders the composition's layers off-screen instead, at the user photo's own pixel
// density (BestExportSize), a band of rows a frame (drawn, fenced, read back), and encodes it away
// from the main thread, showing the progress; nothing but the layers can appear in it. The layers
// are collected once, so the picture is the composition as it was when the export began.
#pragma once

#include "engine/core/Component.h"
#include "engine/gfx/PixelImage.h"
#include "engine/math/Math.h"
#include "engine/services/Gallery.h"
#include "engine/ui/CanvasRenderer.h"

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace studio {

class BandedEncode;
class EncodeJob;
class Graphic;
class PhotoExportMenu;
class TextLabel;

inline constexpr const char* kExportAlbum = "MyAppGallery";

// The captured rectangle from the markers' screen points: x and width from the top corners, y
// from the bottom-left one, height from the left corners.
Rect ExportRectangle(Vector2 topLeft, Vector2 topRight, Vector2 bottomLeft);
// "PhotoEditor_" + yyyyMMdd_HHmmss of a local time (24-hour clock, zero-padded) + ".png".
std::string ExportFileName(const std::tm& localTime);
// The file name for the current local time.
std::string ExportFileNameNow();

// The quality of the JPEG a share to an app sends (about what those apps keep).
inline constexpr int kShareJpegQuality = 90;

// The longest side of a Best export, whatever the photo's density.
inline constexpr int kBestExportMaxSide = 4096;
// The Best export's size for a composition of area screen pixels whose photo has density
// texels per screen pixel: the area at that density (never below the screen's), its longest
// side capped at kBestExportMaxSide and at the device's largest texture, aspect kept.
RectInt BestExportSize(Vector2 area, float density, int maxTextureSize);
// Texels of a graphic's picture per screen pixel of it as drawn (the larger of the two axes);
// 0 when it shows none.
float PixelDensity(const Graphic& graphic);

class PhotoExport : public Component {
public:
    // Set in the scene: markers at the composition's corners, on a screen-space canvas.
    Ref<SceneObject> topLeft;
    Ref<SceneObject> topRight;
    Ref<SceneObject> bottomLeft;
    Ref<PhotoExportMenu> photoExportMenu;
    // Shown while a capture is under way; it must lie outside the captured rectangle.
    Ref<SceneObject> savingText;
    // The composition's layers, back to front, for the Best export; the user photo gives its
    // density (the first layer showing a picture does when it shows none).
    std::vector<Ref<SceneObject>> layers;
    Ref<Graphic> userPhoto;
    // Optional: shows the Best export's progress ("Saving 40%").
    Ref<TextLabel> progressText;
    // Objects under the layers that never belong in a picture (handles, cursors).
    std::function<bool(const SceneObject&)> leaveOut;
    // Optional: the composition. When set, the capture draws only it and what lies behind it,
    // off the screen, so no cursor, handle, magnifier, toast, dialog or panel over it shows in
    // the picture; otherwise the drawn frame is read as it is.
    Ref<SceneObject> composition;

    // The export button: starts one capture routine and returns at once.
    void OnExportButtonPressed();
    Routine CaptureAndSave();

protected:
    void Awake() override;

    // Pixels drawn per frame (whole rows); a Best export is spread over frames this way. The
    // browser's GPU process draws the page's frames as well, so its bands are smaller.
#if defined(__EMSCRIPTEN__)
    int pixelsPerFrame = 1 << 19;
#else
    int pixelsPerFrame = 1 << 21;
#endif

private:
    void SetSavingTextVisible(bool visible);
    void ShowProgress(int percent);
    // What the preview is drawn from: the collected pass and what it draws with.
    struct PreviewSource;
    struct BestPictures {
        BestPictures();
        ~BestPictures();
        BestPictures(BestPictures&&) noexcept;
        BestPictures& operator=(BestPictures&&) noexcept;
        std::shared_ptr<PixelImage> picture;
        // What the export menu shows: the picture drawn at previewSize (the picture itself
        // when that is not smaller), uploaded.
        std::shared_ptr<PixelImage> preview;
        // The picture's files, begun while it was read back.
        std::unique_ptr<BandedEncode> encode;
        std::unique_ptr<PreviewSource> source;
    };
    // The Best picture of the composition in area, drawn and read back over several frames.
    // The held screen is told when the GPU has its bands queued.
    Routine RenderBest(studio::Rect area, BestPictures& out, CanvasRenderer::ScreenHold& hold);
    // Its preview at previewSize, drawn once the picture is saved, so the save waits for none of it.
    Routine RenderPreview(glm::ivec2 previewSize, BestPictures& made);
    // Saves, opens the menu on success and hides the indicator, as the capture routine ends.
    // png: the saved file when it was encoded already; jpeg: the share JPEG's job, if any.
    void Finish(std::shared_ptr<PixelImage> picture, std::shared_ptr<PixelImage> preview,
        const GallerySaveResult& saved, const std::string& fileName, std::vector<uint8_t> png,
        std::shared_ptr<EncodeJob> jpeg);
};

} // namespace studio
