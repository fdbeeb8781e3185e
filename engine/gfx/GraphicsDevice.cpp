#include "engine/gfx/GraphicsDevice.h"

namespace studio {

namespace {
uint32_t NextEpoch()
{
    static uint32_t last = 0;
    return ++last;
}
} // namespace

GraphicsDevice::GraphicsDevice() : epoch(NextEpoch()) {}

GraphicsDevice::~GraphicsDevice()
{
    if (current == this)
        current = nullptr;
}

} // namespace studio
