// The hit tester of one canvas: its raycast-target graphics under a point, front-most first.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/PointerEventData.h"

#include <vector>

namespace studio {

class GraphicRaycaster : public Component {
public:
    // Appends the hits on this object's canvas to results.
    void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) const;
};

} // namespace studio
