// The graphics device on OpenGL ES 3.0, using only what WebGL2 also has, so the same code runs
// natively (EGL, SDL2) and in the browser. Create it with a current GL context; it must be
// destroyed while that context is still current.
//
// Implements: picture upload (RGBA32 premultiplied on the way, RGB24 at byte alignment; mip chain
// with trilinear filtering), region upload, read-back from the screen or a render target,
// render targets with an optional depth buffer, shaders with named uniforms, blits, quads in
// batches. Not done: depth testing for quads (UI draws in order), multisampling, compressed textures.
#pragma once

#include "engine/gfx/GraphicsDevice.h"

#include <memory>

namespace studio {

class GlesDevice final : public GraphicsDevice {
public:
    // Null (and a log line) when the context lacks what the device needs.
    static std::unique_ptr<GlesDevice> Create();
    ~GlesDevice() override;

    void Upload(PixelImage& image) override;
    void UploadRegion(PixelImage& image, RectInt region) override;
    void ReadPixels(RectInt source, PixelImage& into, int destX, int destY) override;
    void Release(PixelImage& image) override;
    uint32_t PrepareTexture(PixelImage& image, RowOrder rows) override;
    void TextureFilled(PixelImage& image) override;
    void TexelsPending(PixelImage& image, std::function<void()> complete) override;
    void CompletePendingTexels() override;
    bool ReadTexture(PixelImage& image, RectInt region) override;
    void OwnTexels(PixelImage& image) override;
    bool TakeTexture(RenderTarget& from, PixelImage& into) override;
    void Create(RenderTarget& target) override;
    void Release(RenderTarget& target) override;
    bool Compile(Shader& shader) override;
    void Release(Shader& shader) override;
    void Clear(RenderTarget* target, Color color) override;
    void Blit(const Texture& source, RenderTarget* target, const Material* material) override;
    void DrawQuads(std::span<const DrawQuad> quads, RenderTarget* target) override;
    void SetScreen(uint32_t framebuffer, int width, int height) override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    void Finish() override;
    uint64_t InsertFence() override;
    bool FenceReached(uint64_t fence) override;
    // Into a pixel-pack buffer, behind a fence.
    uint64_t StartReadPixels(RectInt source) override;
    bool ReadPixelsReady(uint64_t read) override;
    void FinishReadPixels(uint64_t read, PixelImage& into, int destX, int destY) override;

    // GL's largest texture side.
    int MaxTextureSize() const override;
    void CopyScreen(RectInt source, RenderTarget& target) override;

private:
    struct State;
    GlesDevice();
    bool Init();
    // Where reads come from: the active render target (made first if it must be) or the screen.
    // False when the active target has no framebuffer.
    bool ReadSource(unsigned& framebuffer, int& width, int& height);
    // Sends a shader's stages and link to the GPU without waiting for them; Compile waits for
    // the result the first time the shader is used, so the GPU compiles meanwhile.
    void StartCompile(Shader& shader);
    // Calls band(firstRow, rowCount) over the rows of a width-wide RGBA rectangle, with the
    // scratch sized for one band: big pictures never need a scratch of their own size.
    template <typename F>
    void ForEachBand(int width, int height, F&& band);
    // Binds a target (null = the screen) for drawing, viewport over all of it; false if it has no pixels.
    bool BindTarget(RenderTarget* target, int& width, int& height);
    // How a texture is about to be sampled: drawn scaled (its mip chain brought up to date), texel
    // for texel (level 0 only), or by a shader whose coordinates cannot turn rows held top first
    // over (the picture is then uploaded again the usual way up).
    enum class Sampling { Scaled, TexelForTexel, Upright };
    // The GL name to sample for a texture, uploading or creating its GPU side on first use.
    uint32_t SampleName(const Texture* texture, Sampling use = Sampling::Scaled);
    // Uses the material's program (the plain one without a material or when it fails) and sets
    // its uniforms for drawing a texture into a target of the given size.
    void UseProgram(const Material* material, const Texture* mainTexture, int targetWidth, int targetHeight);
    // Puts a picture's pending texels into its texture now, if they are pending.
    void CompleteTexels(const PixelImage& image);
    // Makes the mip levels under a changed rectangle of level 0 again (the whole chain when the
    // rectangle is large).
    void UpdateMips(uint32_t name, const RectInt& changed, int width, int height);
    std::unique_ptr<State> state;
};

} // namespace studio
