#include "backends/native/ThreadPngEncoder.h"

#include "backends/native/DeflateCompressor.h"
#include "engine/gfx/PngEncoder.h"

namespace studio {

ThreadPngEncoder::~ThreadPngEncoder()
{
    for (auto& [thread, job] : running)
        thread.join();
}

std::shared_ptr<EncodeJob> ThreadPngEncoder::Start(std::shared_ptr<const PixelImage> image)
{
    // Threads of finished jobs are joined here, so the list stays as short as the jobs under way.
    std::erase_if(running, [](auto& entry) {
        if (!entry.second->Done())
            return false;
        entry.first.join();
        return true;
    });
    auto job = std::make_shared<EncodeJob>();
    std::thread worker([image = std::move(image), job] {
        if (!image) {
            job->Finish(std::nullopt);
            return;
        }
        DeflateCompressor deflate;
        job->Finish(PngEncoder(deflate).Encode(*image));
    });
    running.emplace_back(std::move(worker), job);
    return job;
}

} // namespace studio
