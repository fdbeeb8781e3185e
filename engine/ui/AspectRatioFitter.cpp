/*
 * Resizes an element's rectangle to a fixed width-to-height ratio, from its own current size or
 * from its parent's, and leaves it untouched when the ratio or the parent's size is unusable.
 */
#include "engine/ui/AspectRatioFitter.h"

#include "engine/core/UiRect.h"

namespace studio {

void AspectRatioFitter::Apply()
{
    if (aspectRatio <= 0 || !std::isfinite(aspectRatio))
        return;
    UiRect& r = Rect();
    switch (aspectMode) {
    case AspectMode::None:
        return;
    case AspectMode::WidthControlsHeight:
        r.SetSizeWithCurrentAnchors(Axis::Vertical, r.Size().x / aspectRatio);
        return;
    case AspectMode::HeightControlsWidth:
        r.SetSizeWithCurrentAnchors(Axis::Horizontal, r.Size().y * aspectRatio);
        return;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
        const UiRect* parent = r.Parent();
        const Vector2 p = parent ? parent->Size() : Vector2(0, 0);
        if (p.x <= 0 || p.y <= 0)
            return;
        const bool parentWider = p.x / p.y > aspectRatio;
        // Fitting matches the tighter side; enveloping matches the looser one.
        const bool matchHeight = (aspectMode == AspectMode::FitInParent) == parentWider;
        const Vector2 size = matchHeight ? Vector2(p.y * aspectRatio, p.y) : Vector2(p.x, p.x / aspectRatio);
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        r.anchoredPosition = {0, 0};
        // With the anchors on the parent's corners, sizeDelta is the difference from the parent's
        // size: a 200 by 100 parent fitted at ratio 1 gives size (100, 100) and sizeDelta (-100,
        // 0).
        r.sizeDelta = size - p;
        return;
    }
    }
}

} // namespace studio
