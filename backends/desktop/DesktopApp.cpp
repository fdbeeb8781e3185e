/*
 * Opens the SDL window with its OpenGL ES 3 context and runs the engine until the user quits or
 * the frame limit is reached. Each turn of the loop may sleep while nothing needs drawing,
 * translates the waiting SDL events into Input calls, runs one engine frame and swaps only when
 * something was drawn. The graphics device and the text engine are shared through global current
 * pointers to objects local to RunDesktop, so they are set before the engine exists and unset
 * after it is gone. Setup failures undo the steps already taken and return 1.
 */
#include "backends/desktop/DesktopApp.h"

#include "backends/desktop/DesktopClipboard.h"
#include "backends/native/FontEngine.h"
#include "backends/native/ImageDecoder.h"
#include "backends/native/NativeServices.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/gfx/GlesDevice.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/services/Services.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/UiSystem.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace studio {

namespace {

// SDL reports y down from the top; the engine's screen has y up from the bottom.
Vector2 ToScreen(SDL_Window* window, int x, int y)
{
    int w, h, dw, dh;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    // The factors differ from 1 on high-density displays. In a 540x960 window with a 1080x1920
    // drawable both are 2, so the mouse at (100, 60) becomes (200, 1800). A window side of 0 falls
    // back to 1 instead of dividing by zero.
    const float sx = w > 0 ? static_cast<float>(dw) / w : 1.0f, sy = h > 0 ? static_cast<float>(dh) / h : 1.0f;
    return {x * sx, dh - y * sy};
}

// Control, or command on a Mac: the key the shortcuts are pressed with.
bool ShortcutHeld() { return (SDL_GetModState() & (KMOD_CTRL | KMOD_GUI)) != 0; }

// Turns a key press into an Input key. Z and Y count only with the shortcut key held, since plain
// letters arrive as text input, and V is never fed as a key because a paste becomes a picture
// file.
void FeedKey(SDL_Keycode key)
{
    switch (key) {
    case SDLK_z:
        if (ShortcutHeld())
            Input::FeedKey(Key::Z);
        break;
    case SDLK_y:
        if (ShortcutHeld())
            Input::FeedKey(Key::Y);
        break;
    case SDLK_v:
        // A paste: a picture the clipboard names or holds arrives as a picture file.
        if (ShortcutHeld()) {
            // SDL allocates the clipboard text, so it is freed below, after the last use of the
            // view onto it. With no text, an empty string goes in and the image data of the
            // clipboard is tried.
            char* text = SDL_HasClipboardText() ? SDL_GetClipboardText() : nullptr;
            if (auto file = PastedPictureFile(text ? text : "", Services::Files().TemporaryCachePath()))
                Input::FeedPictureFile(*file);
            SDL_free(text);
        }
        break;
    case SDLK_BACKSPACE: Input::FeedKey(Key::Backspace); break;
    case SDLK_DELETE: Input::FeedKey(Key::Delete); break;
    case SDLK_LEFT: Input::FeedKey(Key::Left); break;
    case SDLK_RIGHT: Input::FeedKey(Key::Right); break;
    case SDLK_HOME: Input::FeedKey(Key::Home); break;
    case SDLK_END: Input::FeedKey(Key::End); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: Input::FeedKey(Key::Enter); break;
    case SDLK_ESCAPE: Input::FeedKey(Key::Escape); break;
    case SDLK_TAB: Input::FeedKey(Key::Tab); break;
    case SDLK_UP: Input::FeedKey(Key::Up); break;
    case SDLK_DOWN: Input::FeedKey(Key::Down); break;
    // The space's text comes as text input; the key presses a focused button.
    case SDLK_SPACE: Input::FeedKey(Key::Space); break;
    default: break;
    }
}

// Passes the current modifier state to Input, with control and command merged into one flag. The
// event loop calls it ahead of key, button and wheel input, so that input is handled with the
// modifiers held at that moment.
void FeedModifiers()
{
    const SDL_Keymod mod = SDL_GetModState();
    Input::FeedModifiers({(mod & KMOD_SHIFT) != 0, (mod & (KMOD_CTRL | KMOD_GUI)) != 0, (mod & KMOD_ALT) != 0});
}

} // namespace

int RunDesktop(const DesktopOptions& options, const std::function<void(Engine&)>& registerScenes)
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error("The desktop window cannot start: {}", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    // Touch screens send touch events; the mouse stays the mouse (it drives touch 0 itself).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL reads these attributes when the window and context are created, so they have to be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("Montage Studio", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        options.width, options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        Log::Error("The desktop window cannot open: {}", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        Log::Error("No OpenGL ES 3 context: {}", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    // SDL returns 0 when the swap interval is accepted. Otherwise swapping does not pace the loop,
    // and the delay at its end does.
    const bool vsync = SDL_GL_SetSwapInterval(1) == 0;
    int exitCode = 0;
    {
        // The device and fonts live in this inner block so that they are destroyed while the GL
        // context still exists; it is deleted only after the block.
        auto device = GlesDevice::Create();
        if (!device) {
            SDL_GL_DeleteContext(gl);
            SDL_DestroyWindow(window);
            SDL_Quit();
            return 1;
        }
        GraphicsDevice::SetCurrent(device.get());
        // Pictures are decoded no larger than this GPU can hold.
        ImageDecoder::SetDeviceTextureLimit(device->MaxTextureSize());
        int dw, dh;
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        // Framebuffer 0 is the window's own framebuffer. Sizes are drawable pixels, not window
        // units.
        device->SetScreen(0, dw, dh);
        float dpi = 96;
        // The density is asked for once, from display 0, and later resizes reuse it.
        SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr);
        Screen::Set(dw, dh, dpi);

        FontEngine fonts;
        fonts.LoadFont("DejaVu Sans", FontEngine::kDejaVuSans);
        fonts.AddFallbackFont(FontEngine::kSymbola);
        TextEngine::SetCurrent(&fonts);
        Input::Reset();
        Input::SetMouseAsFinger(MouseAsFinger::On);
        {
            // Locals are destroyed in reverse order, so the services go before the engine they
            // refer to, and both go before the text engine and device are unset below.
            Engine engine;
            UiSystem::Install(engine);
            CanvasRenderer::Install(engine, Color(0.08f, 0.08f, 0.1f, 1));
            NativeServices services(engine, options.storePageUrl);
            bool minimised = false;
            registerScenes(engine);
            // A named scene is looked up. Without a name, index 0 is kept if a scene called
            // "editor" exists, and "demo" is looked up if not. A negative index means the scene
            // was not found.
            int index = 0;
            if (!options.sceneName.empty())
                index = engine.FindScene(options.sceneName);
            else if (engine.FindScene("editor") < 0)
                index = engine.FindScene("demo");
            // Failure sets the exit code instead of returning, so the loop below is skipped but
            // the whole shutdown sequence still runs.
            if (index < 0 || !engine.LoadSceneNow(index)) {
                Log::Error("No scene to show.");
                exitCode = 1;
            }
            SDL_StartTextInput();
            // Work posted from any thread (a finished download) wakes the event wait below.
            const Uint32 wakeEvent = SDL_RegisterEvents(1);
            // SDL_RegisterEvents gives -1 when no event number is left, and then no waker is set.
            // SDL_PushEvent may be called from other threads. The loop has no case for this event:
            // its arrival alone ends the wait.
            if (wakeEvent != static_cast<Uint32>(-1))
                MainThread::SetWaker([wakeEvent] {
                    SDL_Event wake{};
                    wake.type = wakeEvent;
                    SDL_PushEvent(&wake);
                });
            uint64_t last = SDL_GetPerformanceCounter();
            for (int frame = 0; exitCode == 0 && (options.frames < 0 || frame < options.frames); ++frame) {
                bool quit = false;
                SDL_Event e;
                // Frames on demand: with nothing to draw, sleep until an event or the time the next
                // waiting routine is due.
                bool waited = false;
                // The most time one frame may advance. After a timed sleep of 2.5 s it grows to
                // 2.52 s, while after an open-ended sleep it stays at 0.1 s, so an hour without
                // input does not count as an hour of animation.
                float maxDelta = 0.1f;
                // A run with a frame limit takes 0 here and never sleeps, so it finishes without
                // input.
                const double idle = options.frames < 0 ? engine.SecondsUntilFrameNeeded() : 0;
                if (idle > 0) {
                    // Rounding up keeps the sleep from ending before the routine is due: 16.2 ms
                    // becomes 17. The result is true only when an event was received, not on a
                    // timeout.
                    waited = std::isinf(idle) ? SDL_WaitEvent(&e) == 1
                                              : SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(idle * 1000))) == 1;
                    // A timed sleep lets time advance by what was slept, so the routine is due.
                    if (!std::isinf(idle))
                        maxDelta = std::max(maxDelta, static_cast<float>(idle) + 0.02f);
                }
                // When the wait above returned an event, it is already in e and must be handled
                // before polling, which would overwrite it. The short-circuit skips the poll for
                // that first pass.
                for (bool first = waited; first || SDL_PollEvent(&e); first = false) {
                    switch (e.type) {
                    case SDL_QUIT: quit = true; break;
                    case SDL_MOUSEMOTION: {
                        const Vector2 p = ToScreen(window, e.motion.x, e.motion.y);
                        Input::FeedMouseMove(p.x, p.y);
                        break;
                    }
                    case SDL_MOUSEBUTTONDOWN:
                    case SDL_MOUSEBUTTONUP: {
                        const Vector2 p = ToScreen(window, e.button.x, e.button.y);
                        // The position goes in before the button, so the press or release lands
                        // where SDL reported it.
                        Input::FeedMouseMove(p.x, p.y);
                        FeedModifiers();
                        // Buttons other than right and middle count as the primary one.
                        const MouseButton b = e.button.button == SDL_BUTTON_RIGHT ? MouseButton::Secondary
                                              : e.button.button == SDL_BUTTON_MIDDLE ? MouseButton::Middle
                                                                                      : MouseButton::Primary;
                        Input::FeedMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN ? ButtonAction::Down : ButtonAction::Up);
                        break;
                    }
                    case SDL_MOUSEWHEEL: FeedModifiers(); Input::FeedMouseWheel(static_cast<float>(e.wheel.y)); break;
                    case SDL_FINGERDOWN:
                    case SDL_FINGERMOTION:
                    case SDL_FINGERUP: {
                        // SDL gives finger positions as fractions of the window, so they are
                        // scaled by the drawable size and y is flipped. On 1080x1920, (0.5, 0.25)
                        // becomes (540, 1440).
                        SDL_GL_GetDrawableSize(window, &dw, &dh);
                        const RawTouch kind = e.type == SDL_FINGERDOWN ? RawTouch::Down
                                              : e.type == SDL_FINGERUP ? RawTouch::Up
                                                                        : RawTouch::Move;
                        Input::FeedTouch(static_cast<int>(e.tfinger.fingerId), e.tfinger.x * dw,
                            dh - e.tfinger.y * dh, kind);
                        break;
                    }
                    case SDL_TEXTINPUT:
                        // A shortcut's letter is not typed text.
                        if (!ShortcutHeld())
                            Input::FeedText(e.text.text);
                        break;
                    case SDL_DROPFILE:
                        // A file dropped on the window: placed as the photo when it is a picture.
                        if (e.drop.file)
                            Input::FeedPictureFile(e.drop.file);
                        // SDL hands the dropped file's name over to the receiver, who must free
                        // it.
                        SDL_free(e.drop.file);
                        break;
                    case SDL_KEYDOWN: FeedModifiers(); FeedKey(e.key.keysym.sym); break;
                    case SDL_KEYUP: FeedModifiers(); break;
                    case SDL_WINDOWEVENT:
                        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                            // The system wants the window repainted. Without this request the loop
                            // could go back to sleep with nothing to draw.
                            Engine::RequestFrame();
                        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                            Engine::RequestFrame();
                            // The device and Screen must hear of the new size together, or drawing
                            // and layout would disagree.
                            SDL_GL_GetDrawableSize(window, &dw, &dh);
                            device->SetScreen(0, dw, dh);
                            Screen::Set(dw, dh, dpi);
                        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                            // The release of a held button or finger may go to another window,
                            // which would leave a touch stuck down.
                            Input::CancelAllTouches();
                        } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !minimised) {
                            // Minimising is the desktop's going to the background.
                            minimised = true;
                            Input::CancelAllTouches();
                            services.AppStateChanged(false);
                        } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED ||
                                       e.window.event == SDL_WINDOWEVENT_SHOWN) && minimised) {
                            // SDL also sends "shown" for a window that was never minimised. The
                            // flag makes each return to the foreground follow a move to the
                            // background.
                            minimised = false;
                            services.AppStateChanged(true);
                        }
                        break;
                    default: break;
                    }
                }
                // Quitting is only noted inside the switch, where a break leaves just the switch.
                // Here it leaves the frame loop before another frame runs.
                if (quit)
                    break;
                const uint64_t now = SDL_GetPerformanceCounter();
                float dt = static_cast<float>(now - last) / static_cast<float>(SDL_GetPerformanceFrequency());
                // Measured after the events, so the time includes any sleep. The cap then applies:
                // a 3 s stall normally advances the engine by 0.1 s.
                last = now;
                // A stall (a dragged window, a debugger) must not fast-forward every timer at once.
                dt = std::min(dt, maxDelta);
                engine.Frame(dt);
                // A frame that drew nothing keeps the picture shown (a swap would show a stale buffer).
                const bool drew = CanvasRenderer::DrewScreenThisFrame();
                if (drew)
                    SDL_GL_SwapWindow(window);
                // Without a vsynced swap nothing else slows the loop, so it sleeps 16 ms, which
                // gives at most about 60 turns a second.
                if (!vsync || !drew)
                    SDL_Delay(16);
            }
            // Work posted after this point must not push events into an SDL that is shutting down.
            MainThread::SetWaker(nullptr);
            SDL_StopTextInput();
        }
        // Both pointers are cleared while the objects they point to still live, so neither is left
        // dangling when the block ends.
        TextEngine::SetCurrent(nullptr);
        GraphicsDevice::SetCurrent(nullptr);
    }
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return exitCode;
}

} // namespace studio
