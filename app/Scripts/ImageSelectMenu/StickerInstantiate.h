// Adds stickers to the sticker layer: each one a raw-image element made from the sticker
// template, showing a picture's whole texture at its native pixel size.
#pragma once

#include "Scripts/ImageSelectMenu/ObjectTemplate.h"
#include "engine/core/Component.h"
#include "engine/gfx/Picture.h"

#include <memory>

namespace studio {

class StickerInstantiate : public Component {
public:
    // Set in the scene: the sticker layer, and the sticker template (a raw-image root).
    Ref<SceneObject> container;
    ObjectTemplate stickerPrefab;

    // The new sticker, last child of container; null when nothing could be made.
    SceneObject* InstantiateSticker(const std::shared_ptr<Picture>& picture);
};

} // namespace studio
