// Whether a press lands on the editing area itself or on something drawn over it (a dialog, a
// toast, a menu or panel button): the pixel tools act only on the former.
#pragma once

#include "engine/math/Math.h"

namespace studio {

class SceneObject;

// True when the front-most raycast target under the screen point (pixels, origin bottom-left) is
// neither the editing area nor inside it. Nothing hit at all counts as the editing area's own.
bool IsOverOtherUi(const SceneObject& editingArea, Vector2 screenPoint);

} // namespace studio
