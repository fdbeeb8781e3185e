#include "engine/gfx/BackgroundPngEncoder.h"

#include "engine/gfx/PngEncoder.h"

namespace studio {

namespace {
std::shared_ptr<BackgroundPngEncoder>& PlatformEncoder()
{
    static std::shared_ptr<BackgroundPngEncoder> encoder;
    return encoder;
}

JpegEncodeFunction& PlatformJpeg()
{
    static JpegEncodeFunction encode;
    return encode;
}
} // namespace

void SetPlatformBackgroundPngEncoder(std::shared_ptr<BackgroundPngEncoder> encoder)
{
    PlatformEncoder() = std::move(encoder);
}

void SetPlatformJpegEncoder(JpegEncodeFunction encode) { PlatformJpeg() = std::move(encode); }

std::optional<std::vector<uint8_t>> EncodeJpeg(const PixelImage& image, int quality)
{
    const JpegEncodeFunction& encode = PlatformJpeg();
    if (!encode || quality <= 0)
        return std::nullopt;
    std::vector<uint8_t> bytes = encode(image, std::min(quality, 100));
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

std::shared_ptr<EncodeJob> StartBackgroundPng(std::shared_ptr<const PixelImage> image, EncodeRequest request)
{
    if (const auto& encoder = PlatformEncoder())
        return encoder->Start(std::move(image), request);
    auto job = std::make_shared<EncodeJob>();
    if (!image) {
        job->Finish(std::nullopt);
        return job;
    }
    job->Finish(request.png ? EncodePng(*image) : std::nullopt,
        request.jpegQuality > 0 ? EncodeJpeg(*image, request.jpegQuality) : std::nullopt);
    return job;
}

} // namespace studio
