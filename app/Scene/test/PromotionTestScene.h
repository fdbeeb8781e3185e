// The editor scene with the promotion cards added, as the app will have it once they are wired
// into the editor's builder.
#pragma once

#include "engine/core/Scene.h"

namespace studio {

void BuildPromotionTestScene(Scene& scene);

} // namespace studio
