#include "Scripts/ImageColorAnim.h"

#include "engine/core/Log.h"
#include "engine/core/Tween.h"

namespace studio {

uint8_t ImageColorAnim::DrawChannel(std::mt19937& random, uint8_t low, uint8_t high)
{
    if (high <= low)
        return low;
    std::uniform_int_distribution<int> channel(low, high - 1);
    return static_cast<uint8_t>(channel(random));
}

Color ImageColorAnim::NextTargetColor()
{
    // Drawn one after the other so the order of the draws is fixed: red, green, blue.
    const uint8_t r = DrawChannel(random, minValue, maxValue);
    const uint8_t g = DrawChannel(random, minValue, maxValue);
    const uint8_t b = DrawChannel(random, minValue, maxValue);
    return Color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

void ImageColorAnim::Start() { StartRoutine(CycleColors()); }

Routine ImageColorAnim::CycleColors()
{
    image = GetComponent<Image>();
    if (!image) {
        Log::Warning("ImageColorAnim on {} has no image element to colour.", Object().Name());
        co_return;
    }
    for (;;) {
        // Looked up each round: the image element may be removed while its object lives on.
        Image* target = image.Get();
        if (!target)
            co_return;
        Tween::To(Ref<Handled>(target), [target] { return target->color; }, [target](Color c) { target->color = c; },
            NextTargetColor(), kFadeSeconds)
            .SetEase(Ease::Linear);
        co_await WaitForSeconds{kStepSeconds};
    }
}

} // namespace studio
