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
    // Where the page has its band workers, each band is filtered and deflated in one of them as
    // soon as it is handed over, several at once; the file is joined here once the last is back,
    // and the JPEG (if asked for) is made from the whole picture after that.
    std::unique_ptr<BandedEncode> StartBanded(std::shared_ptr<const PixelImage> image, EncodeRequest request) override;
};

} // namespace studio
