/*
 * Works out a size that respects a side limit and a pixel budget, and averages pixels down to such
 * a size. DevicePictureLimits supplies the limits, FitPictureSize turns them into a size, and
 * ShrinkPixels does the averaging with the sizes it is given.
 */
#include "engine/gfx/PictureFit.h"

#include "engine/gfx/GraphicsDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace studio {

int PictureLimits::Side(int requested) const
{
    if (maxSide < 1)
        return requested;
    return requested < 1 ? maxSide : std::min(requested, maxSide);
}

PictureLimits DevicePictureLimits()
{
    PictureLimits limits;
    limits.maxPixels = kPicturePixelBudget;
    if (const GraphicsDevice* device = GraphicsDevice::Current())
        limits.maxSide = device->MaxTextureSize();
    return limits;
}

PictureSize FitPictureSize(int width, int height, PictureLimits limits)
{
    // An empty size is returned as it is, which also keeps the divisions below away from zero.
    if (width < 1 || height < 1)
        return {width, height};
    double scale = 1.0;
    if (limits.maxSide > 0)
        scale = std::min(scale, double(limits.maxSide) / std::max(width, height));
    const double pixels = double(width) * double(height);
    // Pixels grow with the square of the scale, hence the root. 6000x4000 is 24 million, so
    // against 16 million the scale is about 0.8165 and the result rounds to 4899x3266.
    if (limits.maxPixels > 0 && pixels > double(limits.maxPixels))
        scale = std::min(scale, std::sqrt(double(limits.maxPixels) / pixels));
    if (scale >= 1.0)
        return {width, height};
    PictureSize out {std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale)))};
    if (limits.maxSide > 0) {
        out.width = std::min(out.width, limits.maxSide);
        out.height = std::min(out.height, limits.maxSide);
    }
    // Rounding may leave a few pixels over the budget: trim the longer side until it fits.
    while (limits.maxPixels > 0 && uint64_t(out.width) * uint64_t(out.height) > limits.maxPixels) {
        if (out.width >= out.height && out.width > 1)
            --out.width;
        else if (out.height > 1)
            --out.height;
        else
            break;
    }
    return out;
}

// Sums each target cell's source pixels, then divides. It is meant for shrinking: a target cell
// that no source pixel falls into comes out as zeros.
std::vector<uint8_t> ShrinkPixels(const uint8_t* pixels, PictureSize from, PictureSize to, PixelFormat format)
{
    const int bpp = BytesPerPixel(format);
    const bool weighted = format == PixelFormat::RGBA32;
    std::vector<uint8_t> out(size_t(to.width) * to.height * bpp);
    std::vector<int> column(size_t(from.width));
    std::vector<uint32_t> columnCount(size_t(to.width), 0);
    for (int x = 0; x < from.width; ++x) {
        // Each source column belongs to one target column: 5 to 2 gives 0, 0, 0, 1, 1, so the
        // counts are 3 and 2.
        column[x] = int(int64_t(x) * to.width / from.width);
        ++columnCount[column[x]];
    }
    std::vector<uint64_t> sums(size_t(to.width) * 4);
    int sy = 0;
    for (int dy = 0; dy < to.height; ++dy) {
        // The source rows are split without gaps or overlap, as sy carries on from the previous
        // target row: 5 to 2 takes rows 0 to 1, then 2 to 4.
        const int rowEnd = int(int64_t(dy + 1) * from.height / to.height);
        const int rows = rowEnd - sy;
        std::fill(sums.begin(), sums.end(), 0);
        for (; sy < rowEnd; ++sy) {
            const uint8_t* p = pixels + size_t(sy) * from.width * bpp;
            for (int x = 0; x < from.width; ++x, p += bpp) {
                uint64_t* s = &sums[size_t(column[x]) * 4];
                // Without alpha each pixel weighs 1, so s[3] is then the pixel count.
                const uint32_t a = weighted ? p[3] : 1;
                s[0] += uint32_t(p[0]) * a;
                s[1] += uint32_t(p[1]) * a;
                s[2] += uint32_t(p[2]) * a;
                s[3] += a;
            }
        }
        uint8_t* d = out.data() + size_t(dy) * to.width * bpp;
        for (int x = 0; x < to.width; ++x, d += bpp) {
            const uint64_t* s = &sums[size_t(x) * 4];
            const uint64_t count = uint64_t(rows) * columnCount[x];
            if (s[3] == 0) {
                std::memset(d, 0, size_t(bpp));
                continue;
            }
            for (int c = 0; c < 3; ++c)
                d[c] = uint8_t((s[c] + s[3] / 2) / s[3]);
            // Colour is divided by the alpha sum, alpha by the pixel count. Opaque red beside a
            // fully transparent pixel stays 255 red, with alpha (255 + 1) / 2 = 128.
            if (weighted)
                d[3] = uint8_t((s[3] + count / 2) / count);
        }
    }
    return out;
}

} // namespace studio
