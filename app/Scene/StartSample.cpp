/*
 * Fetches the sample picture from the bundled catalogue and puts it into the image set in the
 * scene. Start launches a routine that waits one frame, builds the location and loads it, over the
 * web when STUDIO_CATALOGUE_URL is defined and through the gallery otherwise. Both ways end in
 * Show, which checks the result.
 */
#include "Scene/StartSample.h"

#include "Scene/CatalogueLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/gfx/Picture.h"
#include "engine/services/Services.h"

#include <memory>

namespace studio {

void StartSample::Start()
{
    StartRoutine(LoadAfterTheFirstFrame());
}

Routine StartSample::LoadAfterTheFirstFrame()
{
    co_await NextFrame{};
    std::string location = BundledCatalogueLocation();
    // An empty location gets no slash, leaving the bare file name rather than a path from the
    // root.
    if (!location.empty() && location.back() != '/')
        location += '/';
    location += kFileName;
#if defined(STUDIO_CATALOGUE_URL)
    const WebImageResponse response = co_await Services::Web().GetImage(location);
    if (!response.success)
        Log::Warning("The start screen's sample {} could not be fetched: {}", location, response.error);
    Show(response.success ? response.image : nullptr, location);
#else
    // Mipmapped: the sample is drawn at anything from a phone's third to a desktop's full height.
    PictureLoadOptions options;
    options.mips = MipChain::Full;
    // The load can outlast this component, so the callback holds a Ref and does nothing once Get
    // returns null.
    const Ref<StartSample> self(this);
    Services::Gallery().LoadImageAtPathAsync(location, options, [self, location](std::unique_ptr<PixelImage> picture) {
        if (StartSample* sample = self.Get())
            sample->Show(std::shared_ptr<PixelImage>(std::move(picture)), location);
    });
#endif
}

void StartSample::Show(std::shared_ptr<PixelImage> picture, const std::string& location)
{
    Image* shown = image.Get();
    if (!shown)
        return;
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0) {
        Log::Warning("The start screen's sample {} cannot be loaded; the preview stays empty.", location);
        return;
    }
    shown->picture = Picture::Whole(std::move(picture));
    // The colour tints the picture, so the empty card's tone must give way to white.
    shown->color = Color::White();
}

} // namespace studio
