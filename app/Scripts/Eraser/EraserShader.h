// The shader eraser's program: it draws its input picture with a disc around "_BrushPos" made
// transparent.
//
//   _BrushPos  (vec4) x, y: the brush centre in picture coordinates, 0..1 across and upwards
//   _BrushSize (float) the brush radius as a fraction of the picture's shorter side; 0 or less
//              erases nothing
// The disc is round in texels whatever the picture's aspect, with a one-texel soft edge. Erased
// means transparent black, written premultiplied, so what the disc keeps is the picture times
// (1 - coverage). Drawing the element on screen through the same material erases the last
// stamp's disc again, which changes nothing that a stamp has not already removed.
#pragma once

#include <memory>

namespace studio {

class Shader;

// A new instance of the program (compiled by the device on first use).
std::shared_ptr<Shader> MakeEraserShader();

} // namespace studio
