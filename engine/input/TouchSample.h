// One finger in the current frame.
#pragma once

#include "engine/math/Math.h"

namespace studio {

// The numeric values are part of the contract (scenarios and logs write them as numbers).
enum class TouchStage { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct TouchSample {
    // Screen pixels, origin bottom-left.
    Vector2 position{0, 0};
    // Movement since the last frame, screen pixels; zero in the frame the touch began.
    Vector2 deltaPosition{0, 0};
    TouchStage stage = TouchStage::Began;
    // The platform's id for this finger; stays the same from Began to Ended.
    int fingerId = 0;
};

} // namespace studio
