// Marks an object, with everything under it, as an aid drawn over content (a cursor, a handle, a
// selection outline): a content capture leaves it out, while the screen shows it as usual.
#pragma once

#include "engine/core/Component.h"

namespace studio {

class CaptureExcluded : public Component {};

} // namespace studio
