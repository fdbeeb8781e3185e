// The editor scene with the photo export added: the export button, the saving indicator, the
// export menu with its share buttons and the rating prompt, on the real editor.
#pragma once

#include "engine/core/Scene.h"

namespace studio {

void BuildExportTestScene(Scene& scene);

} // namespace studio
