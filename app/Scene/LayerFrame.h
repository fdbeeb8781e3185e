// The frame a selected sticker or text label shows: its outline, the scale-and-rotate grab at
// the top-right corner, a delete button at the top left and a duplicate button at the bottom
// left, all kept a fingertip's size on the screen however the layer is scaled. Built as the
// layer's first child: the handle object the layer's selection shows and hides.
#pragma once

#include "engine/core/Scene.h"
#include "engine/gfx/Picture.h"

#include <memory>

namespace studio {

namespace icons {
inline constexpr const char* kContentCopy = "\uf18f";
inline constexpr const char* kArrangeBringForward = "\uf03d";
inline constexpr const char* kArrangeSendBackward = "\uf03f";
inline constexpr const char* kResize = "\uf616";
} // namespace icons

// The round picture the frame's controls are drawn with; one is shared by a template's layers.
std::shared_ptr<Picture> LayerFrameDisc();
// Builds the frame under `layer` (which must have no children yet) and returns the handle object.
SceneObject& BuildLayerFrame(Scene& scene, SceneObject& layer, const std::shared_ptr<Picture>& disc);

} // namespace studio
