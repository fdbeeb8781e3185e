// Pictures that come from outside (photos, downloads) may be larger than the device takes: a
// side beyond the GPU's largest texture, or more pixels than the memory budget. They are scaled
// down to fit before upload, aspect ratio kept, rather than becoming a blank layer.
#pragma once

#include "engine/gfx/PixelImage.h"

#include <cstdint>
#include <vector>

namespace studio {

// 16 megapixels, 64 MB as RGBA: a phone camera's photo, and the decoders' own budget.
inline constexpr uint64_t kPicturePixelBudget = 16ull * 1000 * 1000;

struct PictureLimits {
    int maxSide = 0;        // below 1: none
    uint64_t maxPixels = 0; // 0: none

    // The longest side a load may produce: the smaller of the caller's (below 1: none) and ours.
    int Side(int requested) const;
};

struct PictureSize {
    int width = 0, height = 0;
    friend constexpr bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The current device's largest texture side and the pixel budget (no side limit without a device).
PictureLimits DevicePictureLimits();

// (width, height) scaled down to fit the limits, the aspect ratio kept as closely as whole pixels
// allow and each side at least 1; unchanged when it fits.
PictureSize FitPictureSize(int width, int height, PictureLimits limits);

// Area-average shrink of pixels in the given format (rows in either order; the order is kept).
// RGBA colour is weighted by alpha, so hidden colour under transparent pixels does not bleed.
std::vector<uint8_t> ShrinkPixels(const uint8_t* pixels, PictureSize from, PictureSize to, PixelFormat format);

} // namespace studio
