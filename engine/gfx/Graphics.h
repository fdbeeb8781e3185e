// Blits and screen captures on the current device.
#pragma once

#include "engine/gfx/Material.h"
#include "engine/gfx/PixelImage.h"
#include "engine/gfx/RenderTarget.h"

#include <memory>

namespace studio {

class Graphics {
public:
    // Draws a picture or render target into a target (null = the screen), scaled to fill it and
    // replacing what was there, through a material's shader when one is given. Blitting a target
    // into itself goes through a temporary copy.
    static void Blit(const Texture& source, RenderTarget* target, const Material* material = nullptr);

    // A rectangle of the drawn frame (screen pixels, origin bottom-left) as a new picture, read
    // from the screen whatever the active read source is. Call it once the frame is drawn (a
    // routine after WaitForEndOfFrame). Without a device the picture is transparent black.
    static std::unique_ptr<PixelImage> CaptureScreen(RectInt rect, PixelFormat format = PixelFormat::RGB24);
    // A rectangle of the drawn screen into a render target, scaled to fill it (nearest texel),
    // without the pixels leaving the GPU. False without a device.
    static bool CopyScreen(RectInt rect, RenderTarget& target);

    // The screen's size in pixels, 0 without a device.
    static int ScreenWidth();
    static int ScreenHeight();
    // The device's largest texture side; without a device, kNoDeviceTextureLimit (CPU pictures
    // have no such limit, and tests of sizing rules still see one).
    static constexpr int kNoDeviceTextureLimit = 16384;
    static int MaxTextureSize();
    // The device's fences (see GraphicsDevice); without a device every fence is reached.
    static uint64_t InsertFence();
    static bool FenceReached(uint64_t fence);
    // The device's buffered read-back (see GraphicsDevice); without a device nothing is read.
    static uint64_t StartReadPixels(RectInt source);
    static bool ReadPixelsReady(uint64_t read);
    static void FinishReadPixels(uint64_t read, PixelImage& into, int destX, int destY);
};

} // namespace studio
