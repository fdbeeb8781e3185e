// What an image element shows: a region of a PixelImage (pixels, origin bottom-left) with a
// pivot in 0..1 of that region.
#pragma once

#include "engine/gfx/PixelImage.h"
#include "engine/math/Math.h"

#include <memory>

namespace studio {

struct Picture {
    std::shared_ptr<PixelImage> image;
    Rect region;
    Vector2 pivot{0.5f, 0.5f};
    // Every texel of the region has full alpha: drawn untinted over the whole screen, nothing
    // under it shows, so the screen's draw leaves that out. Set by whoever paints it so.
    bool opaque = false;

    // The whole picture, pivot at its centre.
    static std::shared_ptr<Picture> Whole(std::shared_ptr<PixelImage> image)
    {
        auto p = std::make_shared<Picture>();
        p->region = {0, 0, static_cast<float>(image->Width()), static_cast<float>(image->Height())};
        p->image = std::move(image);
        return p;
    }
};

} // namespace studio
