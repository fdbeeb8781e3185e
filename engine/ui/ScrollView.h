// A scrolling area: dragging anywhere over it moves `content` inside `viewport`, which clips
// what is drawn and hit (ViewportClipRect, for the renderer's scissor). When released, the
// content glides on with its velocity, slowing by decelerationRate per second. With Clamped
// movement the content never leaves the viewport: content smaller than the viewport sits at its
// top-left, larger content cannot be pulled past its edges. The mouse wheel scrolls vertically.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEventData.h"

namespace studio {

enum class MovementType { Unrestricted, Clamped };

class ScrollView : public Component,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
public:
    Ref<SceneObject> content;
    // Null: this object's own rectangle is the viewport.
    Ref<SceneObject> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Clamped;
    bool inertia = true;
    // The share of velocity left after one second.
    float decelerationRate = 0.135f;
    // Canvas units per wheel notch.
    float scrollSensitivity = 60.0f;
    // Of the content's anchored position, units per second.
    Vector2 velocity{0, 0};

    UiRect* ViewportRect() const;
    UiRect* ContentRect() const;
    // Screen pixels, origin bottom-left: the screen-aligned bounds of the viewport as drawn.
    studio::Rect ViewportClipRect() const;
    bool IsDragging() const { return dragging; }
    // Moves the content by a vector in the viewport's local space, honouring the axes.
    void ScrollBy(Vector2 viewportDelta);
    // Pulls the content back inside the viewport (Clamped); run by every layout pass.
    void ClampContent();

    void OnBeginDrag(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void OnEndDrag(const PointerEventData& data) override;
    void OnScroll(const PointerEventData& data) override;

protected:
    void Update() override;

private:
    // Content bounds in the viewport's local space.
    studio::Rect ContentBoundsInViewport() const;
    // The offset (viewport space) that brings the content back inside; zero when it is inside.
    Vector2 ClampOffset() const;
    Vector2 Mask(Vector2 v) const { return {horizontal ? v.x : 0, vertical ? v.y : 0}; }
    bool dragging = false;
};

} // namespace studio
