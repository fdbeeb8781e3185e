// The catalogue data asset: picture groups in display order, each with a name that analytics
// receives with every selection. The menus only read it; its pictures are shared, never changed.
#pragma once

#include "engine/gfx/Picture.h"

#include <memory>
#include <string>
#include <vector>

namespace studio {

// A plain value record, serialisable inside the asset.
struct ImageGroup {
    std::string GroupName;
    // In display order; a picture meant for stickers fills its own texture.
    std::vector<std::shared_ptr<Picture>> Images;
};

class ImagesContainerSO {
public:
    // Where the editor's create-asset menu lists this asset type.
    static constexpr const char* kCreateAssetMenuPath = "My Custom/Images Container";

    std::vector<ImageGroup> ImageGroups;
};

} // namespace studio
