// An element that shows a Picture (a region of a PixelImage with a pivot) tinted by its colour;
// with no picture it is a plain rectangle of its colour.
#pragma once

#include "engine/gfx/Picture.h"
#include "engine/ui/Graphic.h"

#include <memory>

namespace studio {

class Image : public Graphic {
public:
    std::shared_ptr<Picture> picture;
    // Draw the picture at its own aspect ratio, as large as fits the rectangle.
    bool preserveAspect = false;

    // The rectangle the picture fills, in the element's local space: the local rectangle, or
    // with preserveAspect the largest part of it with the picture's aspect, placed by the pivot.
    studio::Rect DrawnRect() const;
};

} // namespace studio
