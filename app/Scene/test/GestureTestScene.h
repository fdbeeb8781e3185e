// A small scene for the hand tools on their own: a user image that takes drags, pinches and the
// eraser (with its working copy, cursor and magnifier), a sticker with its scale-and-rotate
// handle, and the tools panel that decides what a press may select. Screen units are pixels (no
// canvas scaler), so scenario coordinates read directly.
//
//   UserImageContainer  500 x 700 at the screen's centre; working copy 250 x 350
//   Sticker             200 x 200, centre 250 right of and 600 above the screen's centre;
//                       its grab graphic "StickerGrab" 100 right of the sticker's centre
//   ZoomBox             the magnifier's 200 x 200 box; EraserCursor the brush cursor
#pragma once

#include "engine/core/Scene.h"

namespace studio {

void BuildGestureTestScene(Scene& scene);

} // namespace studio
