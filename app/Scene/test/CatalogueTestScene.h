// The editor scene with the catalogue added by its own builder, as the app will have it: the
// scenario tests of the catalogue menus and premium walls run on it.
#pragma once

#include "engine/core/Scene.h"

namespace studio {

void BuildCatalogueTestScene(Scene& scene);

} // namespace studio
