#include "engine/gfx/RenderTarget.h"

#include "engine/gfx/GraphicsDevice.h"

#include <vector>

namespace studio {

namespace {
Ref<RenderTarget> activeTarget;

// Small on purpose: temporaries are for a blit or two within a frame.
constexpr size_t kTemporaryPoolSize = 4;
// Never destroyed: at exit the handle table its targets live in may already be gone (and so is
// the GPU context). ClearTemporaryPool frees them while that still matters.
std::vector<std::unique_ptr<RenderTarget>>& TemporaryPool()
{
    static auto* pool = new std::vector<std::unique_ptr<RenderTarget>>();
    return *pool;
}
} // namespace

RenderTarget::RenderTarget(int w, int h, PixelFormat f, DepthBuffer d)
    : Texture(std::max(w, 0), std::max(h, 0), f), depth(d)
{
    if (GraphicsDevice* device = GraphicsDevice::Current())
        device->Create(*this);
}

RenderTarget::~RenderTarget()
{
    if (gpuFramebuffer || gpuTexture || gpuDepth)
        if (GraphicsDevice* device = GraphicsDevice::Current())
            device->Release(*this);
}

void RenderTarget::SetActive(RenderTarget* target) { activeTarget = target; }

RenderTarget* RenderTarget::Active() { return activeTarget.Get(); }

std::unique_ptr<RenderTarget> RenderTarget::GetTemporary(int w, int h, PixelFormat f, DepthBuffer d)
{
    auto& pool = TemporaryPool();
    for (auto it = pool.begin(); it != pool.end(); ++it) {
        RenderTarget& t = **it;
        if (t.Width() == w && t.Height() == h && t.Format() == f && t.Depth() == d) {
            auto found = std::move(*it);
            pool.erase(it);
            return found;
        }
    }
    return std::make_unique<RenderTarget>(w, h, f, d);
}

void RenderTarget::ReleaseTemporary(std::unique_ptr<RenderTarget> target)
{
    if (!target)
        return;
    auto& pool = TemporaryPool();
    if (pool.size() >= kTemporaryPoolSize)
        pool.erase(pool.begin());
    pool.push_back(std::move(target));
}

void RenderTarget::ClearTemporaryPool() { TemporaryPool().clear(); }

} // namespace studio
