// A GPU-side picture an element can show and a blit can draw into. Its pixels reach the CPU
// only through PixelImage::ReadPixels while it is the active read source.
//
// The GPU objects are made when a device is current (at construction, or lazily on first use)
// and released by the destructor. A new target starts transparent black. Its texels hold
// premultiplied alpha, as every GPU picture here does.
#pragma once

#include "engine/gfx/Texture.h"

#include <memory>

namespace studio {

enum class DepthBuffer { None, Depth24 };

class RenderTarget final : public Texture {
public:
    RenderTarget(int width, int height, PixelFormat format = PixelFormat::RGBA32, DepthBuffer depth = DepthBuffer::None);
    ~RenderTarget() override;

    DepthBuffer Depth() const { return depth; }
    // GPU names, 0 until the device creates them.
    uint32_t GpuTexture() const override { return gpuTexture; }
    uint32_t GpuFramebuffer() const { return gpuFramebuffer; }

    // The source PixelImage::ReadPixels reads from: a render target, or null for the screen.
    // A target destroyed while active leaves the screen active.
    static void SetActive(RenderTarget* target);
    static RenderTarget* Active();

    // A scratch target of this size from a small pool; hand it back with ReleaseTemporary.
    // Its contents are undefined.
    static std::unique_ptr<RenderTarget> GetTemporary(int width, int height, PixelFormat format = PixelFormat::RGBA32,
                                                      DepthBuffer depth = DepthBuffer::None);
    static void ReleaseTemporary(std::unique_ptr<RenderTarget> target);
    // Frees the pool; the backend calls it before it tears its device down.
    static void ClearTemporaryPool();

private:
    friend class GraphicsDevice;
    DepthBuffer depth;
    uint32_t gpuTexture = 0;
    uint32_t gpuFramebuffer = 0;
    uint32_t gpuDepth = 0;
    uint32_t gpuEpoch = 0;
};

} // namespace studio
