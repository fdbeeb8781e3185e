// A small scene that shows the engine working on its own: two overlapping pictures (the front
// one half transparent at its edge and draggable), a text label and a button that counts taps.
#pragma once

#include "engine/core/Scene.h"

namespace studio {

void BuildDemoScene(Scene& scene);

} // namespace studio
