// Frame time, advanced by the frame loop at the start of every frame.
#pragma once

#include <cstdint>

namespace studio {

class Time {
public:
    // Seconds since the engine started, at the start of this frame.
    static double time() { return now; }
    // Seconds between the start of the last frame and of this one.
    static float deltaTime() { return delta; }
    // Frames run so far; the first frame is 1.
    static uint64_t frameCount() { return frames; }

private:
    friend class Engine;
    static inline double now = 0;
    static inline float delta = 0;
    static inline uint64_t frames = 0;
};

} // namespace studio
