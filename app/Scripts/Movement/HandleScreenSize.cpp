#include "Scripts/Movement/HandleScreenSize.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Screen.h"

#include <algorithm>
#include <cmath>

namespace studio {

namespace {
float Uniform(Vector3 scale) { return std::max(std::abs(scale.x), 1e-6f); }
} // namespace

void HandleScreenSize::Apply()
{
    const UiRect& frame = Object().Rect();
    // Screen pixels per unit of the frame, and per canvas unit (the root canvas's scale).
    const float perUnit = Uniform(frame.LossyScale());
    const SceneObject* root = &Object();
    while (root->Parent())
        root = root->Parent();
    const float canvasScale = Uniform(root->Rect().localScale);
    const float point = Screen::pixelsPerPoint();
    const Vector2 frameSize = frame.Size() * perUnit;

    for (const Control& c : controls) {
        UiRect* rect = c.rect.Get();
        if (!rect)
            continue;
        const float design = std::max(rect->sizeDelta.x, 1.0f);
        const float pixels = std::max(design * canvasScale, minimumPoints * point);
        const float scale = pixels / (design * perUnit);
        rect->localScale = Vector3(scale, scale, 1);
        // Corners closer than a control and a gap: push each out by half the shortfall.
        const float needed = pixels + gapPoints * point;
        const Vector2 push{std::max(0.0f, needed - frameSize.x) * 0.5f, std::max(0.0f, needed - frameSize.y) * 0.5f};
        const Vector2 out{c.corner.x * 2 - 1, c.corner.y * 2 - 1};
        rect->anchoredPosition = out * push / perUnit;
    }
    const float thickness = outlinePixels / perUnit;
    for (const Edge& e : edges)
        if (UiRect* rect = e.rect.Get()) {
            if (e.horizontal)
                rect->sizeDelta.y = thickness;
            else
                rect->sizeDelta.x = thickness;
        }
}

} // namespace studio
