#include "backends/web/WebPngEncoder.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/gfx/PngEncoder.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

extern "C" {
void studio_zlib_compress_async(const uint8_t* input, int length, int level, int job);
// 1 when the page took the rows (bottom row first) to its encoding worker, 0 when it has none.
int studio_canvas_encode_async(const uint8_t* rows, int width, int height, int channels, int png, int jpegQuality, int job);
// 1 when the page has workers to deflate a PNG band by band (its answer comes as the canvas
// encoder's, kind 0), 0 when it has none.
int studio_png_bands_begin(int job, int width, int height, int channels);
// Rows [y, y + rows) of the picture, bottom row first, copied out at once.
void studio_png_bands_rows(int job, const uint8_t* rows, int y, int count);
// The job is given up; its bands are let go.
void studio_png_bands_drop(int job);
// 1 when the page read the texture's texels into its encoding worker; 0 when it cannot.
int studio_texture_png_async(uint32_t texture, int width, int height, int topFirst, int job);
int studio_pixels_png_async(const uint8_t* pixels, int width, int height, int job);
}

namespace studio {

namespace {

struct Pending {
    std::shared_ptr<EncodeJob> job;
    int width = 0, height = 0, channels = 0;
    // A JPEG to make from this picture once the PNG is back (a banded job).
    std::shared_ptr<const PixelImage> jpegFrom;
    int jpegQuality = 0;
    // Only the JPEG of this job is wanted here; a PNG answer is not this job's.
    bool jpegOnly = false;
};

std::map<int, Pending>& PendingJobs()
{
    static std::map<int, Pending> jobs;
    return jobs;
}

int NextJobId()
{
    static int next = 1;
    return next++;
}

} // namespace

namespace {

// Rows filtered a slice a frame, so filtering a photo-sized picture never holds the page up.
constexpr size_t kSliceBytes = size_t(8) << 20;

struct Filtering {
    std::shared_ptr<const PixelImage> image;
    std::shared_ptr<EncodeJob> job;
    std::vector<uint8_t> filtered;
    int nextRow = 0;
    int channels = 0;
};

void FilterSlice(std::shared_ptr<Filtering> f)
{
    const PixelImage& image = *f->image;
    const int rows = std::max(1, static_cast<int>(kSliceBytes / image.RowBytes()));
    const int end = std::min(f->nextRow + rows, image.Height());
    PngEncoder::FilterRowRange(image.Data(), image.Width(), image.Height(), f->channels, f->nextRow, end,
        f->filtered.data());
    f->nextRow = end;
    if (end < image.Height()) {
        MainThread::Post([f] { FilterSlice(f); });
        return;
    }
    const int id = NextJobId();
    PendingJobs()[id] = { f->job, image.Width(), image.Height(), f->channels };
    // The page copies the rows before this returns.
    studio_zlib_compress_async(f->filtered.data(), static_cast<int>(f->filtered.size()), 1, id);
}

} // namespace

std::shared_ptr<EncodeJob> WebPngEncoder::Start(std::shared_ptr<const PixelImage> image, EncodeRequest request)
{
    auto job = std::make_shared<EncodeJob>();
    const int channels = image ? BytesPerPixel(image->Format()) : 0;
    const size_t filteredRow = image ? image->RowBytes() + 1 : 0;
    if (!image || image->Width() <= 0 || image->Height() <= 0 || image->ByteSize() != image->RowBytes() * image->Height()
        || filteredRow > (size_t(1) << 31) / static_cast<size_t>(image->Height())) {
        job->Finish(std::nullopt);
        return job;
    }
    // A picture the caller shares while it changes in place (the working copy), with all its
    // pixels on the CPU: the page copies them whole into its worker at once, without asking the
    // GPU. While some are still only on the GPU, its texture is read instead (the same texels).
    if (request.png && request.exact && request.jpegQuality <= 0 && image->Format() == PixelFormat::RGBA32 &&
        request.textureHoldsIt && image->HasCpuPixels() && !image->CpuPixelsPending()) {
        const int id = NextJobId();
        PendingJobs()[id] = { job, image->Width(), image->Height(), channels };
        if (studio_pixels_png_async(image->Data(), image->Width(), image->Height(), id)) {
            job->FinishJpeg(std::nullopt);
            job->MarkPictureTaken();
            return job;
        }
        PendingJobs().erase(id);
    }
    // An exact PNG straight from the texture: the page reads it in bands into its worker, and
    // the app's memory never holds (or makes) a CPU copy of the picture.
    if (request.png && request.exact && request.jpegQuality <= 0 && image->Format() == PixelFormat::RGBA32 &&
        (request.textureHoldsIt || !image->HasCpuPixels()) && image->GpuTexture() != 0 && !image->GpuStale()) {
        const int id = NextJobId();
        PendingJobs()[id] = { job, image->Width(), image->Height(), channels };
        if (studio_texture_png_async(image->GpuTexture(), image->Width(), image->Height(), image->GpuRowsTopFirst() ? 1 : 0, id)) {
            job->FinishJpeg(std::nullopt);
            job->MarkPictureTaken();
            return job;
        }
        PendingJobs().erase(id);
    }
    const int id = NextJobId();
    // The page copies the rows before this returns.
    const int quality = std::clamp(request.jpegQuality, 0, 100);
    // The canvas keeps colour premultiplied, which changes translucent RGBA values: an exact
    // PNG of such a picture takes the filtering road below.
    const bool canvasKeepsIt = !(request.exact && channels == 4);
    if (canvasKeepsIt && studio_canvas_encode_async(image->Data(), image->Width(), image->Height(), channels,
            request.png ? 1 : 0, quality, id)) {
        PendingJobs()[id] = { job, image->Width(), image->Height(), channels };
        job->MarkPictureTaken();
        // The parts not asked for are done at once.
        if (!request.png)
            job->FinishPng(std::nullopt);
        if (quality <= 0)
            job->FinishJpeg(std::nullopt);
        return job;
    }
    job->FinishJpeg(std::nullopt);
    if (!request.png) {
        job->Finish(std::nullopt);
        return job;
    }
    auto f = std::make_shared<Filtering>();
    f->image = std::move(image);
    f->job = job;
    f->channels = channels;
    f->filtered.resize(filteredRow * f->image->Height());
    FilterSlice(f);
    return job;
}

namespace {

class WebBandedEncode final : public BandedEncode {
public:
    WebBandedEncode(int id, std::shared_ptr<const PixelImage> image, std::shared_ptr<EncodeJob> job)
        : id(id)
        , image(std::move(image))
        , job(std::move(job))
    {
    }
    // Given up before every row was in (the export was stopped): the page lets the bands go.
    ~WebBandedEncode() override
    {
        if (handed >= image->Height())
            return;
        studio_png_bands_drop(id);
        PendingJobs().erase(id);
        job->Finish(std::nullopt);
    }
    void RowsReady(int y, int rows) override
    {
        const int y0 = std::max(y, 0), y1 = std::min(y + rows, image->Height());
        if (y1 <= y0)
            return;
        handed += y1 - y0;
        studio_png_bands_rows(id, image->Data() + image->RowBytes() * static_cast<size_t>(y0), y0, y1 - y0);
    }
    std::shared_ptr<EncodeJob> Job() override { return job; }

private:
    int id;
    std::shared_ptr<const PixelImage> image;
    std::shared_ptr<EncodeJob> job;
    int handed = 0;
};

// How long after the PNG of a banded job its JPEG is begun.
constexpr int kJpegDelayMs = 200;

struct LaterJpeg {
    std::shared_ptr<EncodeJob> job;
    std::shared_ptr<const PixelImage> image;
    int quality = 0;
};

void StartLaterJpeg(void* arg)
{
    const std::unique_ptr<LaterJpeg> later(static_cast<LaterJpeg*>(arg));
    const PixelImage& picture = *later->image;
    const int channels = BytesPerPixel(picture.Format());
    const int id = NextJobId();
    // The page copies the rows before this returns.
    if (studio_canvas_encode_async(picture.Data(), picture.Width(), picture.Height(), channels, 0, later->quality, id))
        PendingJobs()[id] = { later->job, picture.Width(), picture.Height(), channels, nullptr, 0, true };
    else
        later->job->FinishJpeg(std::nullopt);
}

} // namespace

std::unique_ptr<BandedEncode> WebPngEncoder::StartBanded(std::shared_ptr<const PixelImage> image, EncodeRequest request)
{
    const int channels = image ? BytesPerPixel(image->Format()) : 0;
    if (!image || !request.png || image->Width() <= 0 || image->Height() <= 0 || (channels != 3 && channels != 4)
        || image->ByteSize() != image->RowBytes() * image->Height()
        || (image->RowBytes() + 1) > (size_t(1) << 31) / static_cast<size_t>(image->Height()))
        return BackgroundPngEncoder::StartBanded(std::move(image), request);
    const int id = NextJobId();
    if (!studio_png_bands_begin(id, image->Width(), image->Height(), channels))
        return BackgroundPngEncoder::StartBanded(std::move(image), request);
    auto job = std::make_shared<EncodeJob>();
    const int quality = std::clamp(request.jpegQuality, 0, 100);
    if (quality <= 0)
        job->FinishJpeg(std::nullopt);
    PendingJobs()[id] = { job, image->Width(), image->Height(), channels, quality > 0 ? image : nullptr, quality, false };
    return std::make_unique<WebBandedEncode>(id, std::move(image), std::move(job));
}

} // namespace studio

extern "C" EMSCRIPTEN_KEEPALIVE void studio_zlib_done(int id, uint8_t* data, int length)
{
    using namespace studio;
    auto& jobs = PendingJobs();
    const auto it = jobs.find(id);
    if (it == jobs.end()) {
        std::free(data);
        return;
    }
    const Pending pending = it->second;
    jobs.erase(it);
    if (length < 0 || !data) {
        Log::Error("PNG: the page's worker could not deflate the picture; it was not saved.");
        pending.job->Finish(std::nullopt);
    } else {
        pending.job->Finish(PngEncoder::Assemble(pending.width, pending.height, pending.channels,
            std::span<const uint8_t>(data, static_cast<size_t>(length))));
    }
    std::free(data);
}

// The encoding worker's answer for one file (kind 0 the PNG, 1 the JPEG, -1 both: the job
// failed), malloc'ed for the app to free; a length of -1 when it was not made.
extern "C" EMSCRIPTEN_KEEPALIVE void studio_canvas_encoded(int id, int kind, uint8_t* data, int length)
{
    using namespace studio;
    std::optional<std::vector<uint8_t>> bytes;
    if (data && length > 0)
        bytes.emplace(data, data + length);
    std::free(data);
    auto& jobs = PendingJobs();
    const auto it = jobs.find(id);
    if (it == jobs.end())
        return;
    const std::shared_ptr<EncodeJob> job = it->second.job;
    if (it->second.jpegOnly && kind == 0)
        return;
    if (it->second.jpegFrom && kind != 1) {
        // A banded PNG: the JPEG is made from the whole picture now, so it never competes with
        // the PNG the save waits for.
        const std::shared_ptr<const PixelImage> image = std::move(it->second.jpegFrom);
        const int quality = it->second.jpegQuality;
        jobs.erase(it);
        job->FinishPng(kind == 0 ? std::move(bytes) : std::nullopt);
        // A moment later, once the PNG is saved: the JPEG's copy of the picture and its canvas
        // would otherwise add to the memory the save needs.
        emscripten_async_call(StartLaterJpeg, new LaterJpeg { job, image, quality }, kJpegDelayMs);
        return;
    }
    if (kind == 0) {
        job->FinishPng(std::move(bytes));
    } else if (kind == 1) {
        job->FinishJpeg(std::move(bytes));
    } else {
        job->FinishJpeg(std::nullopt);
        job->FinishPng(std::nullopt);
    }
    if (job->Done() && job->JpegDone())
        jobs.erase(it);
}
