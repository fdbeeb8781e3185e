#include "Scene/WideLayoutUi.h"

#include "Scene/WideLayout.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace studio {

namespace {

// Canvas units, as the builders use them.
constexpr float kMargin = 24;
// The export menu's share tiles: three columns of 280 x 220 with 24 between.
constexpr float kTileWidth = 280;
constexpr float kTileHeight = 220;
constexpr float kTileGap = 24;
constexpr float kShareColumn = 3 * kTileWidth + 2 * kTileGap + 2 * kMargin;

// The least a stacked band keeps of its height.
constexpr float kMinStackedHeight = 200;

// The tool buttons' own size: a narrower cell would squeeze their captions.
Vector2 ToolCell() { return ToolBarButtonLook().size; }
constexpr float kToolGap = 20;

const Color kDockColor{0.098f, 0.102f, 0.125f, 1};

WideLayout* LayoutOn(SceneObject* canvas)
{
    if (!canvas)
        return nullptr;
    auto& layout = canvas->AddComponent<WideLayout>();
    layout.scaler = canvas->GetComponent<CanvasScaler>();
    return &layout;
}

bool IsBottomBand(const UiRect& r)
{
    return r.anchorMin.x == 0 && r.anchorMax.x == 1 && r.anchorMin.y == 0 && r.anchorMax.y == 0;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The dock's column at the canvas's right edge, under the top bar or (whole) from the top.
Placement DockColumn(Vector2 units, bool underTopBar)
{
    const WideEditorGeometry g = WideEditor(units);
    const float top = underTopBar ? g.topBar : 0;
    Placement p;
    p.anchorMin = {1, 0};
    p.anchorMax = {1, 1};
    p.pivot = {1, 0.5f};
    p.position = {0, -top * 0.5f};
    p.size = {g.dock, -top};
    return p;
}

// On a wide canvas the tool grid can stand taller than a menu that opens over it (the eraser's
// two rows against three rows of tools): while such a menu is open the grid is hidden, so no row of
// tools shows above the menu and none takes a press meant for it. Tall screens keep the row,
// which the menus cover whole.
class DockToolsCover : public Component {
public:
    Ref<WideLayout> layout;
    Ref<SceneObject> tools;
    std::vector<Ref<SceneObject>> menus;

protected:
    void LateUpdate() override
    {
        SceneObject* grid = tools.Get();
        const WideLayout* wide = layout.Get();
        if (!grid || !wide)
            return;
        bool covered = false;
        if (wide->Wide())
            for (const auto& menu : menus)
                if (const SceneObject* m = menu.Get(); m && m->ActiveInHierarchy())
                    covered = true;
        if (grid->ActiveSelf() == covered)
            grid->SetActive(!covered);
    }
};

// The dock is wide and tall enough for every tool at once: there the tool bar's sideways
// scrolling row becomes a grid that wraps, and the bar grows to its rows. Tall screens keep the row.
void ToolGrid(WideLayout& layout, SceneObject& bar)
{
    SceneObject* tools = bar.FindInChildren("Tools");
    auto* row = tools ? tools->GetComponent<HorizontalLayoutGroup>() : nullptr;
    auto* fitter = tools ? tools->GetComponent<ContentSizeFitter>() : nullptr;
    auto* scroller = bar.GetComponent<ScrollView>();
    if (!row || !fitter || !scroller) {
        Log::Warning("The wide tool dock found no scrolling \"ToolBar/Tools\" row.");
        return;
    }
    auto& grid = tools->AddComponent<GridLayoutGroup>();
    grid.cellSize = ToolCell();
    grid.spacing = {kToolGap, kToolGap};
    grid.padding = {kMargin, kMargin, kMargin, kMargin};
    grid.childAlignment = TextAnchor::MiddleCenter;
    grid.SetEnabled(false);
    layout.Add(*tools, [](Vector2) { return Placement::Stretch(); });
    Ref<SceneObject> toolsRef = tools;
    const Placement band = PlacementOf(bar.Rect());
    layout.Add(bar, [band, toolsRef](Vector2 units) {
        const WideEditorGeometry g = WideEditor(units);
        Placement p = InDock(band, g.dock);
        int count = 0;
        if (SceneObject* t = toolsRef.Get())
            for (const auto& child : t->Children())
                count += child->ActiveSelf() ? 1 : 0;
        const Vector2 cell = ToolCell();
        const float step = cell.x + kToolGap;
        const int columns = std::max(1, static_cast<int>((g.dock - 2 * kMargin + kToolGap) / step));
        const int rows = (count + columns - 1) / columns;
        const float height = static_cast<float>(rows) * (cell.y + kToolGap) - kToolGap + 2 * kMargin;
        p.size.y = std::max(band.size.y, std::min(height, units.y - g.topBar));
        return p;
    });
    Ref<HorizontalLayoutGroup> rowRef = row;
    Ref<ContentSizeFitter> fitterRef = fitter;
    Ref<ScrollView> scrollerRef = scroller;
    Ref<GridLayoutGroup> gridRef = &grid;
    layout.OnSwitch([=](bool wide) {
        if (auto* r = rowRef.Get())
            r->SetEnabled(!wide);
        if (auto* f = fitterRef.Get())
            f->SetEnabled(!wide);
        if (auto* s = scrollerRef.Get()) {
            s->velocity = {0, 0};
            s->SetEnabled(!wide);
        }
        if (auto* gr = gridRef.Get())
            gr->SetEnabled(wide);
    });
}

// A catalogue menu: its sheet fills the dock, the dimmer stays over everything.
void CatalogueMenuLayout(WideLayout& layout, SceneObject& menu)
{
    for (const auto& part : menu.Children())
        if (EndsWith(part->Name(), "MenuSheet"))
            layout.Add(*part, [](Vector2 units) { return DockColumn(units, true); });
}

// The crop sheet on a wide canvas: the picture as tall as the screen under the title, the
// controls in a column at the right (two buttons a row), where the phone's band under the picture
// would leave it half the height.
void CropLayout(WideLayout& layout, SceneObject& sheet)
{
    constexpr float kTitle = 150, kButton = 176, kStep = kButton + 20;
    constexpr float kColumn = 2 * kButton + 20 + 2 * kMargin;
    SceneObject* area = sheet.FindInChildren("CropPreviewArea");
    SceneObject* controls = sheet.FindInChildren("CropControls");
    if (!area || !controls) {
        Log::Warning("The wide crop sheet found no \"CropPreviewArea\" or \"CropControls\".");
        return;
    }
    layout.Add(*area, [](Vector2) { return Placement::Stretch({kMargin, kMargin}, {-(kColumn + kMargin), -(kTitle + kMargin)}); });
    layout.Add(*controls, [](Vector2) {
        Placement p = Placement::Stretch({0, 0}, {0, -kTitle});
        p.anchorMin.x = 1;
        p.pivot = {1, 0.5f};
        p.position.x = 0;
        p.size.x = kColumn;
        return p;
    });
    struct Spot {
        const char* name;
        float x, y;
    };
    for (const Spot spot : {Spot{"CropMirrorHorizontalButton", -kStep * 0.5f, kStep}, Spot{"CropMirrorVerticalButton", kStep * 0.5f, kStep},
             Spot{"CropSoftEraseButton", 0, 0}, Spot{"CropCancelButton", -kStep * 0.5f, -kStep},
             Spot{"CropApplyButton", kStep * 0.5f, -kStep}}) {
        SceneObject* button = controls->FindInChildren(spot.name);
        if (!button)
            continue;
        const Vector2 size = button->Rect().sizeDelta;
        layout.Add(*button, [spot, size](Vector2) { return Placement::At({0.5f, 0.5f}, {spot.x, spot.y}, size); });
    }
}

void EditorLayout(Scene& scene, SceneObject& canvas)
{
    WideLayout* layout = LayoutOn(&canvas);
    if (!layout)
        return;
    // The dock's backdrop, just over the editor's own.
    SceneObject& dock = Box(scene, &canvas, "ToolDock", Placement::Stretch());
    auto& dockImage = dock.AddComponent<Image>();
    dockImage.color = kDockColor;
    dockImage.raycastTarget = false;
    dock.SetSiblingIndex(1);
    layout->Add(dock, [](Vector2 units) { return DockColumn(units, false); });
    layout->ShowOnlyWhenWide(dock);

    auto& cover = canvas.AddComponent<DockToolsCover>();
    cover.layout = layout;
    if (SceneObject* bar = canvas.Find("ToolBar"))
        cover.tools = bar->FindInChildren("Tools");
    for (const auto& child : canvas.Children()) {
        SceneObject& o = *child;
        if (&o == &dock)
            continue;
        if (o.Name() == "CompositionArea") {
            layout->Add(o, [](Vector2 units) {
                const WideEditorGeometry g = WideEditor(units);
                Placement p;
                p.anchorMin = {0, 0};
                p.anchorMax = {0, 1};
                p.pivot = {0, 0.5f};
                p.position = {kMargin, 0};
                p.size = {g.composition, -2 * kMargin};
                return p;
            });
        } else if (o.Name() == "FaceFitHint") {
            // The face-fit hint: under the top bar in the dock, not over the composition.
            const Vector2 size = o.Rect().sizeDelta;
            layout->Add(o, [size](Vector2 units) {
                const WideEditorGeometry g = WideEditor(units);
                return Placement::At({1, 1}, {-g.dock * 0.5f, -(g.topBar + kMargin)}, size, {0.5f, 1});
            });
        } else if (o.Name() == "TopBar") {
            layout->Add(o, [](Vector2 units) {
                const WideEditorGeometry g = WideEditor(units);
                return Placement::At({1, 1}, {0, 0}, {g.dock, g.topBar}, {1, 1});
            });
        } else if (o.Name() == "ToolBar") {
            ToolGrid(*layout, o);
        } else if (IsBottomBand(o.Rect())) {
            cover.menus.emplace_back(&o);
            // The tool bar, the eraser's and the text tool's menus, the delete area, ...
            // A band stacked on another (the text tool's colour picker over its menu) gives up
            // height rather than cover the top bar.
            const Placement band = PlacementOf(o.Rect());
            layout->Add(o, [band](Vector2 units) {
                const WideEditorGeometry g = WideEditor(units);
                Placement p = InDock(band, g.dock);
                if (band.position.y > 0)
                    p.size.y = std::min(band.size.y, std::max(kMinStackedHeight, units.y - g.topBar - band.position.y));
                return p;
            });
        } else if (o.Name() == "CropMenu") {
            CropLayout(*layout, o);
        } else if (EndsWith(o.Name(), "Menu")) {
            CatalogueMenuLayout(*layout, o);
        }
    }
}

void ExportLayout(SceneObject& canvas)
{
    WideLayout* layout = LayoutOn(&canvas);
    if (!layout)
        return;
    if (SceneObject* saving = canvas.FindInChildren("SavingText"); saving && IsBottomBand(saving->Rect())) {
        const Placement band = PlacementOf(saving->Rect());
        layout->Add(*saving, [band](Vector2 units) { return InDock(band, WideEditor(units).dock); });
    }
    SceneObject* menu = canvas.FindInChildren("ExportMenu");
    if (!menu)
        return;
    menu->AddComponent<ReapplyLayoutWhenShown>().layout = layout;
    auto add = [&](std::string_view name, WideLayout::WidePlacement wide, WideLayout::WidePlacement tall = {}) {
        if (SceneObject* o = menu->FindInChildren(name))
            layout->Add(*o, std::move(wide), std::move(tall));
        else
            Log::Warning("The wide export layout found no \"{}\".", name);
    };
    // Right column: what was saved, then the tiles, centred in the height under the bar; left
    // column: the picture, as large as the height allows.
    constexpr float kTopBar = 150;
    constexpr float kBlock = 80 + 80 + 90 + 140 + 2 * kTileHeight + kTileGap;
    auto top = [](Vector2 units) { return kTopBar + std::max(kMargin, (units.y - kTopBar - kBlock) * 0.5f); };
    auto right = [](Vector2 anchorAt, float x, float y, Vector2 size) {
        return Placement::At({1, 1}, {x - kShareColumn * 0.5f, y}, size, anchorAt);
    };
    // Tall: the share tiles and their heading stand on the bottom edge, under the thumb, and the
    // picture takes the room between them and the saved line under the bar (which stay as
    // built), so a tablet's taller screen shows a larger picture rather than an empty band.
    constexpr float kTallSavedBottom = 410;
    constexpr float kTallBottom = 2 * kMargin;
    constexpr float kTallGap = 30;
    constexpr float kShareToHeight = 60;
    auto tallTileY = [](int row) { return kTallBottom + kTileHeight * 0.5f + static_cast<float>(1 - row) * (kTileHeight + kTileGap); };
    const float tallShareToY = kTallBottom + 2 * kTileHeight + kTileGap + kTileGap + kShareToHeight * 0.5f;
    const float tallPictureBottom = tallShareToY + kShareToHeight * 0.5f + kTallGap;
    add("ExportSavedIcon", [=](Vector2 u) { return right({0.5f, 0.5f}, 0, -(top(u) + 30), {100, 100}); });
    add("ExportSavedText", [=](Vector2 u) { return right({0.5f, 0.5f}, 0, -(top(u) + 140), {kShareColumn - 2 * kMargin, 110}); });
    add("ShareToText", [=](Vector2 u) { return right({0.5f, 0.5f}, 0, -(top(u) + 230), {kShareColumn - 2 * kMargin, 60}); },
        [=](Vector2) { return Placement::At({0.5f, 0}, {0, tallShareToY}, {900, kShareToHeight}); });
    const char* tiles[] = {"ShareWhatsAppButton", "ShareFacebookButton", "ShareInstagramButton", "ShareXButton",
        "ShareTiktokButton", "ShareOtherButton"};
    for (int i = 0; i < 6; ++i) {
        const float x = (static_cast<float>(i % 3) - 1) * (kTileWidth + kTileGap);
        const float y = 300 + kTileHeight * 0.5f + static_cast<float>(i / 3) * (kTileHeight + kTileGap);
        add(tiles[i], [=](Vector2 u) { return right({0.5f, 0.5f}, x, -(top(u) + y), {kTileWidth, kTileHeight}); },
            [=](Vector2) { return Placement::At({0.5f, 0}, {x, tallTileY(i / 3)}, {kTileWidth, kTileHeight}); });
    }
    // The picture's box is its own 3:4 shape, so what is drawn is the whole box.
    add("ExportedImage",
        [](Vector2 u) {
            const float columnWidth = std::max(0.0f, u.x - kShareColumn);
            const float height = std::max(0.0f, u.y - kTopBar - 4 * kMargin);
            const float width = std::min(height * 0.75f, columnWidth - 2 * kMargin);
            return Placement::At({0, 1}, {columnWidth * 0.5f, -(kTopBar + (u.y - kTopBar) * 0.5f)}, {width, width / 0.75f});
        },
        [=](Vector2 u) {
            const float pictureTop = kTallSavedBottom + kTallGap;
            const float room = std::max(0.0f, u.y - pictureTop - tallPictureBottom);
            const float width = std::max(0.0f, std::min(room * 0.75f, u.x - 2 * kMargin));
            return Placement::At({0.5f, 1}, {0, -(pictureTop + room * 0.5f)}, {width, width / 0.75f});
        });
}

void MainMenuLayout(SceneObject& canvas)
{
    WideLayout* layout = LayoutOn(&canvas);
    if (!layout)
        return;
    // A square window already gives the buttons' column room beside the preview; stacked, the
    // buttons and the title leave the preview (or a kept montage's thumbnail) a third of the
    // height.
    layout->wideAspect = 1.0f;
    auto add = [&](std::string_view name, WideLayout::WidePlacement wide) {
        if (SceneObject* o = canvas.FindInChildren(name))
            layout->Add(*o, std::move(wide));
        else
            Log::Warning("The wide start screen found no \"{}\".", name);
    };
    // The preview at the left; the title, the buttons and the promotion at the right.
    add("PreviewArea", [](Vector2) {
        Placement p = Placement::Stretch();
        p.anchorMin = {0.04f, 0.06f};
        p.anchorMax = {0.48f, 0.94f};
        return p;
    });
    // The right column stacks, from the bottom: the chips, the project link, the photo button,
    // the tagline and the title, with the stack centred in the height the promotion card leaves
    // (its top 24 + 120 units and a gap). Sizes are the authored ones; the gap over the photo
    // button gives way first on short canvases.
    auto sizeOf = [&](const char* name) {
        SceneObject* o = canvas.FindInChildren(name);
        return o ? o->Rect().sizeDelta : Vector2{0, 0};
    };
    const float chips = sizeOf("RateButton").y, link = sizeOf("OpenProjectButton").y,
                photo = sizeOf("GalleryButton").y;
    constexpr float kTitle = 130, kTagline = 70, kTitleToTagline = 30, kSmallGap = 12;
    constexpr float kTopReserved = 24 + 120 + 16, kBottomMargin = 40;
    struct Stack {
        float chips, link, photo, tagline, title;
    };
    auto stack = [=](Vector2 units) {
        const float room = units.y - kTopReserved - kBottomMargin;
        const float fixed = chips + link + photo + kTagline + kTitleToTagline + kTitle + 2 * kSmallGap;
        const float overPhoto = std::clamp(room - fixed, 24.0f, 90.0f);
        const float bottom = kBottomMargin + std::max(0.0f, (room - fixed - overPhoto) * 0.5f);
        Stack st;
        st.chips = bottom + chips * 0.5f;
        st.link = bottom + chips + kSmallGap + link * 0.5f;
        st.photo = bottom + chips + kSmallGap + link + kSmallGap + photo * 0.5f;
        st.tagline = st.photo + photo * 0.5f + overPhoto + kTagline * 0.5f;
        st.title = st.tagline + kTagline * 0.5f + kTitleToTagline + kTitle * 0.5f;
        return st;
    };
    // Across the right half, inset by the margins.
    auto rightBand = [](float centreY, float height) {
        Placement p;
        p.anchorMin = {0.5f, 0};
        p.anchorMax = {1, 0};
        p.pivot = {0.5f, 0.5f};
        p.position = {0, centreY};
        p.size = {-2 * kMargin, height};
        return p;
    };
    add("ProductTitle", [=](Vector2 u) { return rightBand(stack(u).title, kTitle); });
    add("Tagline", [=](Vector2 u) { return rightBand(stack(u).tagline, kTagline); });
    auto at = [&](const char* name, float x, float Stack::*row) {
        const Vector2 size = sizeOf(name);
        add(name, [=](Vector2 u) { return Placement::At({0.75f, 0}, {x, stack(u).*row}, size); });
    };
    at("GalleryButton", 0, &Stack::photo);
    at("OpenProjectButton", 0, &Stack::link);
    at("ShareAppButton", -250, &Stack::chips);
    at("RateButton", 0, &Stack::chips);
    at("WebsiteButton", 250, &Stack::chips);
    // The promotion card keeps to the right column's top, left of the about button.
    if (SceneObject* card = canvas.FindInChildren("PromotionBox1")) {
        const Placement authored = PlacementOf(card->Rect());
        layout->Add(*card, [authored](Vector2) {
            Placement p = authored;
            p.anchorMin.x = 0.5f;
            return p;
        });
    }
}

} // namespace

void PlaceCatalogueMenuWhenWide(SceneObject& editorCanvas, SceneObject& menu)
{
    if (WideLayout* layout = editorCanvas.GetComponent<WideLayout>())
        CatalogueMenuLayout(*layout, menu);
}

void BuildWideLayouts(Scene& scene)
{
    SceneObject* editor = scene.FindObject("EditorCanvas", IncludeInactive::Yes);
    SceneObject* exportCanvas = scene.FindObject("ExportMenuCanvas", IncludeInactive::Yes);
    SceneObject* menu = scene.FindObject("MainMenuCanvas", IncludeInactive::Yes);
    if (!editor || !exportCanvas || !menu) {
        Log::Error("The wide layouts need the editor, export and main menu canvases.");
        return;
    }
    EditorLayout(scene, *editor);
    ExportLayout(*exportCanvas);
    MainMenuLayout(*menu);
}

} // namespace studio
