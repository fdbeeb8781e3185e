/*
 * Flattens each canvas's object tree into a back-to-front list of graphics, each with the screen
 * rectangle that clips it. Drawing, content capture, pressable controls and raycasts are all built
 * on that one walk, so what is hit agrees with what is drawn. The hit tests read the list from its
 * end, where the front graphics are. Results hold plain pointers to graphics, canvases and
 * controls, so they are of use only while those objects live.
 */
#include "engine/ui/UiDrawList.h"

#include "engine/core/Scene.h"
#include "engine/ui/CaptureExcluded.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"

#include <algorithm>

namespace studio {

namespace {

Rect Intersect(const Rect& a, const Rect& b)
{
    const Vector2 lo = glm::max(a.Min(), b.Min());
    // Keeps the maximum from falling below the minimum: 0..10 and 20..30 give an empty 20..20, not
    // an inverted rectangle.
    const Vector2 hi = glm::max(lo, glm::min(a.Max(), b.Max()));
    return Rect::FromMinMax(lo, hi);
}

// Carries the state of one walk: out and viewports must be set before Visit, and out is borrowed
// from the caller.
struct Walker {
    std::vector<const SceneObject*> viewports;
    std::vector<GraphicDraw>* out;
    bool skipExcluded = false;

    bool Clips(const SceneObject& object) const
    {
        if (auto* mask = object.GetComponent<RectMask>(); mask && mask->Enabled())
            return true;
        return std::find(viewports.begin(), viewports.end(), &object) != viewports.end();
    }

    // The clip is passed by value, so narrowing it for one object's children leaves its siblings
    // alone.
    void Visit(const SceneObject& object, std::optional<Rect> clip)
    {
        // Skips the whole subtree. The object's own flag is enough, since the walk came down
        // through its active parents.
        if (!object.ActiveSelf() || object.IsDestroying())
            return;
        if (skipExcluded && object.GetComponent<CaptureExcluded>())
            return;
        // An object's graphics are listed before its children, which therefore draw over them, and
        // before its own clip applies: a mask cuts its children, not itself.
        for (const auto& c : object.Components())
            if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->IsActiveAndEnabled())
                out->push_back({g, clip});
        if (Clips(object)) {
            const Rect own = ScreenBounds(object.Rect());
            clip = clip ? Intersect(*clip, own) : own;
        }
        for (const auto& child : object.Children())
            Visit(*child, clip);
    }
};

} // namespace

std::vector<Canvas*> ActiveCanvasesInDrawOrder(const Scene& scene)
{
    std::vector<Canvas*> canvases;
    // Nested canvases are left out because the walk from the root passes through them; listing
    // them too would repeat their graphics.
    for (Canvas* c : scene.FindObjectsOfType<Canvas>())
        if (c->IsRootCanvas() && c->IsActiveAndEnabled())
            canvases.push_back(c);
    // FindObjectsOfType lists by creation, so a stable sort keeps creation order within a sort order.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return canvases;
}

namespace {

std::vector<GraphicDraw> Walk(const Canvas& canvas, bool skipExcluded)
{
    std::vector<GraphicDraw> out;
    Walker walker;
    walker.out = &out;
    walker.skipExcluded = skipExcluded;
    // A viewport can be a different object from its ScrollView, so the viewports are gathered
    // first and recognised by address during the walk.
    for (ScrollView* view : canvas.GetScene().FindObjectsOfType<ScrollView>())
        if (UiRect* viewport = view->ViewportRect(); viewport && view->Enabled())
            walker.viewports.push_back(&viewport->Object());
    walker.Visit(canvas.Object(), std::nullopt);
    return out;
}

} // namespace

std::vector<GraphicDraw> GraphicsInDrawOrder(const Canvas& canvas) { return Walk(canvas, false); }

std::vector<CanvasDraw> CollectDrawList(const Scene& scene)
{
    std::vector<CanvasDraw> out;
    for (Canvas* c : ActiveCanvasesInDrawOrder(scene))
        out.push_back({c, GraphicsInDrawOrder(*c)});
    return out;
}

// Lists what lies behind and in the content: the canvases below it whole, its own canvas up to the
// content's last graphic, and nothing from later canvases. If no active canvas holds the content,
// every canvas is listed whole.
std::vector<CanvasDraw> CollectContentDrawList(const Scene& scene, const SceneObject& content)
{
    std::vector<CanvasDraw> out;
    for (Canvas* c : ActiveCanvasesInDrawOrder(scene)) {
        CanvasDraw draw{c, Walk(*c, true)};
        const bool holdsContent = &content == &c->Object() || content.IsChildOf(c->Object());
        if (!holdsContent) {
            out.push_back(std::move(draw));
            continue;
        }
        // The content's subtree is drawn in one run; whatever follows it is drawn over it.
        size_t end = 0;
        for (size_t i = 0; i < draw.graphics.size(); ++i) {
            const SceneObject& o = draw.graphics[i].graphic->Object();
            // With background, picture, face and button listed, and the content holding picture
            // and face, end becomes 3 and the button is dropped. Content without graphics leaves
            // end at 0 and the list empty.
            if (&o == &content || o.IsChildOf(content))
                end = i + 1;
        }
        draw.graphics.resize(end);
        out.push_back(std::move(draw));
        break;
    }
    return out;
}

// A control counts when the frontmost raycast target at the centre of its screen bounds is on its
// object or below it. Only that one point is tested.
std::vector<PressableControl> PressableControls(const Scene& scene)
{
    struct Hit {
        const Graphic* graphic;
        Rect bounds;
        std::optional<Rect> clip;
    };
    // Gathered once for all controls, with the bounds computed in advance, so each control needs
    // no new walk.
    std::vector<Hit> hits;
    for (const Canvas* canvas : ActiveCanvasesInDrawOrder(scene))
        for (const GraphicDraw& d : GraphicsInDrawOrder(*canvas))
            if (d.graphic->raycastTarget)
                hits.push_back({d.graphic, ScreenBounds(d.graphic->Rect()), d.clip});
    std::vector<PressableControl> controls;
    for (Selectable* control : scene.FindObjectsOfType<Selectable>()) {
        if (!control->IsInteractable())
            continue;
        const Rect bounds = ScreenBounds(control->Object().Rect());
        const Vector2 centre = bounds.Center();
        for (auto h = hits.rbegin(); h != hits.rend(); ++h) {
            if (!h->bounds.Contains(centre) || (h->clip && !h->clip->Contains(centre)) || !h->graphic->HitTest(centre))
                continue;
            // The graphic hit is often a child, such as a button's label, so its parents are
            // searched for the control.
            for (const SceneObject* o = &h->graphic->Object(); o; o = o->Parent())
                if (o == &control->Object()) {
                    controls.push_back({control, bounds});
                    break;
                }
            // Stops at the first graphic hit whether or not it belongs to the control; one covered
            // at its centre is left out.
            break;
        }
    }
    return controls;
}

std::vector<RaycastResult> RaycastGraphics(const Scene& scene, Vector2 screen, const Canvas* only)
{
    std::vector<RaycastResult> hits;
    size_t drawIndex = 0;
    for (Canvas* canvas : ActiveCanvasesInDrawOrder(scene)) {
        const bool wanted = !only || only == canvas;
        for (const GraphicDraw& d : GraphicsInDrawOrder(*canvas)) {
            // Counted before any filter, so the index is the place among all canvases even when
            // only one is wanted: after a canvas of 3 graphics, the next one's second gets 5.
            ++drawIndex;
            if (!wanted || !d.graphic->raycastTarget || (d.clip && !d.clip->Contains(screen)))
                continue;
            if (!d.graphic->HitTest(screen))
                continue;
            RaycastResult r;
            r.object = &d.graphic->Object();
            r.graphic = d.graphic;
            r.canvas = canvas;
            r.screenPosition = screen;
            r.sortingOrder = canvas->sortingOrder;
            r.drawIndex = drawIndex;
            hits.push_back(r);
        }
    }
    // Collected back to front; callers get the frontmost hit first.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

} // namespace studio
