/*
 * Ties a root object's rectangle to the screen, so that its descendants lay out in canvas units
 * and end up in screen pixels.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Screen.h"
#include "engine/ui/CanvasScaler.h"

namespace studio {

bool Canvas::IsRootCanvas() const { return Object().Parent() == nullptr; }

void Canvas::ApplyScreenRect()
{
    if (!IsRootCanvas())
        return;
    const float s = scaleFactor > 0 ? scaleFactor : 1.0f;
    const Vector2 screen = Screen::Size();
    UiRect& r = Rect();
    r.anchorMin = {0, 0};
    r.anchorMax = {0, 0};
    r.pivot = {0.5f, 0.5f};
    r.sizeDelta = screen / s;
    r.localScale = {s, s, s};
    r.localRotation = Quaternion(1, 0, 0, 0);
    r.anchoredPosition = screen * 0.5f;
    r.positionZ = 0;
}

void Canvas::Refresh()
{
    // The scale comes first because ApplyScreenRect divides by it: at 1920 pixels and scale 2 the
    // root is 960 units wide, scaled back up to 1920.
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->Enabled())
        scaleFactor = scaler->ComputeScaleFactor(Screen::Size());
    ApplyScreenRect();
}

Canvas* Canvas::Of(const SceneObject& object)
{
    const SceneObject* root = &object;
    while (root->Parent())
        root = root->Parent();
    return root->GetComponent<Canvas>();
}

} // namespace studio
