/*
 * Runs each encode on a thread of its own and reports through the shared EncodeJob, which the
 * caller and the worker both hold. Start also clears away finished threads; the destructor joins
 * the rest.
 */
#include "backends/native/ThreadPngEncoder.h"

#include "backends/native/DeflateCompressor.h"
#include "backends/native/NativeGallery.h"
#include "engine/gfx/PngEncoder.h"

#include <algorithm>

namespace studio {

ThreadPngEncoder::~ThreadPngEncoder()
{
    for (auto& [thread, job] : running)
        thread.join();
}

std::shared_ptr<EncodeJob> ThreadPngEncoder::Start(std::shared_ptr<const PixelImage> image, EncodeRequest request)
{
    // Threads of finished jobs are joined here, so the list stays as short as the jobs under way.
    std::erase_if(running, [](auto& entry) {
        if (!entry.second->Done() || !entry.second->JpegDone())
            return false;
        // Joined before the entry is erased, since destroying a joinable std::thread ends the
        // program.
        entry.first.join();
        return true;
    });
    auto job = std::make_shared<EncodeJob>();
    std::thread worker([image = std::move(image), job, request] {
        if (!image) {
            job->Finish(std::nullopt);
            return;
        }
        std::optional<std::vector<uint8_t>> png, jpeg;
        if (request.png) {
            DeflateCompressor deflate;
            png = PngEncoder(deflate).Encode(*image);
        }
        // Handed over before the JPEG is begun, so whoever needs only the PNG does not wait for
        // both.
        job->FinishPng(std::move(png));
        // Zero or less means no JPEG; 120 is encoded as 100.
        if (request.jpegQuality > 0)
            if (std::vector<uint8_t> bytes = NativeGallery::EncodeJpeg(*image, std::min(request.jpegQuality, 100));
                !bytes.empty())
                jpeg = std::move(bytes);
        job->FinishJpeg(std::move(jpeg));
    });
    running.emplace_back(std::move(worker), job);
    return job;
}

} // namespace studio
