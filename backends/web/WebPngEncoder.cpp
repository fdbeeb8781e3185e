#include "backends/web/WebPngEncoder.h"

#include "engine/core/Log.h"
#include "engine/gfx/PngEncoder.h"

#include <emscripten/emscripten.h>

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

std::shared_ptr<EncodeJob> WebPngEncoder::Start(std::shared_ptr<const PixelImage> image)
{
    static int nextId = 1;
    auto job = std::make_shared<EncodeJob>();
    const int channels = image ? BytesPerPixel(image->Format()) : 0;
    std::vector<uint8_t> filtered
        = image ? PngEncoder::FilterRows(image->Data(), image->Width(), image->Height(), channels) : std::vector<uint8_t> {};
    if (filtered.empty()) {
        job->Finish(std::nullopt);
        return job;
    }
    const int id = nextId++;
    PendingJobs()[id] = { job, image->Width(), image->Height(), channels };
    // The page copies the rows before this returns.
    studio_zlib_compress_async(filtered.data(), static_cast<int>(filtered.size()), 1, id);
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
