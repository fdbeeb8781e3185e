/*
 * Turns each frame's touches and mouse state into handler calls on scene objects. Update matches
 * input to Pointer records and runs Press, Move and Release on them. Press stores the target
 * objects, Move and Release send to those stored targets, and Release clears them. Selection
 * changes on a press, while wheel and hover do their own hit tests.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/UiDrawList.h"

#include <algorithm>

namespace studio {

EventSystem* EventSystem::Current()
{
    Engine* e = Engine::Current();
    return e ? e->GetScene().FindObjectOfType<EventSystem>() : nullptr;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screen) const { return RaycastGraphics(GetScene(), screen); }

RaycastResult EventSystem::FrontHit(Vector2 screen) const
{
    auto hits = RaycastAll(screen);
    return hits.empty() ? RaycastResult{} : hits.front();
}

// The new selection is stored before the callbacks, so OnDeselect already sees it as the selected
// object. Either object may be null, and Execute then does nothing.
void EventSystem::SetSelectedObject(SceneObject* object)
{
    if (selected.Get() == object)
        return;
    SceneObject* old = selected.Get();
    selected = object;
    Execute<DeselectHandler>(old, [](DeselectHandler& h) { h.OnDeselect(); });
    Execute<SelectHandler>(object, [](SelectHandler& h) { h.OnSelect(); });
}

// The reference points into the pointers vector, so adding or erasing a pointer can invalidate it.
EventSystem::Pointer& EventSystem::PointerFor(int id)
{
    for (Pointer& p : pointers)
        if (p.data.pointerId == id)
            return p;
    pointers.push_back({});
    pointers.back().data.pointerId = id;
    return pointers.back();
}

bool EventSystem::IsPointerPressed(int id) const
{
    for (const Pointer& p : pointers)
        if (p.data.pointerId == id)
            return p.pressed;
    return false;
}

const PointerEventData* EventSystem::PointerData(int id) const
{
    for (const Pointer& p : pointers)
        if (p.data.pointerId == id)
            return &p.data;
    return nullptr;
}

void EventSystem::Press(Pointer& p, Vector2 position)
{
    PointerEventData& d = p.data;
    const int id = d.pointerId;
    // Wipes what the previous press left, keeping just the id that PointerFor searches by.
    d = PointerEventData{};
    d.pointerId = id;
    d.position = d.pressPosition = position;
    d.pointerCurrentRaycast = d.pointerPressRaycast = FrontHit(position);
    d.eligibleForClick = true;
    p.pressed = true;

    SceneObject* hit = d.pointerCurrentRaycast.Object();
    // A hit without a select handler, or no hit, gives null here and so clears the selection.
    SetSelectedObject(FindHandler<SelectHandler>(hit));
    // Targets are fixed at the press, so a handler that changes the hierarchy cannot redirect them.
    d.pointerPress = FindHandler<PointerDownHandler>(hit);
    // Each event looks for its own handler, so the targets can differ: a press on a button inside
    // a draggable panel can click the button and drag the panel.
    d.pointerClick = FindHandler<PointerClickHandler>(hit);
    d.pointerDrag = FindHandler<DragHandler>(hit);
    p.upTarget = FindHandler<PointerUpHandler>(hit);
    // Handlers read a copy, which stays the same if the live data changes during the call.
    const PointerEventData snapshot = d;
    Execute<PointerDownHandler>(snapshot.pointerPress.Get(), [&](PointerDownHandler& h) { h.OnPointerDown(snapshot); });
}

void EventSystem::Move(Pointer& p, Vector2 position)
{
    PointerEventData& d = p.data;
    d.delta = position - d.position;
    // A pointer that stays still sends no drag event in that frame.
    if (d.delta == Vector2(0, 0))
        return;
    d.position = position;
    d.pointerCurrentRaycast = FrontHit(position);
    // Distance is measured from the press, not the last frame. With a threshold of 10, a press at
    // (100, 100) becomes a drag at (106, 108), exactly 10 pixels away.
    if (!d.dragging && d.pointerDrag && glm::length(position - d.pressPosition) >= dragThreshold) {
        d.dragging = true;
        // An object that handles both click and drag can still be clicked after a drag.
        if (d.pointerDrag.Get() != d.pointerClick.Get())
            d.eligibleForClick = false;
        if (d.pointerPress && d.pointerPress.Get() != d.pointerDrag.Get() && p.upTarget.Get() != d.pointerDrag.Get()) {
            // Another object took the drag: the pressed one is let go now.
            const PointerEventData snapshot = d;
            Execute<PointerUpHandler>(p.upTarget.Get(), [&](PointerUpHandler& h) { h.OnPointerUp(snapshot); });
            // Cleared so that Release does not send a second pointer-up.
            p.upTarget.Reset();
            d.pointerPress.Reset();
        }
        const PointerEventData snapshot = d;
        Execute<BeginDragHandler>(d.pointerDrag.Get(), [&](BeginDragHandler& h) { h.OnBeginDrag(snapshot); });
    }
    // The frame that begins a drag also sends its first OnDrag, after OnBeginDrag.
    if (d.dragging) {
        const PointerEventData snapshot = d;
        Execute<DragHandler>(d.pointerDrag.Get(), [&](DragHandler& h) { h.OnDrag(snapshot); });
    }
}

void EventSystem::Release(Pointer& p, Vector2 position, bool canceled)
{
    // Brings the position and the hit under the pointer up to date before the click test; this can
    // still send a drag event or even begin a drag.
    Move(p, position);
    PointerEventData& d = p.data;
    d.delta = {0, 0};
    const PointerEventData snapshot = d;
    Execute<PointerUpHandler>(p.upTarget.Get(), [&](PointerUpHandler& h) { h.OnPointerUp(snapshot); });
    // The click needs the release to resolve to the same click handler as the press. Letting go
    // over another child of that object still counts.
    if (!canceled && d.eligibleForClick && d.pointerClick
        && FindHandler<PointerClickHandler>(d.pointerCurrentRaycast.Object()) == d.pointerClick.Get())
        Execute<PointerClickHandler>(d.pointerClick.Get(), [&](PointerClickHandler& h) { h.OnPointerClick(snapshot); });
    if (d.dragging)
        Execute<EndDragHandler>(d.pointerDrag.Get(), [&](EndDragHandler& h) { h.OnEndDrag(snapshot); });
    // Cleared after the handlers have run, so during them IsPointerPressed still reports true.
    p.pressed = false;
    d.dragging = false;
    d.eligibleForClick = false;
    d.pointerPress.Reset();
    d.pointerClick.Reset();
    d.pointerDrag.Reset();
    p.upTarget.Reset();
}

void EventSystem::Update()
{
    // Every finger drives its own pointer from the frame it begins, followed by its id, so a
    // second finger's press reaches what it lands on as the first one's does.
    const auto& touches = Input::touches();
    const bool gesture = touches.size() > 1;
    // The index advances only when the finger stays, because erasing shifts the next one into its
    // place.
    for (size_t i = 0; i < touchFingers.size();) {
        const int finger = touchFingers[i];
        const TouchSample* t = nullptr;
        for (const TouchSample& s : touches)
            if (s.fingerId == finger)
                t = &s;
        Pointer& p = PointerFor(finger);
        // Done before Release, so a finger lifted in this very frame does not click. Only a new
        // Press makes the pointer eligible again, so lifting the other finger does not restore the
        // click.
        if (gesture)
            p.data.eligibleForClick = false;
        // A finger absent from the touch list is released as canceled at its last known position.
        if (!t || t->stage == TouchStage::Ended || t->stage == TouchStage::Canceled) {
            Release(p, t ? t->position : p.data.position, !t || t->stage == TouchStage::Canceled);
            touchFingers.erase(touchFingers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Move(p, t->position);
        ++i;
    }
    // Only a touch in its Began stage starts a pointer; one already under way and not followed is
    // ignored until it begins anew.
    for (const TouchSample& t : touches) {
        if (t.stage != TouchStage::Began ||
            std::find(touchFingers.begin(), touchFingers.end(), t.fingerId) != touchFingers.end())
            continue;
        touchFingers.push_back(t.fingerId);
        Pointer& p = PointerFor(t.fingerId);
        Press(p, t.position);
        // Has to follow Press, which sets the flag to true.
        if (gesture)
            p.data.eligibleForClick = false;
    }

    if (!Input::IsMouseAsFinger()) {
        Pointer& m = PointerFor(PointerEventData::kMousePointerId);
        const Vector2 at = Input::mousePosition();
        if (Input::GetMouseButtonDown(MouseButton::Primary) && !m.pressed)
            Press(m, at);
        else if (m.pressed && Input::GetMouseButtonUp(MouseButton::Primary))
            Release(m, at, false);
        else if (m.pressed)
            Move(m, at);
    }

    // The wheel uses event data of its own, so scrolling leaves a mouse press or drag in progress
    // untouched.
    if (const float wheel = Input::mouseScrollDelta().y; wheel != 0) {
        PointerEventData d;
        d.pointerId = PointerEventData::kMousePointerId;
        d.position = Input::mousePosition();
        d.scrollDelta = {0, wheel};
        d.pointerCurrentRaycast = FrontHit(d.position);
        Execute<ScrollHandler>(FindHandler<ScrollHandler>(d.CurrentObject()), [&](ScrollHandler& h) { h.OnScroll(d); });
    }

    // Hover follows a moving mouse while nothing is pressed; a touch ends it.
    if (!touches.empty() || Input::GetMouseButton(MouseButton::Primary))
        mouseHovering = false;
    else if (Input::mouseMoved())
        mouseHovering = true;
    // Tested again each frame while hovering, so an element that moves under a still mouse is
    // noticed.
    hovered = mouseHovering ? FindHandler<PointerClickHandler>(FrontHit(Input::mousePosition()).Object()) : nullptr;

    // Pointers of touches that have ended are forgotten, so the list stays short.
    std::erase_if(pointers, [&](const Pointer& p) {
        return !p.pressed && p.data.pointerId != PointerEventData::kMousePointerId;
    });
}

// Pressed pointers are released as canceled: handlers get their pointer-up and end-drag but no
// click.
void EventSystem::OnDisable()
{
    for (Pointer& p : pointers)
        if (p.pressed)
            Release(p, p.data.position, true);
    touchFingers.clear();
}

} // namespace studio
