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
    if (Input::touchCount() == 0 || !box || !cursor)
        return;
    const TouchSample t = Input::GetTouch(0);
    if (t.stage != TouchStage::Began && t.stage != TouchStage::Moved)
        return;
    if (!box->ContainsScreenPoint(t.position))
        return;
    if (const auto local = box->ScreenPointToLocalPoint(t.position))
        cursor->anchoredPosition = *local;
}

} // namespace studio
