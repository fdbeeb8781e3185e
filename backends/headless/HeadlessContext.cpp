/*
 * Makes an OpenGL ES 3 context with no window or surface and gives it a framebuffer object that
 * plays the part of the screen. Create goes from display to context to device to framebuffer, and
 * each stage needs the one before it. The handles are stored in the object as they are made, so a
 * failure midway lets the destructor undo what exists. The GL work relies on this context being
 * current on the calling thread.
 */
#include "backends/headless/HeadlessContext.h"

#include "engine/core/Log.h"
#include "engine/gfx/Graphics.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstring>

namespace studio {

namespace {
// Looks for a whole word in a space-separated list. A plain search would also accept a name that
// is only the start of a longer one, as "EGL_KHR_surfaceless" is of "EGL_KHR_surfaceless_context".
// A null list, which EGL returns when the query fails, counts as empty.
bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}
} // namespace

namespace {
EGLDisplay SurfacelessDisplay()
{
    // Asking with no display gives the extensions of EGL itself. The check has to precede
    // eglGetProcAddress, which may return a pointer even for a function that is not supported.
    if (!HasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless"))
        return EGL_NO_DISPLAY;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}
} // namespace

bool HeadlessContext::DisplayAvailable()
{
    EGLDisplay display = SurfacelessDisplay();
    EGLint major = 0, minor = 0;
    // The display is left initialised, in keeping with the destructor; initialising it again later
    // does no harm.
    return display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor);
}

std::unique_ptr<HeadlessContext> HeadlessContext::Create(int screenWidth, int screenHeight, std::string* whyNot)
{
    // Logs the reason, copies it for the caller if wanted, and gives null. The error code in a
    // reason is read before this runs, so the cleanup that follows cannot change it.
    auto fail = [&](std::string reason) -> std::unique_ptr<HeadlessContext> {
        Log::Error("Headless: {}", reason);
        if (whyNot)
            *whyNot = std::move(reason);
        return nullptr;
    };
    EGLDisplay display = SurfacelessDisplay();
    if (display == EGL_NO_DISPLAY)
        return fail("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless); install libegl-mesa0.");
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
        return fail(fmt::format("no EGL display could be initialised (error 0x{:x}).", eglGetError()));

    std::unique_ptr<HeadlessContext> self(new HeadlessContext());
    self->display = display;
    if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
        return fail("the EGL display cannot make a context current without a surface.");
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return fail("EGL cannot bind the OpenGL ES API.");
    // The surface type is set to 0 because EGL would otherwise ask for configurations that can
    // draw to windows.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed and still find nothing, so the count is checked too. With no
    // match, the context is requested without a configuration.
    const bool haveConfig = eglChooseConfig(display, configAttributes, &config, 1, &count) && count > 0;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, haveConfig ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                                          contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return fail(fmt::format("no OpenGL ES 3 context (error 0x{:x}).", eglGetError()));
    // Stored before it is made current, so that the destructor destroys it if the next call fails.
    self->context = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return fail(fmt::format("the context cannot be made current (error 0x{:x}).", eglGetError()));
    // The string may be null, and the name then stays empty. The query works only once the context
    // is current.
    if (const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
        self->rendererName = renderer;

    self->device = GlesDevice::Create();
    if (!self->device)
        return fail("the graphics device could not start on this context.");
    // A framebuffer needs at least one pixel each way, so 0 or a negative size becomes 1.
    self->width = std::max(screenWidth, 1);
    self->height = std::max(screenHeight, 1);
    if (!self->CreateScreen())
        return fail("the screen framebuffer could not be made.");
    GraphicsDevice::SetCurrent(self->device.get());
    // New renderbuffers hold undefined contents; clearing makes a read before the first frame
    // predictable.
    self->device->Clear(nullptr, Color::Black());
    return self;
}

HeadlessContext::~HeadlessContext()
{
    auto* d = static_cast<EGLDisplay>(display);
    // Deleting GL objects acts on the current context, so this one is made current before the
    // screen and device go. The context itself is released and destroyed last.
    if (context)
        eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context));
    if (device) {
        DestroyScreen();
        device.reset(); // clears itself as the current device
    }
    if (context) {
        eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(d, static_cast<EGLContext>(context));
    }
    // The display stays initialised: Mesa shares it across the process, and terminating it
    // under another live context would pull that context away.
}

// Builds the framebuffer from a colour buffer and a combined depth and stencil buffer of the same
// size, then tells the device to use it as the screen. When it is incomplete the names are kept,
// so DestroyScreen can still free them.
bool HeadlessContext::CreateScreen()
{
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    device->SetScreen(framebuffer, width, height);
    return complete;
}

void HeadlessContext::DestroyScreen()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    // Zero marks the names as gone. GL ignores 0 in deletes, so a second call is harmless.
    framebuffer = colour = depth = 0;
}

void HeadlessContext::Resize(int screenWidth, int screenHeight)
{
    // The old buffers are freed before the new size is stored; CreateScreen would otherwise
    // overwrite their names and leak them.
    DestroyScreen();
    width = std::max(screenWidth, 1);
    height = std::max(screenHeight, 1);
    if (!CreateScreen())
        Log::Error("Headless: the {}x{} screen framebuffer is incomplete.", width, height);
    device->Clear(nullptr, Color::Black());
}

std::unique_ptr<PixelImage> HeadlessContext::ReadScreen()
{
    return Graphics::CaptureScreen({0, 0, width, height}, PixelFormat::RGBA32);
}

} // namespace studio
