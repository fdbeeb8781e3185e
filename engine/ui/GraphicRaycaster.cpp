/*
 * Runs the shared graphics hit test limited to its own object's canvas, adding nothing if that
 * canvas is missing or inactive.
 */
#include "engine/ui/GraphicRaycaster.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/UiDrawList.h"

namespace studio {

void GraphicRaycaster::Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) const
{
    const Canvas* canvas = Canvas::Of(Object());
    if (!canvas || !canvas->IsActiveAndEnabled())
        return;
    auto hits = RaycastGraphics(GetScene(), data.position, canvas);
    results.insert(results.end(), hits.begin(), hits.end());
}

} // namespace studio
