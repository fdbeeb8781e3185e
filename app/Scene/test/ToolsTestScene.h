// The editor with the flip buttons and the text tool, plus a lab canvas over it for the tools
// the editor does not host: the crop tool with its own preview, and the shader eraser. The lab
// panels start hidden; ToolsLab's methods show them (scenario calls), and Type feeds typed text
// as a keyboard would.
#pragma once

#include "engine/core/Scene.h"

namespace studio {

void BuildToolsTestScene(Scene& scene);

} // namespace studio
