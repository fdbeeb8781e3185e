#include "Scripts/CanvasScalerAdjuster.h"

#include "engine/input/Screen.h"
#include "engine/ui/CanvasScaler.h"

#include <cmath>
#include <cstdint>

namespace studio {

float CanvasScalerAdjuster::MatchFor(int widthPixels, int heightPixels, float dotsPerInch)
{
    // The sum of squares in integers (64 bits, so no screen overflows it), the rest in single
    // precision; a density of 0 gives an infinite diagonal.
    const int64_t w = widthPixels, h = heightPixels;
    const int64_t squares = w * w + h * h;
    const float diagonal = std::sqrt(static_cast<float>(squares)) / dotsPerInch;
    const float aspect = static_cast<float>(widthPixels) / static_cast<float>(heightPixels);
    return diagonal >= 7.0f && aspect < 1.6f ? 0.7f : 0.5f;
}

void CanvasScalerAdjuster::AdjustCanvasScale()
{
    if (CanvasScaler* scaler = canvasScaler.Get())
        scaler->matchWidthOrHeight = MatchFor(Screen::width(), Screen::height(), Screen::dpi());
}

} // namespace studio
