// Wide screens (phones on their side, tablets in landscape, desktop windows) get a layout of
// their own: the composition as tall as the window allows at the left, the top bar, the tool
// bar, the tool menus and the catalogue sheets in a dock beside it, the start screen and the export menu in
// two columns. Tall screens keep the layout the builders authored, but for the entries that
// say how to take a tall canvas's room (the export menu's picture).
//
// A WideLayout sits on a canvas's root. Each entry names an object and how to place it on a wide
// canvas, from the canvas's size in its own units; the authored placement is read on the first
// frame (after the first-frame adjustments of the other components) and put back when the
// canvas becomes tall again. The switch happens in LateUpdate, before the frame's layout pass,
// whenever the canvas changes shape (a phone turned, a window resized).
#pragma once

#include "Scene/SceneWidgets.h"
#include "engine/core/Component.h"

#include <functional>
#include <vector>

namespace studio {

class CanvasScaler;

// Where the editor's parts go on a wide canvas, in canvas units.
struct WideEditorGeometry {
    float topBar = 0;       // height of the top bar, at the top of the dock
    float composition = 0;  // width of the composition's column, margins excluded
    float dock = 0;         // width of the tool dock at the right edge
};
WideEditorGeometry WideEditor(Vector2 canvasUnits);

class WideLayout : public Component {
public:
    // Canvases at least this much wider than tall are laid out wide.
    static constexpr float kWideAspect = 1.2f;

    // Set in the scene: the shape from which this canvas is wide (the start screen's two columns
    // suit a square window already).
    float wideAspect = kWideAspect;
    bool IsWide(Vector2 canvasUnits) const { return canvasUnits.x >= canvasUnits.y * wideAspect; }

    using WidePlacement = std::function<Placement(Vector2 canvasUnits)>;

    // Set in the scene: the scaler of the canvas this sits on.
    Ref<CanvasScaler> scaler;

    // An object to place when wide. One added after the layout was first applied keeps the
    // placement it has now as its authored one, and is placed at once when the canvas is wide.
    void Add(SceneObject& object, WidePlacement wide);
    // The same, with a placement for tall canvases too, from their size, in place of the
    // authored one (a part that takes the room a taller screen has).
    void Add(SceneObject& object, WidePlacement wide, WidePlacement tall);
    // Shown only while the canvas is wide (a dock's backdrop, say).
    void ShowOnlyWhenWide(SceneObject& object);
    // Called with the new shape each time the canvas switches between wide and tall.
    void OnSwitch(std::function<void(bool wide)> switched);
    // The canvas's size in its own units, from the screen and the scaler.
    Vector2 CanvasUnits() const;
    // Places every entry again for the shape the canvas has now: for a part that something else
    // may have moved since (the tablet preview's first-frame box, which in the browser can come
    // after the layout's first frame).
    void Reapply();
    bool Wide() const { return wide; }

protected:
    void LateUpdate() override;

private:
    struct Entry {
        Ref<SceneObject> object;
        WidePlacement wide;
        Placement authored;
        WidePlacement tall; // empty: the authored placement
    };
    std::vector<Entry> entries;
    std::vector<Ref<SceneObject>> wideOnly;
    std::vector<std::function<void(bool)>> switches;
    bool anyTall = false;
    bool authoredRead = false;
    bool applied = false;
    bool wide = false;
    Vector2 appliedUnits{0, 0};
};

// Places its canvas's layout again each time its object is shown (the export menu, opened over
// an editor that has run for a while).
class ReapplyLayoutWhenShown : public Component {
public:
    Ref<WideLayout> layout;

protected:
    void OnEnable() override
    {
        if (WideLayout* l = layout.Get())
            l->Reapply();
    }
};

// Placement helpers for wide entries.
Placement PlacementOf(const UiRect& rect);
void Place(UiRect& rect, const Placement& at);
// A full-width band at the bottom of a canvas (a tool bar or a tool's menu), moved into the dock
// at the right edge with the same height and offset.
Placement InDock(const Placement& band, float dockWidth);

} // namespace studio
