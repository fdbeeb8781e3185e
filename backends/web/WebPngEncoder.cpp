#include "backends/web/WebPngEncoder.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/gfx/PngEncoder.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <map>

extern "C" {
void studio_zlib_compress_async(const uint8_t* input, int length, int level, int job);
// 1 when the page took the rows (bottom row first) to its encoding worker, 0 when it has none.
int studio_canvas_encode_async(const uint8_t* rows, int width, int height, int channels, int png, int jpegQuality, int job);
}

namespace studio {

namespace {

struct Pending {
    std::shared_ptr<EncodeJob> job;
    int width = 0, height = 0, channels = 0;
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
    const int id = NextJobId();
    // The page copies the rows before this returns.
    const int quality = std::clamp(request.jpegQuality, 0, 100);
    // The canvas keeps colour premultiplied, which changes translucent RGBA values: an exact
    // PNG of such a picture takes the filtering road below.
    const bool canvasKeepsIt = !(request.exact && channels == 4);
    if (canvasKeepsIt && studio_canvas_encode_async(image->Data(), image->Width(), image->Height(), channels,
            request.png ? 1 : 0, quality, id)) {
        PendingJobs()[id] = { job, image->Width(), image->Height(), channels };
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
