/*
 * Gives each device its own epoch and supplies a read-back for devices without GPU buffers: the
 * start only notes the rectangle, and the finish reads it.
 */
#include "engine/gfx/GraphicsDevice.h"

namespace studio {

namespace {
uint32_t NextEpoch()
{
    // Counting starts at 1, so an object whose epoch is still 0 belongs to no device.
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

uint64_t GraphicsDevice::StartReadPixels(RectInt source)
{
    if (source.IsEmpty())
        return 0;
    const uint64_t id = nextDeferredRead++;
    deferredReads[id] = source;
    return id;
}

bool GraphicsDevice::ReadPixelsReady(uint64_t) { return true; }

void GraphicsDevice::FinishReadPixels(uint64_t read, PixelImage& into, int destX, int destY)
{
    const auto it = deferredReads.find(read);
    if (it == deferredReads.end())
        return;
    // Copied out first, since erasing ends the entry's life.
    const RectInt source = it->second;
    deferredReads.erase(it);
    ReadPixels(source, into, destX, destY);
}

} // namespace studio
