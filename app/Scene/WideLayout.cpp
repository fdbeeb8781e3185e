#include "Scene/WideLayout.h"

#include "engine/input/Screen.h"
#include "engine/ui/CanvasScaler.h"

#include <algorithm>

namespace studio {

namespace {

// Canvas units, as the editor's builders use them.
constexpr float kTopBarHeight = 150;
constexpr float kMargin = 24;
constexpr float kCompositionAspect = 3.0f / 4.0f;
// The dock holds the widest tool menu and a catalogue sheet's four columns of items.
constexpr float kDockMinWidth = 940;

} // namespace

WideEditorGeometry WideEditor(Vector2 canvasUnits)
{
    WideEditorGeometry g;
    g.topBar = kTopBarHeight;
    // The top bar moves into the dock, so the composition takes the whole height.
    const float tallest = std::max(0.0f, canvasUnits.y - 2 * kMargin);
    const float widest = std::max(0.0f, canvasUnits.x - kDockMinWidth - 2 * kMargin);
    g.composition = std::min(tallest * kCompositionAspect, widest);
    g.dock = std::max(0.0f, canvasUnits.x - g.composition - 2 * kMargin);
    return g;
}

Placement PlacementOf(const UiRect& rect)
{
    Placement p;
    p.anchorMin = rect.anchorMin;
    p.anchorMax = rect.anchorMax;
    p.pivot = rect.pivot;
    p.position = rect.anchoredPosition;
    p.size = rect.sizeDelta;
    return p;
}

void Place(UiRect& rect, const Placement& at)
{
    rect.anchorMin = at.anchorMin;
    rect.anchorMax = at.anchorMax;
    rect.pivot = at.pivot;
    rect.anchoredPosition = at.position;
    rect.sizeDelta = at.size;
}

Placement InDock(const Placement& band, float dockWidth)
{
    Placement p = band;
    p.anchorMin.x = p.anchorMax.x = 1;
    p.pivot.x = 1;
    p.position.x = 0;
    p.size.x = dockWidth;
    return p;
}

void WideLayout::Add(SceneObject& object, WidePlacement placement)
{
    Add(object, std::move(placement), {});
}

void WideLayout::Add(SceneObject& object, WidePlacement placement, WidePlacement tall)
{
    anyTall = anyTall || static_cast<bool>(tall);
    entries.push_back({&object, std::move(placement), PlacementOf(object.Rect()), std::move(tall)});
    // Added after the layout was applied (a part built once its data arrived): placed at once.
    const Entry& e = entries.back();
    if (applied && wide)
        Place(object.Rect(), e.wide(appliedUnits));
    else if (applied && e.tall)
        Place(object.Rect(), e.tall(appliedUnits));
}

void WideLayout::ShowOnlyWhenWide(SceneObject& object)
{
    wideOnly.emplace_back(&object);
    object.SetActive(false);
}

void WideLayout::OnSwitch(std::function<void(bool wide)> switched)
{
    switches.push_back(std::move(switched));
}

Vector2 WideLayout::CanvasUnits() const
{
    const Vector2 screen = Screen::Size();
    const CanvasScaler* s = scaler.Get();
    const float factor = s ? s->ComputeScaleFactor(screen) : 1.0f;
    return factor > 0 ? screen / factor : screen;
}

void WideLayout::Reapply()
{
    if (!applied)
        return; // the first LateUpdate places everything anyway
    for (Entry& e : entries)
        if (SceneObject* o = e.object.Get())
            Place(o->Rect(), wide ? e.wide(appliedUnits) : e.tall ? e.tall(appliedUnits) : e.authored);
}

void WideLayout::LateUpdate()
{
    if (!authoredRead) {
        // Read now, so first-frame adjustments (the tablet preview) count as authored.
        for (Entry& e : entries)
            if (SceneObject* o = e.object.Get())
                e.authored = PlacementOf(o->Rect());
        authoredRead = true;
    }
    const Vector2 units = CanvasUnits();
    const bool nowWide = IsWide(units);
    if (applied && nowWide == wide && (units == appliedUnits || (!nowWide && !anyTall)))
        return;
    const bool switched = !applied || nowWide != wide;
    applied = true;
    wide = nowWide;
    appliedUnits = units;
    for (Entry& e : entries)
        if (SceneObject* o = e.object.Get())
            Place(o->Rect(), wide ? e.wide(units) : e.tall ? e.tall(units) : e.authored);
    for (Ref<SceneObject>& r : wideOnly)
        if (SceneObject* o = r.Get())
            o->SetActive(wide);
    if (switched)
        for (const auto& f : switches)
            f(wide);
}

} // namespace studio
