#include "Scripts/PhotoExport.h"

#include "Scripts/OutputResolution.h"
#include "Scripts/PhotoExportMenu.h"
#include "Scripts/ToolsPanel.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Trace.h"
#include "engine/gfx/BackgroundPngEncoder.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/Picture.h"
#include "engine/gfx/Renderer.h"
#include "engine/core/SceneObject.h"
#include "engine/gfx/Graphics.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/services/Services.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextLabel.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

namespace {
using Clock = std::chrono::steady_clock;
// About ten seconds at 60 frames a second; past that the read-back waits for the GPU instead.
constexpr int kMaxFramesForTheGpu = 600;
// What one band of the Best export aims to keep the GPU: the screen's progress frame waits for
// the bands under way, and the page's frames for a read, about that long at most.
constexpr double kBandGpuMs = 35.0;
// How often the screen shows the Best export's progress.
constexpr double kProgressSeconds = 0.25;
// The most one frame draws of it (2 MP), however fast the frames.
constexpr int kMaxBandPixels = 1 << 21;
} // namespace

RectInt BestExportSize(Vector2 area, float density, int maxTextureSize)
{
    if (!(area.x >= 1) || !(area.y >= 1))
        return {};
    const float cap = static_cast<float>(std::min(kBestExportMaxSide, std::max(maxTextureSize, 1)));
    float scale = std::isfinite(density) ? std::max(density, 1.0f) : 1.0f;
    scale = std::min(scale, cap / std::max(area.x, area.y));
    return {0, 0, std::max(1, static_cast<int>(area.x * scale)), std::max(1, static_cast<int>(area.y * scale))};
}

float PixelDensity(const Graphic& graphic)
{
    float texelsX = 0, texelsY = 0;
    if (const auto* raw = dynamic_cast<const RawImage*>(&graphic); raw && raw->texture) {
        texelsX = static_cast<float>(raw->texture->Width()) * std::abs(raw->uvRect.width);
        texelsY = static_cast<float>(raw->texture->Height()) * std::abs(raw->uvRect.height);
    } else if (const auto* image = dynamic_cast<const Image*>(&graphic); image && image->picture && image->picture->image) {
        texelsX = image->picture->region.width;
        texelsY = image->picture->region.height;
    }
    const studio::Rect r = graphic.Rect().LocalRect();
    const Vector3 scale = graphic.Rect().LossyScale();
    const float pixelsX = std::abs(r.width * scale.x), pixelsY = std::abs(r.height * scale.y);
    if (!(pixelsX > 0) || !(pixelsY > 0))
        return 0;
    return std::max(texelsX / pixelsX, texelsY / pixelsY);
}

void PhotoExport::Awake()
{
    RegisterMethod("OnExportButtonPressed", [this](const std::string&) { OnExportButtonPressed(); });
}

void PhotoExport::OnExportButtonPressed()
{
    // While erasing, the other layers are dimmed: the export ends the erasing first, so the
    // picture shows them as they are.
    if (ToolsPanel* panel = ToolsPanel::Instance.Get())
        panel->CloseEraser();
    Trace::Mark("export: pressed");
    StartRoutine(CaptureAndSave());
}

void PhotoExport::SetSavingTextVisible(bool visible)
{
    if (SceneObject* indicator = savingText.Get())
        indicator->SetActive(visible);
}

void PhotoExport::ShowProgress(int percent)
{
    if (TextLabel* label = progressText.Get())
        label->text = fmt::format("Saving {}%", std::clamp(percent, 0, 100));
}

Routine PhotoExport::CaptureAndSave()
{
    SetSavingTextVisible(true);
    ShowProgress(0);
    const bool screen = ReadOutputResolution(PrefsKeys::kExportResolution) == OutputResolution::Screen;
    // The screen capture reads the drawn frame, so it waits for one to be drawn; the Best
    // picture draws the layers itself and starts at once.
    if (screen) {
        co_await WaitForSeconds { 0.05f };
        co_await WaitForEndOfFrame {};
    }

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

    if (screen) {
        // The composition and what lies behind it, drawn off the screen: no cursor, handle,
        // magnifier, toast, dialog or panel over it reaches the picture.
        const SceneObject* content = composition.Get();
        std::shared_ptr<PixelImage> picture = content
            ? CanvasRenderer::CaptureContent(content->GetScene(), *content, pixels, PixelFormat::RGB24)
            : Graphics::CaptureScreen(pixels, PixelFormat::RGB24);
        picture->Apply();
        const std::string fileName = ExportFileNameNow();
        const GallerySaveResult saved = Services::Gallery().SaveImageToGallery(*picture, kExportAlbum, fileName);
        // The JPEG a share to an app may send, made meanwhile.
        std::shared_ptr<EncodeJob> jpeg;
        if (saved.permission == GalleryPermission::Granted)
            jpeg = StartBackgroundPng(picture, { .png = false, .jpegQuality = kShareJpegQuality });
        Finish(picture, picture, saved, fileName, {}, std::move(jpeg));
        co_return;
    }

    // The rectangle as the Screen capture reads it, whole pixels.
    const studio::Rect whole { static_cast<float>(pixels.x), static_cast<float>(pixels.y),
        static_cast<float>(pixels.width), static_cast<float>(pixels.height) };
    BestPictures made;
    std::shared_ptr<EncodeJob> job;
    {
        // Only the progress line changes on the screen meanwhile: it is drawn a few times a
        // second, and the GPU's time goes to the export.
        CanvasRenderer::ScreenHold hold;
        co_await RenderBest(whole, made, hold);
        if (!made.picture) {
            Log::Warning("Failed to save photo to gallery.");
            SetSavingTextVisible(false);
            co_return;
        }
        ShowProgress(60);
        job = made.encode ? made.encode->Job()
                          : StartBackgroundPng(made.picture, { .png = true, .jpegQuality = kShareJpegQuality });
        made.encode.reset();
        while (!job->Done())
            co_await NextFrame {};
    }
    std::optional<std::vector<uint8_t>> png = job->Take();
    Trace::Mark("export: encoded");
    ShowProgress(95);
    const std::string fileName = ExportFileNameNow();
    GallerySaveResult saved;
    if (png)
        saved = Services::Gallery().SaveEncodedToGallery(
            *png, made.picture->Width(), made.picture->Height(), kExportAlbum, fileName);
    else
        Log::Error("The exported picture could not be encoded.");
    Trace::Mark("export: saved");
    co_await RenderPreview({ pixels.width, pixels.height }, made);
    // Only the preview is drawn: the photo-sized picture stays on the CPU for the menu.
    made.preview->Apply();
    Finish(std::move(made.picture), std::move(made.preview), saved, fileName, png ? std::move(*png) : std::vector<uint8_t> {},
        job);
}

// The pass's quads draw with textures of the atlas and of the renderer (its rounded corners):
// all three live until the preview is drawn.
struct PhotoExport::PreviewSource {
    std::unique_ptr<GlyphAtlas> atlas;
    std::unique_ptr<CanvasRenderer> renderer;
    CanvasRenderer::OffscreenPass pass;
};

PhotoExport::BestPictures::BestPictures() = default;
PhotoExport::BestPictures::~BestPictures() = default;
PhotoExport::BestPictures::BestPictures(BestPictures&&) noexcept = default;
PhotoExport::BestPictures& PhotoExport::BestPictures::operator=(BestPictures&&) noexcept = default;

Routine PhotoExport::RenderBest(studio::Rect area, BestPictures& out, CanvasRenderer::ScreenHold& hold)
{
    out = {};
    float density = 0;
    if (const Graphic* photo = userPhoto.Get(); photo && photo->Enabled() && photo->Object().ActiveInHierarchy())
        density = PixelDensity(*photo);
    std::vector<const SceneObject*> roots;
    for (const Ref<SceneObject>& layer : layers)
        if (SceneObject* object = layer.Get()) {
            roots.push_back(object);
            if (density <= 0)
                if (const auto* graphic = object->GetComponent<Graphic>())
                    density = PixelDensity(*graphic);
        }
    const RectInt size = BestExportSize({ area.width, area.height }, density, Graphics::MaxTextureSize());
    if (size.IsEmpty() || roots.empty()) {
        Log::Error("The Best export has no layers or no size to draw.");
        co_return;
    }

    Trace::Mark("export: rendering");
    // Its own atlas: glyphs at the export's size would crowd the screen's out. It and the pass
    // live on for the preview.
    auto source = std::make_unique<PreviewSource>();
    source->atlas = std::make_unique<GlyphAtlas>(2048);
    source->renderer = std::make_unique<CanvasRenderer>(*source->atlas);
    CanvasRenderer& renderer = *source->renderer;
    // Collecting rasterises the text at the export's size: a frame of its own.
    co_await NextFrame {};
    Trace::Mark("export: collecting");
    source->pass = renderer.CollectLayers(Object().GetScene(), roots, area, size.width, size.height, leaveOut);
    const CanvasRenderer::OffscreenPass& pass = source->pass;
    Trace::Mark("export: collected");
    // Rows a band: sized from the rate the GPU took the bands before it in, so that one band
    // keeps it about kBandGpuMs; pixelsPerFrame before anything is known, and at least.
    const int minBand = std::max(1, pixelsPerFrame / size.width);
    const int maxBand = std::max(minBand, kMaxBandPixels / size.width);
    int band = minBand;
    // A collected pass is drawn a band at a time into a target of one band's size, reused for
    // every band (each read is copied out before the next band is drawn over it), so the GPU
    // never holds the whole picture; a pass that could not be collected is drawn whole at once.
    auto target = pass.complete ? std::make_unique<RenderTarget>(size.width, std::min(maxBand, size.height))
                                : std::make_unique<RenderTarget>(size.width, size.height);
    if (!pass.complete)
        renderer.RenderLayers(Object().GetScene(), roots, area, *target, Color(0, 0, 0, 1), leaveOut);
    // The scene as it was, drawn a band at a time. Each band is copied into a buffer on the GPU
    // as soon as it is drawn and read from there once the GPU is past it, so a read never waits
    // for the screen's frames queued after it. Two bands are always under way (the next is sent
    // in the frame the one before it comes back), so the GPU draws one while the other is read
    // and never waits for a frame to start on more. The held screen is not drawn while bands
    // are under way (see SetGpuBusy): every kProgressSeconds the queue runs dry and a frame
    // shows the progress.
    struct Band {
        int y, rows;
        uint64_t read;
        int frames;
        Clock::time_point sent;
    };
    std::vector<Band> underWay;
    const auto withTarget = [&](auto&& f) {
        RenderTarget* previous = RenderTarget::Active();
        RenderTarget::SetActive(target.get());
        f();
        RenderTarget::SetActive(previous == target.get() ? nullptr : previous);
    };
    int next = 0;
    const auto send = [&] {
        // The last rows go in smaller bands, so what is left to encode once the last band
        // is in (what the save waits for) is small.
        const int left = size.height - next;
        const RectInt rows { 0, next, size.width, std::min({ band, left, std::max(minBand, (left + 1) / 2) }) };
        RectInt read = rows;
        if (pass.complete) {
            Renderer clear;
            clear.Begin(target.get(), Color(0, 0, 0, 1));
            CanvasRenderer::DrawBand(pass, *target, rows);
            read.y = 0;
        }
        withTarget([&] { underWay.push_back({ rows.y, rows.height, Graphics::StartReadPixels(read), 0, Clock::now() }); });
        Trace::Mark("export: band drawn");
        next += rows.height;
    };
    // The GPU starts on the first band before the picture and the encoder are set up.
    send();
    auto picture = std::make_shared<PixelImage>(size.width, size.height, PixelFormat::RGB24);
    // The encoder starts on each band as soon as it is read back, where it can.
    std::unique_ptr<BandedEncode> encode
        = StartBandedPng(picture, { .png = true, .jpegQuality = kShareJpegQuality });
    Clock::time_point lastBack {};
    bool screensFrame = false;
    for (int done = 0; done < size.height;) {
        // One frame at most is the screen's each time: where none is drawn, the bands go on.
        const bool progressDue = !screensFrame && CanvasRenderer::SecondsSinceScreenDrawn() >= kProgressSeconds;
        if (!progressDue)
            while (underWay.size() < 2 && next < size.height)
                send();
        screensFrame = progressDue && underWay.empty();
        hold.SetGpuBusy(!underWay.empty());
        co_await NextFrame {};
        const Clock::time_point now = Clock::now();
        while (!underWay.empty()
            && (Graphics::ReadPixelsReady(underWay.front().read) || ++underWay.front().frames >= kMaxFramesForTheGpu)) {
            const Band b = underWay.front();
            underWay.erase(underWay.begin());
            // The GPU's time for this band: from when it could start on it (when it was sent, or
            // the band before it came back) until it was seen back, a frame late at most.
            const double ms = std::chrono::duration<double, std::milli>(now - std::max(b.sent, lastBack)).count();
            lastBack = now;
            if (ms > 1.0)
                band = std::clamp(static_cast<int>(static_cast<double>(b.rows) * kBandGpuMs / ms), minBand, maxBand);
            withTarget([&] { Graphics::FinishReadPixels(b.read, *picture, 0, b.y); });
            Trace::Mark("export: band read back");
            encode->RowsReady(b.y, b.rows);
            Trace::Mark("export: band handed to the encoder");
            done = b.y + b.rows;
            ShowProgress(60 * done / size.height);
        }
    }
    hold.SetGpuBusy(false);
    target.reset();
    Trace::Mark("export: last band in");

    out.picture = std::move(picture);
    out.encode = std::move(encode);
    out.source = std::move(source);
}

Routine PhotoExport::RenderPreview(glm::ivec2 previewSize, BestPictures& made)
{
    // The export menu shows the picture at about the composition's screen size: a picture of
    // that size, not the photo-sized one with its mip chain, which would take the GPU a long
    // frame to take in. The same quads, scaled, so it shows exactly what was saved.
    const int width = made.picture->Width(), height = made.picture->Height();
    const int pw = std::clamp(previewSize.x, 1, width), ph = std::clamp(previewSize.y, 1, height);
    const CanvasRenderer::OffscreenPass* pass = made.source ? &made.source->pass : nullptr;
    if (!pass || !pass->complete || (pw >= width && ph >= height)) {
        made.preview = made.picture;
        made.source.reset();
        co_return;
    }
    RenderTarget small(pw, ph);
    Renderer clearSmall;
    clearSmall.Begin(&small, Color(0, 0, 0, 1));
    CanvasRenderer::DrawScaled(*pass, small, static_cast<float>(pw) / static_cast<float>(width),
        static_cast<float>(ph) / static_cast<float>(height));
    auto preview = std::make_shared<PixelImage>(pw, ph, PixelFormat::RGB24);
    RenderTarget* previous = RenderTarget::Active();
    RenderTarget::SetActive(&small);
    const uint64_t read = Graphics::StartReadPixels({ 0, 0, pw, ph });
    RenderTarget::SetActive(previous == &small ? nullptr : previous);
    for (int frames = 0; !Graphics::ReadPixelsReady(read) && frames < kMaxFramesForTheGpu; ++frames)
        co_await NextFrame {};
    previous = RenderTarget::Active();
    RenderTarget::SetActive(&small);
    Graphics::FinishReadPixels(read, *preview, 0, 0);
    RenderTarget::SetActive(previous == &small ? nullptr : previous);
    made.preview = std::move(preview);
    made.source.reset();
}

void PhotoExport::Finish(std::shared_ptr<PixelImage> picture, std::shared_ptr<PixelImage> preview,
    const GallerySaveResult& saved, const std::string& fileName, std::vector<uint8_t> png,
    std::shared_ptr<EncodeJob> jpeg)
{
    if (saved.permission == GalleryPermission::Granted) {
        // The gallery keeps an earlier picture of the same name and stores this one under a
        // numbered name; the log says which.
        Log::Info(
            "Photo saved to gallery successfully with name: {}", saved.fileName.empty() ? fileName : saved.fileName);
        if (PhotoExportMenu* menu = photoExportMenu.Get()) {
            menu->Object().SetActive(true);
            menu->ShowSavedPlace(saved.where);
            menu->Set(std::move(picture), std::move(preview));
            menu->SetEncoded(std::move(png), std::move(jpeg));
        } else {
            Log::Warning("PhotoExport has no export menu to open.");
        }
    } else {
        Log::Warning("Failed to save photo to gallery.");
    }
    ShowProgress(100);
    SetSavingTextVisible(false);
}

} // namespace studio
