// An attention effect: the image element on the same object keeps fading, over one second
// each, from one random opaque colour to the next. It starts on the first frame and stops for
// good when its object is deactivated or destroyed (activating it again does not restart it).
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Image.h"

#include <cstdint>
#include <random>

namespace studio {

class ImageColorAnim : public Component {
public:
    // Set in the scene: channels are drawn from minValue (inclusive) up to maxValue (exclusive);
    // when maxValue is not above minValue, every channel is minValue.
    uint8_t minValue = 0;
    uint8_t maxValue = 255;
    // Looked up on the first frame.
    Ref<Image> image;

    // One channel value by the rule above.
    static uint8_t DrawChannel(std::mt19937& random, uint8_t minValue, uint8_t maxValue);
    // The next target: red, green and blue drawn in that order, alpha 1.
    Color NextTargetColor();

    // Seconds per fade, and the wait before the next one starts (so the fade has ended).
    static constexpr float kFadeSeconds = 1.0f;
    static constexpr float kStepSeconds = 1.01f;

protected:
    void Start() override;

private:
    Routine CycleColors();
    std::mt19937 random{std::random_device{}()};
};

} // namespace studio
