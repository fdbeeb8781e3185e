#include "engine/ui/UiDrawList.h"

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollView.h"

#include <algorithm>

namespace studio {

namespace {

Rect Intersect(const Rect& a, const Rect& b)
{
    const Vector2 lo = glm::max(a.Min(), b.Min());
    const Vector2 hi = glm::max(lo, glm::min(a.Max(), b.Max()));
    return Rect::FromMinMax(lo, hi);
}

struct Walker {
    std::vector<const SceneObject*> viewports;
    std::vector<GraphicDraw>* out;

    bool Clips(const SceneObject& object) const
    {
        if (auto* mask = object.GetComponent<RectMask>(); mask && mask->Enabled())
            return true;
        return std::find(viewports.begin(), viewports.end(), &object) != viewports.end();
    }

    void Visit(const SceneObject& object, std::optional<Rect> clip)
    {
        if (!object.ActiveSelf() || object.IsDestroying())
            return;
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
    for (Canvas* c : scene.FindObjectsOfType<Canvas>())
        if (c->IsRootCanvas() && c->IsActiveAndEnabled())
            canvases.push_back(c);
    // FindObjectsOfType lists by creation, so a stable sort keeps creation order within a sort order.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return canvases;
}

std::vector<GraphicDraw> GraphicsInDrawOrder(const Canvas& canvas)
{
    std::vector<GraphicDraw> out;
    Walker walker;
    walker.out = &out;
    for (ScrollView* view : canvas.GetScene().FindObjectsOfType<ScrollView>())
        if (UiRect* viewport = view->ViewportRect(); viewport && view->Enabled())
            walker.viewports.push_back(&viewport->Object());
    walker.Visit(canvas.Object(), std::nullopt);
    return out;
}

std::vector<CanvasDraw> CollectDrawList(const Scene& scene)
{
    std::vector<CanvasDraw> out;
    for (Canvas* c : ActiveCanvasesInDrawOrder(scene))
        out.push_back({c, GraphicsInDrawOrder(*c)});
    return out;
}

std::vector<RaycastResult> RaycastGraphics(const Scene& scene, Vector2 screen, const Canvas* only)
{
    std::vector<RaycastResult> hits;
    size_t drawIndex = 0;
    for (Canvas* canvas : ActiveCanvasesInDrawOrder(scene)) {
        const bool wanted = !only || only == canvas;
        for (const GraphicDraw& d : GraphicsInDrawOrder(*canvas)) {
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
    std::reverse(hits.begin(), hits.end());
    return hits;
}

} // namespace studio
