#include "engine/gfx/BackgroundPngEncoder.h"

#include "engine/gfx/PngEncoder.h"

namespace studio {

namespace {
std::shared_ptr<BackgroundPngEncoder>& PlatformEncoder()
{
    static std::shared_ptr<BackgroundPngEncoder> encoder;
    return encoder;
}
} // namespace

void SetPlatformBackgroundPngEncoder(std::shared_ptr<BackgroundPngEncoder> encoder)
{
    PlatformEncoder() = std::move(encoder);
}

std::shared_ptr<EncodeJob> StartBackgroundPng(std::shared_ptr<const PixelImage> image)
{
    if (const auto& encoder = PlatformEncoder())
        return encoder->Start(std::move(image));
    auto job = std::make_shared<EncodeJob>();
    job->Finish(image ? EncodePng(*image) : std::nullopt);
    return job;
}

} // namespace studio
