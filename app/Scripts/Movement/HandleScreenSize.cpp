#include "Scripts/Movement/HandleScreenSize.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Screen.h"
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace studio {

namespace {
float Uniform(Vector3 scale) { return std::max(std::abs(scale.x), 1e-6f); }

// The clip of the nearest RectMask above, in screen pixels, if any.
std::optional<Rect> ClipAbove(const SceneObject& object)
{
    for (const SceneObject* o = object.Parent(); o; o = o->Parent())
        if (const auto* mask = o->GetComponent<RectMask>())
            return mask->ScreenClipRect();
    return std::nullopt;
}

float ClampCentre(float centre, float lo, float hi, float half)
{
    if (hi - lo < 2 * half)
        return (lo + hi) * 0.5f;
    return std::clamp(centre, lo + half, hi - half);
}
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
    const studio::Rect frameRect = frame.LocalRect();
    const std::optional<studio::Rect> clip = ClipAbove(Object());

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
        // A control the composition's edge would cut slides inwards until it is whole.
        if (!clip)
            continue;
        const Vector2 centre = rect->ScreenPoint();
        const float half = pixels * 0.5f;
        const Vector2 inside{ClampCentre(centre.x, clip->x, clip->x + clip->width, half),
            ClampCentre(centre.y, clip->y, clip->y + clip->height, half)};
        if (glm::length(inside - centre) < 0.5f)
            continue;
        if (const std::optional<Vector2> local = frame.ScreenPointToLocalPoint(inside)) {
            const Vector2 anchorPoint = frameRect.Min() + c.corner * frameRect.Size();
            rect->anchoredPosition = *local - anchorPoint;
        }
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
