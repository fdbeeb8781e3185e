// PNG encodes away from the main thread, so a large picture never holds a frame up.
//
// The platform says how (a worker thread natively, a Web Worker in the browser) by setting its
// encoder at start-up. Without one, Start encodes at once on the calling thread, so the result
// is the same everywhere and only the waiting differs.
//
// A job is polled from the main thread (Done, then Take); the picture it was given stays
// untouched until it is done, which the shared pointer guarantees.
#pragma once

#include "engine/gfx/PixelImage.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace studio {

class EncodeJob {
public:
    bool Done() const { return done.load(std::memory_order_acquire); }
    // The file, once done; empty when the encode failed. Call once.
    std::optional<std::vector<uint8_t>> Take()
    {
        std::lock_guard lock(mutex);
        return std::move(bytes);
    }
    // Set by the encoder, from any thread, once.
    void Finish(std::optional<std::vector<uint8_t>> result)
    {
        {
            std::lock_guard lock(mutex);
            bytes = std::move(result);
        }
        done.store(true, std::memory_order_release);
    }

private:
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::optional<std::vector<uint8_t>> bytes;
};

class BackgroundPngEncoder {
public:
    virtual ~BackgroundPngEncoder() = default;
    virtual std::shared_ptr<EncodeJob> Start(std::shared_ptr<const PixelImage> image) = 0;
};

// Main thread only; null goes back to encoding on the calling thread.
void SetPlatformBackgroundPngEncoder(std::shared_ptr<BackgroundPngEncoder> encoder);
// A PNG of the picture through the platform's background encoder (see above).
std::shared_ptr<EncodeJob> StartBackgroundPng(std::shared_ptr<const PixelImage> image);

} // namespace studio
