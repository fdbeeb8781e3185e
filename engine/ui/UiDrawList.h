// The order canvases and graphics draw in, which is also the hit-test order reversed.
//
// Canvases: active root canvases by sortingOrder, then creation. Within a canvas: depth first,
// an object's graphics before its children's, earlier siblings before later ones. Only enabled
// graphics on objects active in the hierarchy are listed. Each graphic carries the clip of the
// RectMasks and scroll-view viewports above it (the intersection; none when unclipped).
#pragma once

#include "engine/math/Math.h"
#include "engine/ui/PointerEventData.h"

#include <optional>
#include <vector>

namespace studio {

class Scene;
class Canvas;
class Graphic;
class SceneObject;
class Selectable;

struct GraphicDraw {
    Graphic* graphic = nullptr;
    // Screen pixels, origin bottom-left; an empty rectangle hides the graphic entirely.
    std::optional<Rect> clip;
};

struct CanvasDraw {
    Canvas* canvas = nullptr;
    std::vector<GraphicDraw> graphics;
};

std::vector<Canvas*> ActiveCanvasesInDrawOrder(const Scene& scene);
std::vector<GraphicDraw> GraphicsInDrawOrder(const Canvas& canvas);
std::vector<CanvasDraw> CollectDrawList(const Scene& scene);
// What a capture of `content` draws: everything drawn before it (what lies behind it) and its own
// subtree, without objects marked CaptureExcluded; nothing drawn after it, so no dialog, toast,
// panel or box over it.
std::vector<CanvasDraw> CollectContentDrawList(const Scene& scene, const SceneObject& content);

// The controls a person can press now, with their screen rectangles: active and interactable,
// and the front-most thing at their centre, so a control under an opaque panel or a dialog's
// dimming does not count.
struct PressableControl {
    Selectable* control = nullptr;
    Rect bounds;
};
std::vector<PressableControl> PressableControls(const Scene& scene);

// Every raycast-target graphic under a screen point, front-most first, over all active canvases
// (or only the given one).
std::vector<RaycastResult> RaycastGraphics(const Scene& scene, Vector2 screen, const Canvas* only = nullptr);

} // namespace studio
