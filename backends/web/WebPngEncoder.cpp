#include "backends/web/WebPngEncoder.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/gfx/PngEncoder.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <map>

extern "C" void studio_zlib_compress_async(const uint8_t* input, int length, int level, int job);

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
    static int nextId = 1;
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
    const int id = nextId++;
    PendingJobs()[id] = { f->job, image.Width(), image.Height(), f->channels };
    // The page copies the rows before this returns.
    studio_zlib_compress_async(f->filtered.data(), static_cast<int>(f->filtered.size()), 1, id);
}

} // namespace

std::shared_ptr<EncodeJob> WebPngEncoder::Start(std::shared_ptr<const PixelImage> image)
{
    auto job = std::make_shared<EncodeJob>();
    const int channels = image ? BytesPerPixel(image->Format()) : 0;
    const size_t filteredRow = image ? image->RowBytes() + 1 : 0;
    if (!image || image->Width() <= 0 || image->Height() <= 0 || image->ByteSize() != image->RowBytes() * image->Height()
        || filteredRow > (size_t(1) << 31) / static_cast<size_t>(image->Height())) {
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
