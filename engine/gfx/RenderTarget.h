// A GPU-side picture an element can show and a blit can draw into. Its pixels reach the CPU
// only through PixelImage::ReadPixels while it is the active read source.
#pragma once

#include "engine/gfx/Texture.h"

namespace studio {

enum class DepthBuffer { None, Depth24 };

class RenderTarget final : public Texture {
public:
    RenderTarget(int width, int height, PixelFormat format = PixelFormat::RGBA32, DepthBuffer depth = DepthBuffer::None);
    ~RenderTarget() override;

    DepthBuffer Depth() const { return depth; }
    // GPU names, 0 until the device creates them.
    uint32_t GpuTexture() const { return gpuTexture; }
    uint32_t GpuFramebuffer() const { return gpuFramebuffer; }

private:
    friend class GraphicsDevice;
    DepthBuffer depth;
    uint32_t gpuTexture = 0;
    uint32_t gpuFramebuffer = 0;
    uint32_t gpuDepth = 0;
};

} // namespace studio
