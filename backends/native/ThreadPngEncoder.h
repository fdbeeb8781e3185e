// The native background encoder: each job on its own worker thread, with its own libdeflate
// compressor (compressors are not shared between threads) and libjpeg-turbo for a JPEG. The destructor waits for jobs still
// running, so no thread outlives the encoder.
#pragma once

#include "engine/gfx/BackgroundPngEncoder.h"

#include <thread>
#include <utility>
#include <vector>

namespace studio {

class ThreadPngEncoder final : public BackgroundPngEncoder {
public:
    ThreadPngEncoder() = default;
    ThreadPngEncoder(const ThreadPngEncoder&) = delete;
    ThreadPngEncoder& operator=(const ThreadPngEncoder&) = delete;
    ~ThreadPngEncoder() override;

    std::shared_ptr<EncodeJob> Start(std::shared_ptr<const PixelImage> image, EncodeRequest request) override;

private:
    std::vector<std::pair<std::thread, std::shared_ptr<EncodeJob>>> running;
};

} // namespace studio
