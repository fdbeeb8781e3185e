/*
 * Passes static calls on to the current device and supplies an answer when there is none. Those
 * answers let callers run on without a GPU: sizes are 0, handles are 0, and fences and reads count
 * as done, so a polling loop ends. Only Blit and CaptureScreen add steps of their own around the
 * device call.
 */
#include "engine/gfx/Graphics.h"

#include "engine/gfx/GraphicsDevice.h"

namespace studio {

void Graphics::Blit(const Texture& source, RenderTarget* target, const Material* material)
{
    GraphicsDevice* d = GraphicsDevice::Current();
    if (!d)
        return;
    if (target && &source == target) {
        // Sampling the texture being drawn into is undefined in GL: copy it first.
        auto copy = RenderTarget::GetTemporary(target->Width(), target->Height(), target->Format());
        // This copy is made without the material, so its shader is applied once, in the second
        // blit.
        d->Blit(source, copy.get(), nullptr);
        d->Blit(*copy, target, material);
        RenderTarget::ReleaseTemporary(std::move(copy));
        return;
    }
    d->Blit(source, target, material);
}

std::unique_ptr<PixelImage> Graphics::CaptureScreen(RectInt rect, PixelFormat format)
{
    auto image = std::make_unique<PixelImage>(rect.width, rect.height, format);
    if (GraphicsDevice* d = GraphicsDevice::Current()) {
        RenderTarget* previous = RenderTarget::Active();
        // ReadPixels takes the active read source, so the screen (null) is made active for the
        // read and the caller's target is put back afterwards.
        RenderTarget::SetActive(nullptr);
        d->ReadPixels(rect, *image, 0, 0);
        RenderTarget::SetActive(previous);
    }
    return image;
}

bool Graphics::CopyScreen(RectInt rect, RenderTarget& target)
{
    GraphicsDevice* d = GraphicsDevice::Current();
    if (!d)
        return false;
    d->CopyScreen(rect, target);
    return true;
}

int Graphics::ScreenWidth()
{
    const GraphicsDevice* d = GraphicsDevice::Current();
    return d ? d->ScreenWidth() : 0;
}

int Graphics::ScreenHeight()
{
    const GraphicsDevice* d = GraphicsDevice::Current();
    return d ? d->ScreenHeight() : 0;
}

int Graphics::MaxTextureSize()
{
    const GraphicsDevice* d = GraphicsDevice::Current();
    // The fallback is 16384 rather than 0, so sizes computed from it stay usable.
    return d ? d->MaxTextureSize() : kNoDeviceTextureLimit;
}

uint64_t Graphics::InsertFence()
{
    GraphicsDevice* d = GraphicsDevice::Current();
    return d ? d->InsertFence() : 0;
}

bool Graphics::FenceReached(uint64_t fence)
{
    GraphicsDevice* d = GraphicsDevice::Current();
    // True without a device: no work is queued, and a caller waiting for false to change would
    // wait forever.
    return !d || d->FenceReached(fence);
}

uint64_t Graphics::StartReadPixels(RectInt source)
{
    GraphicsDevice* d = GraphicsDevice::Current();
    return d ? d->StartReadPixels(source) : 0;
}

bool Graphics::ReadPixelsReady(uint64_t read)
{
    GraphicsDevice* d = GraphicsDevice::Current();
    return !d || d->ReadPixelsReady(read);
}

void Graphics::FinishReadPixels(uint64_t read, PixelImage& into, int destX, int destY)
{
    // Without a device the picture is left as it was.
    if (GraphicsDevice* d = GraphicsDevice::Current())
        d->FinishReadPixels(read, into, destX, destY);
}

} // namespace studio
