// The scene's own pictures, painted in code: the main menu's backdrop and the shapes of the
// controls. Each call returns a new picture; shapes are anti-aliased by their distance to the
// edge. The controls' shapes (rounded rectangles, discs) are painted once per size while one of
// that size lives: the pictures of equal shapes share one set of pixels, which nobody draws into
// (they are tinted by colour).
#pragma once

#include "engine/gfx/Picture.h"

#include <memory>

namespace studio {

// The main menu's backdrop: a vertical gradient with large soft discs.
std::shared_ptr<Picture> PaintMenuBackdropPicture(int width = 270);
// A white rounded rectangle of width x height pixels with corner radius r; tint it by colour.
std::shared_ptr<Picture> PaintRoundedRect(int width, int height, float radius);
// A white disc, or a ring of the given thickness (0: a full disc), `size` pixels across.
std::shared_ptr<Picture> PaintDisc(int size, float ringThickness = 0);

} // namespace studio
