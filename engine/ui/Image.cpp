#include "engine/ui/Image.h"

namespace studio {

studio::Rect Image::DrawnRect() const
{
    const studio::Rect r = Rect().LocalRect();
    if (!preserveAspect || !picture || picture->region.width <= 0 || picture->region.height <= 0 || r.width == 0
        || r.height == 0)
        return r;
    const float aspect = picture->region.width / picture->region.height;
    Vector2 size = r.Size();
    if (std::abs(size.x) / std::abs(size.y) > aspect)
        size.x = size.y * aspect * (size.x * size.y < 0 ? -1.0f : 1.0f);
    else
        size.y = size.x / aspect * (size.x * size.y < 0 ? -1.0f : 1.0f);
    // The spare room is split by the pivot, so the picture stays where the pivot holds it.
    const Vector2 pivot = Rect().pivot;
    const Vector2 min = r.Min() + (r.Size() - size) * pivot;
    return {min.x, min.y, size.x, size.y};
}

} // namespace studio
