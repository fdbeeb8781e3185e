#include "backends/web/WebApp.h"

#include "backends/web/WebServices.h"
#include "backends/web/WebTextEngine.h"
#include "backends/web/WebZlibCompressor.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Trace.h"
#include "engine/gfx/GlesDevice.h"
#include "engine/gfx/GlyphAtlas.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/UiSystem.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unistd.h>

extern "C" {
void studio_console(int level, const char* text);
void studio_frame_drawn();
void studio_mark(const char* name);
void studio_show_problem(const char* text);
double studio_device_pixel_ratio();
double studio_css_pixels_per_inch();
void studio_keyboard(int show);
}

namespace studio {

namespace {

constexpr const char* kCanvas = "#canvas";

struct WebApp {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    std::unique_ptr<GlesDevice> device;
    WebTextEngine text;
    std::unique_ptr<Engine> engine;
    double lastTime = 0;
    int width = 0, height = 0; // backing pixels
    double cssWidth = 0, cssHeight = 0;
    bool contextLost = false;

    // CSS pixels from the canvas's top-left to screen pixels from its bottom-left.
    Vector2 ToScreen(double cssX, double cssY) const
    {
        const double sx = cssWidth > 0 ? width / cssWidth : 1, sy = cssHeight > 0 ? height / cssHeight : 1;
        return {static_cast<float>(cssX * sx), static_cast<float>(height - cssY * sy)};
    }

    // Follows the canvas's CSS size and the device pixel ratio; the scene stays as it is.
    void FitCanvas()
    {
        double w = 0, h = 0;
        emscripten_get_element_css_size(kCanvas, &w, &h);
        const double ratio = studio_device_pixel_ratio();
        const int pw = std::max(1, static_cast<int>(std::lround(w * ratio)));
        const int ph = std::max(1, static_cast<int>(std::lround(h * ratio)));
        cssWidth = w;
        cssHeight = h;
        if (pw == width && ph == height)
            return;
        width = pw;
        height = ph;
        // The page sized the canvas before making its context; setting the same size again
        // would only reallocate the drawing buffer.
        int cw = 0, ch = 0;
        emscripten_get_canvas_element_size(kCanvas, &cw, &ch);
        if (cw != width || ch != height)
            emscripten_set_canvas_element_size(kCanvas, width, height);
        device->SetScreen(0, width, height);
        // The density from the page's idea of a CSS pixel's size (about 1/96 inch on desktops,
        // 1/160 on phones and tablets), so phones, tablets and desktops get their own layouts.
        Screen::Set(width, height, static_cast<float>(studio_css_pixels_per_inch() * ratio));
        Screen::SetPixelsPerPoint(static_cast<float>(ratio));
    }

    // Frames on demand: an animation frame is requested only while the engine needs frames;
    // otherwise the page sleeps until an event calls Wake, or a timeout at the time the next
    // waiting routine is due.
    bool frameRequested = false;
    long timer = 0;
    // The longest step of time the next frame may take: a timed sleep lets time advance by
    // what was slept, so the routine it waited for is due.
    double maxDelta = 0.1;

    void Wake()
    {
        if (frameRequested || contextLost)
            return;
        if (timer) {
            emscripten_clear_timeout(timer);
            timer = 0;
        }
        frameRequested = true;
        emscripten_request_animation_frame(
            [](double, void* data) {
                auto* app = static_cast<WebApp*>(data);
                app->frameRequested = false;
                app->Frame();
                app->ScheduleNext();
                return EM_FALSE;
            },
            this);
    }

    void ScheduleNext()
    {
        if (contextLost)
            return;
        const double wait = engine->SecondsUntilFrameNeeded();
        if (wait <= 0) {
            Wake();
            return;
        }
        if (std::isinf(wait)) {
            // Woken by an event after any pause: the next frame is an ordinary step.
            lastTime = 0;
            return;
        }
        maxDelta = std::max(0.1, wait + 0.02);
        timer = emscripten_set_timeout(
            [](void* data) {
                auto* app = static_cast<WebApp*>(data);
                app->timer = 0;
                app->Wake();
            },
            wait * 1000.0, this);
    }

    void Frame()
    {
        if (contextLost)
            return;
        FitCanvas();
        const double now = emscripten_get_now();
        // A background tab or a debugger pause must not fast-forward every timer at once.
        const float dt =
            lastTime > 0 ? static_cast<float>(std::min((now - lastTime) / 1000.0, maxDelta)) : 1.0f / 60.0f;
        maxDelta = 0.1;
        lastTime = now;
        engine->Frame(dt);
        studio_frame_drawn();
        // A focused text field brings up the phone's keyboard through a hidden page input.
        const bool wantsKeyboard = TextInput::Focused() != nullptr;
        if (wantsKeyboard != keyboardShown) {
            keyboardShown = wantsKeyboard;
            studio_keyboard(wantsKeyboard ? 1 : 0);
        }
    }
    bool keyboardShown = false;

    // Runs the frames that take a release in at once, inside the page's event handler: a tap
    // that opens a text field then focuses the page's input within the user's gesture, which
    // is when phone browsers (Safari above all) agree to raise the keyboard. Two frames, since
    // a quick tap's press may not have had its frame yet.
    void FramesForRelease()
    {
        if (!engine)
            return;
        Frame();
        Frame();
    }
};

WebApp* gApp = nullptr;

KeyModifiers Modifiers(bool shift, bool ctrl, bool alt) { return {shift, ctrl, alt}; }

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*)
{
    const RawTouch kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? RawTouch::Down
                          : type == EMSCRIPTEN_EVENT_TOUCHEND  ? RawTouch::Up
                          : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? RawTouch::Move
                                                               : RawTouch::Cancel;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged)
            continue;
        const Vector2 p = gApp->ToScreen(t.targetX, t.targetY);
        Input::FeedTouch(static_cast<int>(t.identifier), p.x, p.y, kind);
    }
    if (type == EMSCRIPTEN_EVENT_TOUCHEND)
        gApp->FramesForRelease();
    gApp->Wake();
    // Handled: the browser neither scrolls, zooms nor sends the mouse events it emulates.
    return EM_TRUE;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*)
{
    Input::FeedModifiers(Modifiers(e->shiftKey, e->ctrlKey, e->altKey));
    const Vector2 p = gApp->ToScreen(e->targetX, e->targetY);
    Input::FeedMouseMove(p.x, p.y);
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN || type == EMSCRIPTEN_EVENT_MOUSEUP) {
        const MouseButton button = e->button == 2 ? MouseButton::Secondary
                                   : e->button == 1 ? MouseButton::Middle
                                                    : MouseButton::Primary;
        Input::FeedMouseButton(button, type == EMSCRIPTEN_EVENT_MOUSEDOWN ? ButtonAction::Down : ButtonAction::Up);
        if (type == EMSCRIPTEN_EVENT_MOUSEUP && button == MouseButton::Primary)
            gApp->FramesForRelease();
    }
    gApp->Wake();
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void*)
{
    Input::FeedModifiers(Modifiers(e->mouse.shiftKey, e->mouse.ctrlKey, e->mouse.altKey));
    const Vector2 p = gApp->ToScreen(e->mouse.targetX, e->mouse.targetY);
    Input::FeedMouseMove(p.x, p.y);
    // One notch is about 100 pixels or 3 lines in every browser; positive is away from the user.
    const double perNotch = e->deltaMode == DOM_DELTA_PIXEL ? 100.0 : e->deltaMode == DOM_DELTA_LINE ? 3.0 : 1.0;
    Input::FeedMouseWheel(static_cast<float>(-e->deltaY / perNotch));
    gApp->Wake();
    // Handled, so a trackpad pinch (ctrl + wheel) does not zoom the page.
    return EM_TRUE;
}

bool FeedEditingKey(const char* key)
{
    static const struct {
        const char* name;
        Key key;
    } keys[] = {{"Backspace", Key::Backspace}, {"Delete", Key::Delete}, {"ArrowLeft", Key::Left},
        {"ArrowRight", Key::Right}, {"ArrowUp", Key::Up}, {"ArrowDown", Key::Down}, {"Home", Key::Home}, {"End", Key::End}, {"Enter", Key::Enter},
        {"Escape", Key::Escape}, {"Tab", Key::Tab}};
    for (const auto& k : keys)
        if (std::strcmp(key, k.name) == 0) {
            Input::FeedKey(k.key);
            return true;
        }
    return false;
}

// One Unicode character in UTF-8 ("a", "é", "😀"), as the key of a printable key press.
bool IsOneCharacter(const char* key)
{
    const size_t n = std::strlen(key);
    if (n == 0 || n > 4)
        return false;
    const unsigned char c = static_cast<unsigned char>(key[0]);
    const size_t expected = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    return expected == n && c >= 0x20 && c != 0x7f;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*)
{
    Input::FeedModifiers(Modifiers(e->shiftKey, e->ctrlKey, e->altKey));
    gApp->Wake();
    if (type != EMSCRIPTEN_EVENT_KEYDOWN)
        return EM_FALSE;
    // Undo and redo are the editor's (control, or command on a Mac); the browser's other
    // shortcuts (reload, copy, paste, developer tools) stay the browser's: a paste comes back as
    // the page's paste event.
    if (e->ctrlKey || e->metaKey) {
        const char k = e->key[0] && !e->key[1] ? static_cast<char>(e->key[0] | 0x20) : 0;
        if (k != 'z' && k != 'y')
            return EM_FALSE;
        Input::FeedModifiers(Modifiers(e->shiftKey, true, e->altKey));
        Input::FeedKey(k == 'z' ? Key::Z : Key::Y);
        Input::FeedModifiers(Modifiers(e->shiftKey, e->ctrlKey, e->altKey));
        return EM_TRUE;
    }
    if (FeedEditingKey(e->key))
        return EM_TRUE;
    if (IsOneCharacter(e->key)) {
        // A space is text in a field and presses a focused button elsewhere.
        if (std::strcmp(e->key, " ") == 0)
            Input::FeedKey(Key::Space);
        Input::FeedText(e->key);
        return EM_TRUE;
    }
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*)
{
    if (e->hidden) {
        Input::CancelAllTouches();
        gApp->lastTime = 0;
    }
    NotifyWebVisibility(e->hidden);
    if (e->hidden && gApp->engine) {
        // A hidden page gets no more animation frames, and a phone may end it without another
        // word: one frame now hands the app its going to the background, while it can still
        // keep what is unsaved.
        gApp->Frame();
        gApp->lastTime = 0;
        return EM_FALSE;
    }
    gApp->Wake();
    return EM_FALSE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*)
{
    Input::CancelAllTouches();
    gApp->Wake();
    return EM_FALSE;
}

EM_BOOL OnContextLost(int, const void*, void*)
{
    gApp->contextLost = true;
    studio_show_problem("The graphics context was lost. Reload the page to continue.");
    return EM_TRUE;
}

void RegisterInput()
{
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_FALSE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_FALSE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_FALSE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_FALSE, OnTouch);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, OnMouse);
    // Moves and releases anywhere, so a drag that leaves the canvas still ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnMouse);
    emscripten_set_wheel_callback(kCanvas, nullptr, EM_FALSE, OnWheel);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnBlur);
    // A new size (rotation, a resized window, a zoomed page) is drawn by the next frame.
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE,
        [](int, const EmscriptenUiEvent*, void*) {
            Engine::RequestFrame();
            gApp->Wake();
            return EM_FALSE;
        });
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE,
        [](int type, const void* reserved, void* data) { return OnContextLost(type, reserved, data); });
}

} // namespace

void WakeWebApp()
{
    if (gApp)
        gApp->Wake();
}

bool StartWebApp(const WebOptions& options, const std::function<void(Engine&)>& registerScenes)
{
    Log::AddSink([](LogLevel level, std::string_view text) {
        const std::string line(text);
        studio_console(static_cast<int>(level), line.c_str());
    });
    Log::SetConsoleEnabled(false);

    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    // The renderer draws in order with neither a depth test nor a stencil (as in boot.js).
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_TRUE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    // The renderer uses core WebGL2 only; turning every extension on costs start-up time.
    attributes.enableExtensionsByDefault = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (context <= 0) {
        studio_show_problem("This browser cannot draw with WebGL2, which the editor needs. Try an up-to-date "
                            "Chrome, Firefox, Safari or Edge, or turn on hardware acceleration.");
        return false;
    }
    emscripten_webgl_make_context_current(context);

    auto* app = new WebApp(); // lives as long as the page
    gApp = app;
    app->context = context;
    app->device = GlesDevice::Create();
    if (!app->device) {
        studio_show_problem("The graphics device could not start on this browser's WebGL2.");
        return false;
    }
    GraphicsDevice::SetCurrent(app->device.get());
    app->FitCanvas();

    // The fallback for labels that name no font the page has.
    app->text.LoadFont("DejaVu Sans", "fonts/DejaVuSans.ttf");
    TextEngine::SetCurrent(&app->text);
    Trace::SetSink(studio_mark);
    Input::Reset();
    Input::SetMouseAsFinger(MouseAsFinger::On);
    RegisterInput();

    app->engine = std::make_unique<Engine>();
    UiSystem::Install(*app->engine);
    CanvasRenderer::Install(*app->engine, Color(0.08f, 0.08f, 0.1f, 1));
    InstallWebServices(*app->engine);
    registerScenes(*app->engine);

    int index = options.sceneName.empty() ? -1 : app->engine->FindScene(options.sceneName);
    if (!options.sceneName.empty() && index < 0)
        Log::Warning("No scene is named '{}'; starting the app.", options.sceneName);
    if (index < 0)
        index = options.defaultScene;
    if (!app->engine->LoadSceneNow(index)) {
        studio_show_problem("The app's scene could not be loaded.");
        return false;
    }
    MainThread::SetWaker([] { gApp->Wake(); });
    app->Wake();
    return true;
}

} // namespace studio

// For the browser tests' measurement of the PNG writer: encodes RGBA rows (top row first, as
// canvas pixels come) with the web's compressor and returns the file's size, or -1.
// For the browser tests: the screen density the app was given, in dots per inch.
extern "C" EMSCRIPTEN_KEEPALIVE float studio_screen_dpi() { return studio::Screen::dpi(); }

extern "C" EMSCRIPTEN_KEEPALIVE int studio_encode_png_for_measurement(const uint8_t* rgba, int width, int height)
{
    if (!rgba || width <= 0 || height <= 0)
        return -1;
    std::vector<uint8_t> bottomFirst(static_cast<size_t>(width) * height * 4);
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(bottomFirst.data() + row * (height - 1 - y), rgba + row * y, row);
    studio::WebZlibCompressor compressor;
    studio::PngEncoder encoder(compressor);
    auto png = encoder.Encode(bottomFirst.data(), width, height, 4);
    return png ? static_cast<int>(png->size()) : -1;
}

// For the browser tests: where the named active object is drawn, so a test can tap a control
// by name rather than by colour. Writes "x y width height" in CSS pixels from the canvas's
// top-left into out (at most size bytes) and returns 1, or returns 0 when nothing is found.
extern "C" EMSCRIPTEN_KEEPALIVE int studio_locate(const char* name, char* out, int size)
{
    studio::Engine* engine = studio::Engine::Current();
    if (!engine || !name || !out || size <= 0)
        return 0;
    studio::SceneObject* object = engine->GetScene().FindObject(name);
    if (!object)
        return 0;
    const auto corners = object->Rect().WorldCorners();
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const auto& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    // Screen pixels have y up from the bottom; the page has CSS pixels down from the top.
    const double ratio = emscripten_get_device_pixel_ratio();
    const float height = static_cast<float>(studio::Screen::height());
    std::snprintf(out, static_cast<size_t>(size), "%.2f %.2f %.2f %.2f", minX / ratio, (height - maxY) / ratio,
        (maxX - minX) / ratio, (maxY - minY) / ratio);
    return 1;
}

// A font the page fetched when text first used it has arrived: text drawn in its fallback so
// far is laid out and rasterised again.
extern "C" EMSCRIPTEN_KEEPALIVE void studio_fonts_changed()
{
    studio::GlyphAtlas::Shared().Clear();
    studio::Engine::RequestFrame();
    studio::WakeWebApp();
}

// Typed on the page's hidden input (phone keyboards, which send no usable key events): the
// text inserted, UTF-8, or an editing key (0 Backspace, 1 Enter).
extern "C" EMSCRIPTEN_KEEPALIVE void studio_keyboard_text(const char* utf8)
{
    if (utf8 && *utf8)
        studio::Input::FeedText(utf8);
    studio::WakeWebApp();
}

extern "C" EMSCRIPTEN_KEEPALIVE void studio_keyboard_key(int key)
{
    studio::Input::FeedKey(key == 1 ? studio::Key::Enter : studio::Key::Backspace);
    studio::WakeWebApp();
}

// The page changed the canvas's size itself (it follows the visible part of the page while the
// keyboard is up): the next frame draws at the new size.
extern "C" EMSCRIPTEN_KEEPALIVE void studio_wake() { studio::WakeWebApp(); }

// For the benchmark and the browser tests: the top of the heap the allocator has used so far, in
// bytes. The wasm memory above it has never been written, so it costs the page nothing; what
// lies below it may have (freed blocks stay with the page).
extern "C" EMSCRIPTEN_KEEPALIVE double studio_heap_top() { return static_cast<double>(reinterpret_cast<uintptr_t>(sbrk(0))); }

// For the browser tests: where the app's text engine starts each glyph of a line of text in the
// default font at a pixel size, the sums of the shaped advances the labels lay out with. Writes
// up to capacity pen positions (pixels from the line's start) and returns the glyph count.
extern "C" EMSCRIPTEN_KEEPALIVE int studio_text_pens(const char* utf8, float pixelSize, float* out, int capacity)
{
    studio::TextEngine* text = studio::TextEngine::Current();
    if (!text || !utf8 || !out || capacity <= 0)
        return 0;
    const auto glyphs = text->Shape(text->FindFont(""), utf8, pixelSize);
    float pen = 0;
    const int n = std::min(static_cast<int>(glyphs.size()), capacity);
    for (int i = 0; i < n; ++i) {
        out[i] = pen + glyphs[static_cast<size_t>(i)].offsetX;
        pen += glyphs[static_cast<size_t>(i)].advance;
    }
    return n;
}
