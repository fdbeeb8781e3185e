// An element that shows a whole texture (a PixelImage or a render target), a part of it chosen
// by uvRect, tinted by its colour and optionally drawn through a material.
#pragma once

#include "engine/gfx/Material.h"
#include "engine/gfx/Texture.h"
#include "engine/ui/Graphic.h"

#include <memory>

namespace studio {

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    // Texture coordinates shown across the rectangle: 0..1 is the whole texture, y up.
    studio::Rect uvRect{0, 0, 1, 1};
    // Null: the engine's tinted-texture shader.
    std::shared_ptr<Material> material;
};

} // namespace studio
