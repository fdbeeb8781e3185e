/*
 * Captures the screen, encodes it as PNG, writes it to the temporary cache folder and offers it
 * through the share sheet. Share only starts the routine; the work happens at the end of the
 * frame, and a failed encoding or write ends it before any sheet opens.
 */
#include "Scripts/ImageSharing/ShareSheetTest.h"

#include "Scripts/PhotoExportMenu.h"
#include "engine/core/Log.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/PngEncoder.h"
#include "engine/input/Screen.h"
#include "engine/services/Services.h"

namespace studio {

void ShareSheetTest::Awake()
{
    RegisterMethod("Share", [this](const std::string&) { Share(); });
}

void ShareSheetTest::Share() { StartRoutine(TakeScreenshotAndShare()); }

Routine ShareSheetTest::TakeScreenshotAndShare()
{
    // The capture must wait until the frame is fully drawn, or it could read an unfinished
    // picture.
    co_await WaitForEndOfFrame {};
    std::optional<std::vector<uint8_t>> png;
    {
        // The inner block ends the capture's scope once the PNG exists, so it is not kept for the
        // rest of the routine.
        auto screen = Graphics::CaptureScreen({ 0, 0, Screen::width(), Screen::height() }, PixelFormat::RGB24);
        screen->Apply();
        png = EncodePng(*screen);
    }
    if (!png) {
        Log::Error("The screen could not be encoded for sharing.");
        co_return;
    }
    Files& files = Services::Files();
    const std::string path = CombinePath(files.TemporaryCachePath(), kShareFileName);
    if (!files.WriteAllBytes(path, *png))
        co_return;
    ShareRequest()
        .AddFile(path)
        .SetSubject("Subject goes here")
        .SetText("Hello world!")
        .SetUrl(kShareSampleUrl)
        .SetCallback([](ShareResult result, const std::string& chosenApp) {
            Log::Info("Share result: {}, selected app: {}", ShareResultName(result), chosenApp);
        })
        .Share();
}

} // namespace studio
