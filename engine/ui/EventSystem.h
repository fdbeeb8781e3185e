// Turns touches and the mouse into pointer events on UI elements.
//
// Its Update runs before every other component's (lowest execution order), so a press that a
// component handles is seen before any gesture code in the same frame. Each frame, for each
// pointer: a press hit-tests every active canvas (RaycastAll, front-most first); pointer-down,
// pointer-up, click and drag events each go to the first object, from the front-most hit up
// through its parents, that handles that event. A drag begins once the pointer has moved
// dragThreshold pixels from the press; if another object than the pressed one takes the drag,
// the press gets its pointer-up at once and no click follows. A press during which a second
// finger touches is a gesture, not a tap: it clicks nothing. A canceled touch releases without
// a click.
//
// Every touch drives a pointer of its own from the frame it begins, followed by its finger id
// until it ends, so a second finger presses what it lands on as the first does.
// The mouse's primary button drives its own pointer, except in mouse-as-finger mode, where the
// mouse already is touch 0. The wheel sends scroll events to what is under the mouse.
//
// Hover: once a mouse has moved, the clickable object under it while no finger or button is
// down is the hovered one (buttons show it); a touch or press ends hovering until it moves again.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/PointerEventData.h"

#include <climits>
#include <optional>
#include <vector>

namespace studio {

class EventSystem final : public Component {
public:
    // Screen pixels a press must move before it becomes a drag.
    float dragThreshold = 10.0f;

    int ExecutionOrder() const override { return INT_MIN; }

    // The scene's event system, or null.
    static EventSystem* Current();

    // Every raycast-target graphic under the point, front-most first.
    std::vector<RaycastResult> RaycastAll(Vector2 screen) const;
    std::vector<RaycastResult> RaycastAll(const PointerEventData& data) const { return RaycastAll(data.position); }

    SceneObject* SelectedObject() const { return selected.Get(); }
    // The clickable object under a hovering mouse, or null.
    SceneObject* HoveredObject() const { return hovered.Get(); }
    // Deselects the old object (OnDeselect) and selects the new one (OnSelect); null clears.
    void SetSelectedObject(SceneObject* object);
    // Whether the pointer with this id is pressed.
    bool IsPointerPressed(int pointerId) const;
    const PointerEventData* PointerData(int pointerId) const;

    // The first object, from object up through its parents, with an active and enabled
    // component implementing Handler; null if none.
    template <typename Handler>
    static SceneObject* FindHandler(SceneObject* object)
    {
        for (SceneObject* o = object; o; o = o->Parent())
            if (HasHandler<Handler>(*o))
                return o;
        return nullptr;
    }
    template <typename Handler>
    static bool HasHandler(const SceneObject& object)
    {
        for (const auto& c : object.Components())
            if (dynamic_cast<Handler*>(c.get()) && c->IsActiveAndEnabled())
                return true;
        return false;
    }
    // Calls fn on every active, enabled Handler of the object; false if there was none.
    template <typename Handler, typename Fn>
    static bool Execute(SceneObject* object, Fn&& fn)
    {
        if (!object)
            return false;
        const Ref<SceneObject> keep(object);
        std::vector<Ref<Component>> targets;
        for (const auto& c : object->Components())
            if (dynamic_cast<Handler*>(c.get()))
                targets.emplace_back(c.get());
        bool any = false;
        for (auto& ref : targets)
            if (Component* c = ref.Get(); c && c->IsActiveAndEnabled()) {
                fn(*dynamic_cast<Handler*>(c));
                any = true;
            }
        return any;
    }

protected:
    void Update() override;
    void OnDisable() override;

private:
    struct Pointer {
        PointerEventData data;
        Ref<SceneObject> upTarget;
        bool pressed = false;
    };
    Pointer& PointerFor(int id);
    void Press(Pointer& p, Vector2 position);
    void Move(Pointer& p, Vector2 position);
    void Release(Pointer& p, Vector2 position, bool canceled);
    RaycastResult FrontHit(Vector2 screen) const;

    std::vector<Pointer> pointers;
    // The fingers that drive a pointer, in the order they began.
    std::vector<int> touchFingers;
    Ref<SceneObject> selected;
    Ref<SceneObject> hovered;
    bool mouseHovering = false;
};

} // namespace studio
