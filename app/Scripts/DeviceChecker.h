// The tablet rule of the export menu: on a large screen the preview of the exported picture
// is enlarged and moved, once per scene load, on the component's first frame.
#pragma once

#include "Scripts/CorvaneUtilityClasses/UiRectRef.h"
#include "engine/core/Component.h"

namespace studio {

class ChangeSizeOfExportedImageIfTablet : public Component {
public:
    // Set in the scene: the export menu's preview image.
    UiRectRef exportedImageRect;

    // Layout units of the export menu's canvas.
    static constexpr Vector2 kTabletPreviewSize { 300, 532 };
    static constexpr Vector2 kTabletPreviewPosition { 0, -717 };

    // From the screen's pixel size and density.
    static bool IsTablet();
    // A screen whose longer side is at least 800 pixels and whose diagonal is at least 6.5
    // inches. An unknown density (0) makes the diagonal infinite.
    static bool IsTablet(int widthPixels, int heightPixels, float dpi);

protected:
    void Start() override;
};

} // namespace studio
