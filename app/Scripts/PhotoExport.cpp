#include "Scripts/PhotoExport.h"

#include "Scripts/PhotoExportMenu.h"
#include "engine/core/Log.h"
#include "engine/gfx/Graphics.h"
#include "engine/services/Services.h"

#include <fmt/format.h>

#include <memory>

namespace studio {

Rect ExportRectangle(Vector2 topLeft, Vector2 topRight, Vector2 bottomLeft)
{
    return { topLeft.x, bottomLeft.y, topRight.x - topLeft.x, topLeft.y - bottomLeft.y };
}

std::string ExportFileName(const std::tm& t)
{
    return fmt::format("PhotoEditor_{:04}{:02}{:02}_{:02}{:02}{:02}.png", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
        t.tm_hour, t.tm_min, t.tm_sec);
}

std::string ExportFileNameNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return ExportFileName(local);
}

void PhotoExport::Awake()
{
    RegisterMethod("OnExportButtonPressed", [this](const std::string&) { OnExportButtonPressed(); });
}

void PhotoExport::OnExportButtonPressed() { StartRoutine(CaptureAndSave()); }

void PhotoExport::SetSavingTextVisible(bool visible)
{
    if (SceneObject* indicator = savingText.Get())
        indicator->SetActive(visible);
}

Routine PhotoExport::CaptureAndSave()
{
    SetSavingTextVisible(true);
    co_await WaitForSeconds { 0.05f };
    co_await WaitForEndOfFrame {};

    SceneObject* tl = topLeft.Get();
    SceneObject* tr = topRight.Get();
    SceneObject* bl = bottomLeft.Get();
    if (!tl || !tr || !bl) {
        Log::Error("PhotoExport needs its three corner markers to know what to capture.");
        SetSavingTextVisible(false);
        co_return;
    }
    const studio::Rect area
        = ExportRectangle(tl->Rect().ScreenPoint(), tr->Rect().ScreenPoint(), bl->Rect().ScreenPoint());
    const RectInt pixels { static_cast<int>(area.x), static_cast<int>(area.y), static_cast<int>(area.width),
        static_cast<int>(area.height) };
    if (pixels.IsEmpty()) {
        Log::Warning("Nothing was exported: the composition has no area on the screen.");
        SetSavingTextVisible(false);
        co_return;
    }
    std::shared_ptr<PixelImage> picture = Graphics::CaptureScreen(pixels, PixelFormat::RGB24);
    picture->Apply();

    const std::string fileName = ExportFileNameNow();
    const GallerySaveResult saved = Services::Gallery().SaveImageToGallery(*picture, kExportAlbum, fileName);
    if (saved.permission == GalleryPermission::Granted) {
        // The gallery keeps an earlier picture of the same name and stores this one under a
        // numbered name; the log says which.
        Log::Info(
            "Photo saved to gallery successfully with name: {}", saved.fileName.empty() ? fileName : saved.fileName);
        if (PhotoExportMenu* menu = photoExportMenu.Get()) {
            menu->Object().SetActive(true);
            menu->ShowSavedPlace(saved.where);
            menu->Set(std::move(picture));
        } else {
            Log::Warning("PhotoExport has no export menu to open.");
        }
    } else {
        Log::Warning("Failed to save photo to gallery.");
    }
    SetSavingTextVisible(false);
}

} // namespace studio
