/*
 * Scrolls by writing the content's anchoredPosition, converting pointer movement from the screen
 * into the viewport's space and from there into the content's parent space. Drags and the wheel go
 * through ScrollBy and then ClampContent, which asks ClampOffset how far the content must come
 * back. OnDrag also measures a velocity, which Update spends once OnEndDrag has cleared the
 * dragging flag.
 */
#include "engine/ui/ScrollView.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"

#include <cmath>
#include <limits>

namespace studio {

UiRect* ScrollView::ViewportRect() const
{
    SceneObject* v = viewport.Get();
    return v ? &v->Rect() : &Rect();
}

UiRect* ScrollView::ContentRect() const
{
    SceneObject* c = content.Get();
    return c ? &c->Rect() : nullptr;
}

studio::Rect ScrollView::ViewportClipRect() const { return ScreenBounds(*ViewportRect()); }

// Needs a content object: ClampOffset checks ContentRect before calling. All four corners are
// transformed because rotated content can have its extremes at any of them.
studio::Rect ScrollView::ContentBoundsInViewport() const
{
    const UiRect* c = ContentRect();
    const Matrix4 toViewport = glm::inverse(ViewportRect()->WorldMatrix());
    const auto corners = c->WorldCorners();
    Vector2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const Vector3& w : corners) {
        const Vector2 p(toViewport * Vector4(w, 1));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return studio::Rect::FromMinMax(lo, hi);
}

Vector2 ScrollView::ClampOffset() const
{
    if (!ContentRect() || movementType != MovementType::Clamped)
        return {0, 0};
    const studio::Rect view = ViewportRect()->LocalRect();
    const studio::Rect box = ContentBoundsInViewport();
    Vector2 offset(0, 0);
    for (int axis = 0; axis < 2; ++axis) {
        const float viewMin = view.Min()[axis], viewMax = view.Max()[axis];
        const float boxMin = box.Min()[axis], boxMax = box.Max()[axis];
        // Content that fits is aligned, not just kept inside: at 100..150 in a view of 0..200 it
        // moves up by 50. Larger content moves only to close a gap: its bottom at 20 with the
        // view's at 0 gives -20.
        if (boxMax - boxMin <= viewMax - viewMin)
            offset[axis] = axis == 0 ? viewMin - boxMin : viewMax - boxMax; // left, top
        else if (boxMin > viewMin)
            offset[axis] = viewMin - boxMin;
        else if (boxMax < viewMax)
            offset[axis] = viewMax - boxMax;
    }
    return Mask(offset);
}

void ScrollView::ScrollBy(Vector2 viewportDelta)
{
    UiRect* c = ContentRect();
    if (!c)
        return;
    const Vector2 d = Mask(viewportDelta);
    // Viewport space to the content's parent space (usually the same, the viewport being its parent).
    const Matrix4 toWorld = ViewportRect()->WorldMatrix();
    const UiRect* parent = c->Parent();
    const Matrix4 toParent = parent ? glm::inverse(parent->WorldMatrix()) : Matrix4(1.0f);
    // With w at 0 this is a direction, so the matrices' translations drop out and only rotation
    // and scale act on it.
    c->anchoredPosition += Vector2(toParent * toWorld * Vector4(d, 0, 0));
}

void ScrollView::ClampContent()
{
    const Vector2 offset = ClampOffset();
    if (offset == Vector2(0, 0))
        return;
    ScrollBy(offset);
    // Only the axis that was pulled back stops; the other keeps gliding.
    if (offset.x != 0)
        velocity.x = 0;
    if (offset.y != 0)
        velocity.y = 0;
}

void ScrollView::OnBeginDrag(const PointerEventData&)
{
    dragging = true;
    velocity = {0, 0};
}

void ScrollView::OnDrag(const PointerEventData& data)
{
    UiRect* c = ContentRect();
    if (!dragging || !c)
        return;
    const UiRect* view = ViewportRect();
    const auto now = view->ScreenPointToLocalPoint(data.position);
    const auto before = view->ScreenPointToLocalPoint(data.position - data.delta);
    if (!now || !before)
        return;
    const Vector2 start = c->anchoredPosition;
    ScrollBy(*now - *before);
    ClampContent();
    const float dt = Time::deltaTime();
    if (dt > 0) {
        // From the movement the content really made (a clamped drag flings nothing), smoothed so
        // one jerky frame at the release does not decide the glide.
        const Vector2 moved = (c->anchoredPosition - start) / dt;
        // A 0.02 s frame closes a fifth of the gap, so from rest a movement of 100 units per
        // second gives 20. From 0.1 s up the new speed is taken whole.
        velocity += (moved - velocity) * std::min(1.0f, dt * 10.0f);
    }
}

void ScrollView::OnEndDrag(const PointerEventData&) { dragging = false; }

void ScrollView::OnScroll(const PointerEventData& data)
{
    // Wheel away from the user shows what is above: the content moves down.
    ScrollBy(Vector2(0, -data.scrollDelta.y * scrollSensitivity));
    ClampContent();
}

void ScrollView::Update()
{
    UiRect* c = ContentRect();
    // Runs before the dragging check, so without inertia the speed gathered during a drag is
    // dropped too.
    if (!inertia || !c)
        velocity = {0, 0};
    if (dragging || !c)
        return;
    const float dt = Time::deltaTime();
    if (dt <= 0 || velocity == Vector2(0, 0))
        return;
    // The power makes slowing independent of the frame rate: two half-second steps keep about
    // 0.367 each, 0.135 together.
    velocity *= std::pow(decelerationRate, dt);
    // Decay alone only approaches zero, so a crawl is cut off here.
    if (glm::length(velocity) < 1.0f)
        velocity = {0, 0};
    c->anchoredPosition += velocity * dt;
    ClampContent();
}

} // namespace studio
