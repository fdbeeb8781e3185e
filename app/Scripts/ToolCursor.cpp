/*
 * Puts the brush ring under the pointer: each frame it takes touch 0, or the mouse when nothing
 * touches, and turns that screen point into the container's local point, which becomes the ring's
 * anchored position.
 */
#include "Scripts/ToolCursor.h"

#include "engine/input/Input.h"

namespace studio {

void ToolCursor::SetSize(float size)
{
    if (UiRect* r = rectTransform.Get()) {
        r->SetSizeWithCurrentAnchors(Axis::Horizontal, size);
        r->SetSizeWithCurrentAnchors(Axis::Vertical, size);
    }
}

void ToolCursor::Update()
{
    UiRect* box = container.Get();
    UiRect* cursor = rectTransform.Get();
    if (!box || !cursor)
        return;
    if (Input::touchCount() == 0) {
        // A mouse hovering before a press: the ring shows where the brush would land.
        const Vector2 mouse = Input::mousePosition();
        // A mouse at rest changes nothing, so the ring stays where the last touch left it until
        // the mouse moves.
        if (Input::mouseMoved() && box->ContainsScreenPoint(mouse))
            if (const auto local = box->ScreenPointToLocalPoint(mouse))
                cursor->anchoredPosition = *local;
        return;
    }
    const TouchSample t = Input::GetTouch(0);
    if (t.stage != TouchStage::Began && t.stage != TouchStage::Moved)
        return;
    if (!box->ContainsScreenPoint(t.position))
        return;
    if (const auto local = box->ScreenPointToLocalPoint(t.position))
        cursor->anchoredPosition = *local;
}

} // namespace studio
