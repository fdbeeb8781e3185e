// The browser's background encoder. Where the page can (a Web Worker with OffscreenCanvas), the
// rows go to a worker that hands them to the browser's own PNG and JPEG encoders, so the main
// thread only copies them out. Elsewhere the rows are filtered here (a slice a frame), deflated by
// fflate in a Web Worker at level 1, and the file assembled here when the worker answers; no JPEG
// is made on that road.
#pragma once

#include "engine/gfx/BackgroundPngEncoder.h"

namespace studio {

class WebPngEncoder final : public BackgroundPngEncoder {
public:
    std::shared_ptr<EncodeJob> Start(std::shared_ptr<const PixelImage> image, EncodeRequest request) override;
};

} // namespace studio
