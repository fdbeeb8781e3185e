/*
 * Classes the screen as phone or tablet by pixel size and physical diagonal, and on a tablet
 * overwrites the preview's size and position at start.
 */
#include "Scripts/DeviceChecker.h"

#include "engine/core/Log.h"
#include "engine/input/Screen.h"

#include <algorithm>
#include <cmath>

namespace studio {

bool ChangeSizeOfExportedImageIfTablet::IsTablet()
{
    return IsTablet(Screen::width(), Screen::height(), Screen::dpi());
}

bool ChangeSizeOfExportedImageIfTablet::IsTablet(int widthPixels, int heightPixels, float dpi)
{
    // Tested before the density, so a 480 x 320 screen reporting 0 dpi is still a phone.
    if (std::max(widthPixels, heightPixels) < 800)
        return false;
    // Single precision on purpose: a density of 0 gives infinity, which counts as large.
    const float w = static_cast<float>(widthPixels) / dpi;
    const float h = static_cast<float>(heightPixels) / dpi;
    // 1600 x 2560 at 320 dpi is 5 x 8 inches, about 9.4 across: a tablet.
    const float diagonal = std::sqrt(w * w + h * h);
    return diagonal >= 6.5f;
}

void ChangeSizeOfExportedImageIfTablet::Start()
{
    if (!IsTablet()) {
        Log::Info("This is a phone");
        return;
    }
    Log::Info("This is a tablet");
    if (UiRect* preview = exportedImageRect.Get()) {
        preview->sizeDelta = kTabletPreviewSize;
        preview->anchoredPosition = kTabletPreviewPosition;
    } else {
        Log::Warning("ChangeSizeOfExportedImageIfTablet has no preview to enlarge.");
    }
}

} // namespace studio
