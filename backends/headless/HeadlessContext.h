// The headless graphics context: EGL on Mesa's surfaceless platform, an OpenGL ES 3 context and
// a framebuffer object of the screen's size that stands in for the screen. With no GPU, Mesa
// renders on the CPU (llvmpipe), so pictures come out the same on every machine.
//
// Implements: context creation, the GlesDevice made current with the screen framebuffer, resize,
// reading the whole drawn screen back as a picture. Limits: one context per process at a time;
// no window, no vsync, no multisampling; the screen is RGBA8 with a 24-bit depth buffer.
#pragma once

#include "engine/gfx/GlesDevice.h"
#include "engine/gfx/PixelImage.h"

#include <memory>
#include <string>

namespace studio {

class HeadlessContext {
public:
    // Null, with the reason in *whyNot and the log, when no EGL display or GLES 3 context can be made.
    static std::unique_ptr<HeadlessContext> Create(int screenWidth, int screenHeight, std::string* whyNot = nullptr);
    // Whether an EGL surfaceless display can be initialised at all (tests skip without one, and
    // fail when there is one but the context still cannot be made).
    static bool DisplayAvailable();
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    GlesDevice& Device() { return *device; }
    int ScreenWidth() const { return width; }
    int ScreenHeight() const { return height; }
    // Replaces the screen framebuffer with one of a new size (transparent black).
    void Resize(int screenWidth, int screenHeight);
    // The whole drawn screen, RGBA32, bottom row first.
    std::unique_ptr<PixelImage> ReadScreen();
    // The GL_RENDERER string, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    const std::string& RendererName() const { return rendererName; }

private:
    HeadlessContext() = default;
    bool CreateScreen();
    void DestroyScreen();

    void* display = nullptr;
    void* context = nullptr;
    std::unique_ptr<GlesDevice> device;
    uint32_t framebuffer = 0, colour = 0, depth = 0;
    int width = 0, height = 0;
    std::string rendererName;
};

} // namespace studio
