// Pointer events and the interfaces a component implements to receive them.
//
// The event system delivers each event to the first object, from the object under the press up
// through its parents, that has an active and enabled component implementing that event's
// interface; every such component on that object receives it.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"

namespace studio {

class Graphic;
class Canvas;

// One graphic under a screen point.
struct RaycastResult {
    Ref<SceneObject> object;
    Ref<Graphic> graphic;
    Ref<Canvas> canvas;
    Vector2 screenPosition{0, 0};
    int sortingOrder = 0;
    // Place in the draw order over all canvases; higher is in front.
    size_t drawIndex = 0;

    SceneObject* Object() const { return object.Get(); }
    bool IsValid() const { return object.IsAlive(); }
};

struct PointerEventData {
    // Touches use their finger id; the mouse is kMousePointerId.
    static constexpr int kMousePointerId = -100;

    int pointerId = 0;
    // Screen pixels, origin bottom-left.
    Vector2 position{0, 0};
    // Movement since the last event of this pointer.
    Vector2 delta{0, 0};
    Vector2 pressPosition{0, 0};
    // Wheel notches, for scroll events.
    Vector2 scrollDelta{0, 0};
    // What the pointer is over now, and what it was over at the press.
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    // The objects receiving this press's pointer-down, click and drag events.
    Ref<SceneObject> pointerPress;
    Ref<SceneObject> pointerClick;
    Ref<SceneObject> pointerDrag;
    bool dragging = false;
    bool eligibleForClick = false;

    SceneObject* CurrentObject() const { return pointerCurrentRaycast.Object(); }
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& data) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& data) = 0;
};
// Released over the object that received the press, without a drag by another object.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& data) = 0;
};
class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& data) = 0;
};
// The drag target is the first object with a DragHandler; begin and end go to that object.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(const PointerEventData& data) = 0;
};
class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& data) = 0;
};
// The mouse wheel over the object.
class ScrollHandler {
public:
    virtual ~ScrollHandler() = default;
    virtual void OnScroll(const PointerEventData& data) = 0;
};
// Selection follows presses: the pressed object's first SelectHandler up the parents is selected.
class SelectHandler {
public:
    virtual ~SelectHandler() = default;
    virtual void OnSelect() = 0;
};
class DeselectHandler {
public:
    virtual ~DeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

} // namespace studio
