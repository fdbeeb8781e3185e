/*
 * Routes PNG and JPEG encodes to whatever the platform has set, kept in two function-local statics
 * that start out empty. StartBackgroundPng hands the picture to that encoder, or without one
 * encodes on the spot and returns a finished job. The banded path ends in the same call unless the
 * platform's encoder has its own: it counts rows and starts the job at full height or when asked
 * for it, whichever comes first.
 */
#include "engine/gfx/BackgroundPngEncoder.h"

#include "engine/gfx/PngEncoder.h"

#include <algorithm>

namespace studio {

namespace {
// Starts the whole picture's job once its last row is in.
class WholeWhenFilled final : public BandedEncode {
public:
    WholeWhenFilled(std::shared_ptr<const PixelImage> image, EncodeRequest request)
        : image(std::move(image))
        , request(request)
    {
    }
    void RowsReady(int, int rows) override
    {
        // Counts rows, not positions, so band order doesn't matter: at height 100, bands of 60 and
        // 40 start the job on the second.
        filled += std::max(rows, 0);
        if (image && filled >= image->Height())
            Job();
    }
    std::shared_ptr<EncodeJob> Job() override
    {
        // Kept once made, so asking again returns the same job and does not encode twice.
        if (!job)
            job = StartBackgroundPng(image, request);
        return job;
    }

private:
    std::shared_ptr<const PixelImage> image;
    EncodeRequest request;
    int filled = 0;
    std::shared_ptr<EncodeJob> job;
};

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
        // A null picture still gives a finished job, so polling Done does not wait forever.
        job->Finish(std::nullopt);
        return job;
    }
    job->Finish(request.png ? EncodePng(*image) : std::nullopt,
        request.jpegQuality > 0 ? EncodeJpeg(*image, request.jpegQuality) : std::nullopt);
    return job;
}

std::unique_ptr<BandedEncode> BackgroundPngEncoder::StartBanded(
    std::shared_ptr<const PixelImage> image, EncodeRequest request)
{
    return std::make_unique<WholeWhenFilled>(std::move(image), request);
}

std::unique_ptr<BandedEncode> StartBandedPng(std::shared_ptr<const PixelImage> image, EncodeRequest request)
{
    if (const auto& encoder = PlatformEncoder())
        return encoder->StartBanded(std::move(image), request);
    return std::make_unique<WholeWhenFilled>(std::move(image), request);
}

} // namespace studio
