// The browser's background PNG encoder: the rows are filtered here (a slice a frame), deflated by fflate in a Web
// Worker, and the file assembled here when the worker answers (on the main thread, between
// frames). Level 1, as the page's synchronous encode.
#pragma once

#include "engine/gfx/BackgroundPngEncoder.h"

namespace studio {

class WebPngEncoder final : public BackgroundPngEncoder {
public:
    std::shared_ptr<EncodeJob> Start(std::shared_ptr<const PixelImage> image) override;
};

} // namespace studio
