#include "Scripts/Eraser/EraserViewZoom.h"

#include "Scripts/EraserTool.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/RawImage.h"

#include <algorithm>
#include <cmath>

namespace studio {

namespace {

studio::Rect WorldRect(const UiRect& rect)
{
    const auto c = rect.WorldCorners();
    Vector2 lo(c[0]), hi(c[0]);
    for (const auto& p : c) {
        lo = glm::min(lo, Vector2(p));
        hi = glm::max(hi, Vector2(p));
    }
    return Rect::FromMinMax(lo, hi);
}

} // namespace

void EraserViewZoom::Awake()
{
    RegisterMethod("Fit", [this](const std::string&) { Fit(); });
}

float EraserViewZoom::Zoom() const
{
    const UiRect* v = view.Get();
    return v ? v->localScale.x : 1.0f;
}

float EraserViewZoom::MaxZoom() const
{
    const RawImage* image = userImage.Get();
    const EraserTool* tool = eraser.Get();
    const auto& copy = tool ? tool->WorkingImage() : nullptr;
    if (!image || !copy || copy->Width() <= 0)
        return kMinMaxZoom;
    // Screen pixels a working texel covers at zoom 1.
    const float shownWidth = WorldRect(image->Rect()).width / std::max(Zoom(), 1e-6f);
    const float texel = shownWidth / static_cast<float>(copy->Width());
    if (!(texel > 0))
        return kMinMaxZoom;
    return std::max(kMinMaxZoom, kTexelPixels / texel);
}

void EraserViewZoom::Fit()
{
    pinching = false;
    UiRect* v = view.Get();
    if (!v)
        return;
    v->localScale = {1, 1, 1};
    if (fitPosition)
        v->anchoredPosition = *fitPosition;
    if (auto* fitter = v->Object().GetComponent<AspectRatioFitter>())
        fitter->SetEnabled(true);
    // The window may have changed since: measure the fitted view again when next needed.
    fitPosition.reset();
    fitRect.reset();
}

Vector2 EraserViewZoom::Clamp(float zoom, Vector2 position) const
{
    UiRect* area = viewport.Get();
    if (!area || !fitRect)
        return position;
    // The view's rectangle at this zoom and pivot position, from where it sat when fitted (world
    // matrices are only brought up to date by the next layout pass).
    const Vector2 lo = position + zoom * (fitRect->Min() - fitPivot);
    const Vector2 hi = position + zoom * (fitRect->Max() - fitPivot);
    const studio::Rect a = WorldRect(*area);
    for (int axis = 0; axis < 2; ++axis) {
        const float cMin = lo[axis], cMax = hi[axis], aMin = a.Min()[axis], aMax = a.Max()[axis];
        if (cMax - cMin <= aMax - aMin)
            position[axis] += (aMin + aMax) * 0.5f - (cMin + cMax) * 0.5f;
        else if (cMin > aMin)
            position[axis] += aMin - cMin;
        else if (cMax < aMax)
            position[axis] += aMax - cMax;
    }
    return position;
}

void EraserViewZoom::Update()
{
    EraserTool* tool = eraser.Get();
    UiRect* v = view.Get();
    UiRect* area = viewport.Get();
    if (!tool || !v || !area)
        return;
    if (!tool->IsActive()) {
        if (Zoom() != 1.0f)
            Fit();
        pinching = false;
        return;
    }
    if (!fitPosition && Zoom() == 1.0f) {
        fitPosition = v->anchoredPosition;
        fitRect = WorldRect(*v);
        fitPivot = Vector2(v->Position());
    }
    if (Input::touchCount() < 2) {
        pinching = false;
        return;
    }
    const Vector2 p0 = Input::GetTouch(0).position, p1 = Input::GetTouch(1).position;
    const Vector2 mid = (p0 + p1) * 0.5f;
    const float distance = std::max(1.0f, glm::length(p1 - p0));
    if (!pinching) {
        if (!area->ContainsScreenPoint(mid))
            return;
        pinching = true;
        // The view's fitter would put it back in the middle at every layout pass; it rests while
        // the view is zoomed, and Fit wakes it.
        if (auto* fitter = v->Object().GetComponent<AspectRatioFitter>())
            fitter->SetEnabled(false);
        startZoom = Zoom();
        startDistance = distance;
        startMid = mid;
        startPosition = Vector2(v->Position());
        return;
    }
    const float zoom = std::clamp(startZoom * distance / startDistance, 1.0f, MaxZoom());
    // The point of the composition that was under the fingers' midpoint stays under it.
    const Vector2 position = Clamp(zoom, mid - (zoom / startZoom) * (startMid - startPosition));
    v->localScale = {zoom, zoom, 1};
    v->SetPosition({position.x, position.y, v->Position().z});
}

} // namespace studio
