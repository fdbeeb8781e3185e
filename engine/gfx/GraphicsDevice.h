// The GPU side of pictures, render targets and shaders, on OpenGL ES 3.0 (the WebGL2 subset).
// The backend creates the device once it has a context, tells it which framebuffer is the
// screen, and makes it current; without one, pictures keep their CPU pixels and GPU calls do
// nothing. Each GPU object belongs to the picture, target or shader that holds its name, whose
// destructor releases it; names made by an earlier device are ignored (that context is gone).
#pragma once


#include "engine/gfx/Material.h"
#include "engine/gfx/PixelImage.h"
#include "engine/gfx/RenderTarget.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"

#include <functional>
#include <span>
#include <unordered_map>

namespace studio {

// The order of a texture's rows as something outside the device filled it.
enum class RowOrder { BottomFirst, TopFirst };

class GraphicsDevice {
public:
    GraphicsDevice();
    virtual ~GraphicsDevice();
    static GraphicsDevice* Current() { return current; }
    static void SetCurrent(GraphicsDevice* device) { current = device; }

    // Whether GPU names stamped with this epoch were made by this device.
    bool Owns(uint32_t objectEpoch) const { return objectEpoch == epoch; }

    // Pictures.
    virtual void Upload(PixelImage& image) = 0;
    virtual void UploadRegion(PixelImage& image, RectInt region) = 0;
    // From the active read source into the picture's CPU pixels at (destX, destY). Pixels of the
    // rectangle outside the source or the picture are skipped.
    virtual void ReadPixels(RectInt source, PixelImage& into, int destX, int destY) = 0;
    virtual void Release(PixelImage& image) = 0;
    // A texture for a picture made OnGpu, its size, sampled as an uploaded one is, bound to unit 0
    // for the backend to fill its level 0 from what the platform decoded (premultiplied, rows in
    // the given order); the picture counts as uploaded. 0 when this device cannot hold it.
    // Rows top first cost nothing to hold: the device turns them over where it samples or reads
    // the texture (a decoder that flips costs as much again as the decode).
    virtual uint32_t PrepareTexture(PixelImage& image, RowOrder rows) = 0;
    // After the backend filled a prepared texture. Its mip chain, if the picture has one, is made
    // when the picture is first drawn other than texel for texel, so a photo that is only copied
    // at its own size (the eraser's working copy) never waits for one.
    virtual void TextureFilled(PixelImage& image) = 0;
    // The backend fills a prepared texture in two steps (a screen-sized stand-in first, which
    // shows at once, then the picture's own texels): `complete` puts the own texels into it now.
    // Until then the picture is only drawn to the screen as it is; anything else that samples,
    // copies or reads it completes it first. Forgotten with the picture.
    virtual void TexelsPending(PixelImage& image, std::function<void()> complete) = 0;
    // Completes every picture whose texels are pending (the backend's own time for it).
    virtual void CompletePendingTexels() = 0;
    // A rectangle of the picture's texture (level 0) into the same place of its CPU pixels,
    // straight alpha again (a sharer reads its source's); false when there is no such texture.
    virtual bool ReadTexture(PixelImage& image, RectInt region) = 0;
    // A picture made SharingTexels gets a texture of its own holding the texels it showed (a copy
    // on the GPU, rows the usual way up; its mip chain made when it is next drawn scaled).
    virtual void OwnTexels(PixelImage& image) = 0;
    // What was drawn into the target becomes the picture (made OnGpu, the same size): its texture
    // moves over, sampled as an uploaded one is, and the target is left without one. No read-back:
    // the picture's CPU copy is made when something reads it. False (nothing moved) when it cannot.
    virtual bool TakeTexture(RenderTarget& from, PixelImage& into) = 0;

    // Render targets and shaders.
    virtual void Create(RenderTarget& target) = 0;
    virtual void Release(RenderTarget& target) = 0;
    // Compiles on first use; false (and a log line, once) when it does not compile.
    virtual bool Compile(Shader& shader) = 0;
    virtual void Release(Shader& shader) = 0;

    // Drawing; a null target is the screen.
    virtual void Clear(RenderTarget* target, Color color) = 0;
    // Replaces the target's pixels with the source scaled to fill it, through the material if any.
    virtual void Blit(const Texture& source, RenderTarget* target, const Material* material) = 0;
    virtual void DrawQuads(std::span<const DrawQuad> quads, RenderTarget* target) = 0;
    // Replaces the target's pixels with a rectangle of the drawn screen scaled to fill it,
    // nearest texel (an integer enlargement repeats each screen pixel as a block), on the GPU.
    virtual void CopyScreen(RectInt source, RenderTarget& target) = 0;

    // The screen: the backend's default framebuffer and its size in pixels.
    virtual void SetScreen(uint32_t framebuffer, int width, int height) = 0;
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    // The largest texture or render target side this device makes.
    virtual int MaxTextureSize() const = 0;
    // Waits until the GPU has finished everything submitted (tests and measurements).
    virtual void Finish() = 0;
    // A marker after everything submitted so far, for work that should not wait on the GPU:
    // FenceReached says, without waiting, whether the GPU is past it, and lets it go once it
    // says true. 0 (reached at once) where there are no fences.
    virtual uint64_t InsertFence() = 0;
    virtual bool FenceReached(uint64_t fence) = 0;

    // Read-back that never stalls on work queued after it (the screen's frames): a rectangle of
    // the active read source is copied on the GPU at once, after what was drawn before, and
    // reaches the CPU later. StartReadPixels gives a handle (0: nothing to read);
    // ReadPixelsReady says, without waiting, whether the copy is done; FinishReadPixels puts it
    // into the picture at (destX, destY) as ReadPixels does (waiting if it must) and lets the
    // handle go. Without buffers on the GPU, the read happens at FinishReadPixels from whatever
    // read source is active then.
    virtual uint64_t StartReadPixels(RectInt source);
    virtual bool ReadPixelsReady(uint64_t read);
    virtual void FinishReadPixels(uint64_t read, PixelImage& into, int destX, int destY);

protected:
    std::unordered_map<uint64_t, RectInt> deferredReads;
    uint64_t nextDeferredRead = 1;

    // Field access for implementations (the pictures name this base class their friend).
    static uint32_t& NameOf(PixelImage& i) { return i.gpuTexture; }
    static uint32_t& EpochOf(PixelImage& i) { return i.gpuEpoch; }
    static void MarkUploaded(PixelImage& i)
    {
        i.gpuStale = false;
        i.gpuLayoutStale = false;
        i.gpuTopFirst = false;
    }
    static bool& TopFirstOf(PixelImage& i) { return i.gpuTopFirst; }
    static bool TopFirstOf(const Texture* t)
    {
        const auto* image = dynamic_cast<const PixelImage*>(t);
        return image && image->GpuRowsTopFirst();
    }
    // The picture whose texture a picture shows: itself, or the one it shares texels with.
    static std::shared_ptr<const PixelImage>& SourceOf(PixelImage& i) { return i.texelSource; }
    static const PixelImage& TexelsOf(const PixelImage& i) { return i.texelSource ? *i.texelSource : i; }
    static void MarkCpuChanged(PixelImage& i) { i.gpuStale = true; }
    // The CPU pixels as they are, nothing read back first (ReadTexture fills them).
    static uint8_t* RawBytes(PixelImage& i) { return i.bytes.data(); }
    static uint32_t EpochOf(const PixelImage& i) { return i.gpuEpoch; }
    static uint32_t& TextureOf(RenderTarget& t) { return t.gpuTexture; }
    static uint32_t& FramebufferOf(RenderTarget& t) { return t.gpuFramebuffer; }
    static uint32_t& DepthOf(RenderTarget& t) { return t.gpuDepth; }
    static uint32_t& EpochOf(RenderTarget& t) { return t.gpuEpoch; }
    static uint32_t& ProgramOf(Shader& s) { return s.gpuProgram; }
    static uint32_t& EpochOf(Shader& s) { return s.gpuEpoch; }
    static bool& FailedOf(Shader& s) { return s.compileFailed; }

    const uint32_t epoch;

private:
    static inline GraphicsDevice* current = nullptr;
};

} // namespace studio
