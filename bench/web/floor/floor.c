// The least an Emscripten app can do before its first frame on this browser: make a WebGL2
// context on the page's canvas, clear it once in an animation frame and say so. The benchmark
// shows it beside the editor and the peers as the floor of "navigation to first drawn frame".
#include <GLES3/gl3.h>
#include <emscripten/em_js.h>
#include <emscripten/html5.h>

EM_JS(void, floor_drawn, (void), { window.bench.drawn(); });

static EM_BOOL Frame(double time, void* data)
{
    (void)time;
    (void)data;
    glClearColor(0.08f, 0.08f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    floor_drawn();
    return EM_FALSE;
}

int main(void)
{
    // The canvas at the device's pixels, as the editor's page sizes it.
    double w = 0, h = 0;
    emscripten_get_element_css_size("#canvas", &w, &h);
    const double ratio = emscripten_get_device_pixel_ratio();
    emscripten_set_canvas_element_size("#canvas", (int)(w * ratio + 0.5), (int)(h * ratio + 0.5));
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0)
        return 1;
    emscripten_webgl_make_context_current(context);
    emscripten_request_animation_frame(Frame, 0);
    return 0;
}
