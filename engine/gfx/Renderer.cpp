/*
 * Clears the target at once in Begin but holds the quads back until Flush, which goes through the
 * same static Draw.
 */
#include "engine/gfx/Renderer.h"

#include "engine/gfx/GraphicsDevice.h"

namespace studio {

void Renderer::Begin(RenderTarget* into, std::optional<Color> clear)
{
    target = into;
    quads.clear();
    if (clear)
        if (GraphicsDevice* d = GraphicsDevice::Current())
            d->Clear(target, *clear);
}

void Renderer::Flush()
{
    Draw(quads, target);
    // The target stays set, so quads added after a flush still go to it until another Begin.
    quads.clear();
}

void Renderer::Draw(std::span<const DrawQuad> list, RenderTarget* into)
{
    if (list.empty())
        return;
    if (GraphicsDevice* d = GraphicsDevice::Current())
        d->DrawQuads(list, into);
}

} // namespace studio
