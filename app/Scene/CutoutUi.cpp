#include "Scene/CutoutUi.h"

#include "Scene/AppFonts.h"
#include "Scene/SceneWidgets.h"
#include "Scene/TextFit.h"
#include "Scripts/Eraser/BrushSettings.h"
#include "Scripts/Eraser/EraserViewZoom.h"
#include "Scripts/EraserTool.h"
#include "Scripts/TouchZoom/TouchZoom.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"

namespace studio {

namespace {

constexpr float kMargin = 24;
constexpr float kBarHeight = 156;
// Material Design Icons: fullscreen.
constexpr const char* kFitIcon = "\uf293";

} // namespace

void BuildCutoutUi(Scene& scene, SceneObject& editorCanvas)
{
    SceneObject* menu = editorCanvas.Find("EraserMenu");
    SceneObject* area = editorCanvas.Find("CompositionArea");
    SceneObject* composition = area ? area->Find("Composition") : nullptr;
    SceneObject* userImageObject = composition ? composition->Find("UserImageContainer") : nullptr;
    auto* eraser = scene.FindObjectOfType<EraserTool>(IncludeInactive::Yes);
    if (!menu || !area || !composition || !userImageObject || !eraser) {
        Log::Error("The cut-out tools need the eraser menu, the composition and the eraser.");
        return;
    }

    // A zoomed composition grows past its area; the area clips it.
    area->AddComponent<RectMask>();
    auto& zoom = scene.CreateObject("EraserViewZoom", &editorCanvas).AddComponent<EraserViewZoom>();
    zoom.view = &composition->Rect();
    zoom.viewport = &area->Rect();
    zoom.eraser = eraser;
    zoom.userImage = userImageObject->GetComponent<RawImage>();
    eraser->viewport = &area->Rect();

    // The bar sits on the eraser menu's top edge and shows and hides with it.
    Placement at = Placement::Band(1, kBarHeight);
    at.pivot = {0.5f, 0};
    at.position = {0, 0};
    Image& bar = Panel(scene, menu, "BrushBar", at, palette::kBar);
    SceneObject* b = &bar.Object();
    eraser->blockedAreas.push_back(&b->Rect());
    // The bar stands over the editing area's lower edge: the magnifier keeps above it.
    if (auto* magnifier = scene.FindObjectOfType<TouchZoom>(IncludeInactive::Yes))
        magnifier->keepClearOf.push_back(&b->Rect());
    Panel(scene, b, "BrushBarLine", Placement::Band(1, 2), palette::kBarLine).raycastTarget = false;

    // Narrow mode buttons and labels, so the edge slider keeps a thumb's travel in the narrowest
    // home of the menu (a phone's 966 units, the wide dock's 940).
    ButtonLook mode;
    mode.size = {140, 132};
    mode.cornerRadius = 32;
    mode.iconSize = 52;
    mode.captionSize = 28;
    mode.captionColor = palette::kText;
    const float y = kBarHeight * 0.5f;
    SceneObject& erase = IconButton(scene, b, "EraseModeButton",
        Placement::At({0, 0}, {kMargin + mode.size.x * 0.5f, y}, mode.size), icons::kEraser, "Erase", mode);
    SceneObject& restore = IconButton(scene, b, "RestoreModeButton",
        Placement::At({0, 0}, {kMargin + mode.size.x * 1.5f + 8, y}, mode.size), icons::kBrush, "Restore", mode);

    ButtonLook fit = mode;
    fit.size = {132, 132};
    fit.iconSize = 60;
    SceneObject& fitButton = IconButton(scene, b, "FitViewButton",
        Placement::At({1, 0}, {-(kMargin + fit.size.x * 0.5f), y}, fit.size), kFitIcon, "", fit);

    // "Edge": the hardness, between the mode buttons and Fit.
    const float left = kMargin + mode.size.x * 2 + 8 + 16;
    const float right = kMargin + fit.size.x + 16;
    // One line whatever the font: a word that wraps here is cut in two.
    Label(scene, b, "HardnessLabel", Placement::At({0, 0.5f}, {left, 0}, {88, 80}, {0, 0.5f}), "Edge",
        {32, palette::kMutedText, kUiFont, TextAnchor::MiddleLeft})
        .Object()
        .AddComponent<TextFit>();
    Slider& hardness = MakeSlider(scene, b, "HardnessSlider",
        Placement::Stretch({left + 88, -50}, {-(right + 104), 50}), 0, 100);
    hardness.Rect().anchorMin = {0, 0.5f};
    hardness.Rect().anchorMax = {1, 0.5f};
    hardness.wholeNumbers = true;
    TextLabel& value = Label(scene, b, "HardnessText", Placement::At({1, 0.5f}, {-(right), 0}, {100, 80}, {1, 0.5f}),
        "100%", {32, palette::kText, kUiBoldFont, TextAnchor::MiddleRight});

    auto& settings = b->AddComponent<BrushSettings>();
    settings.eraser = eraser;
    settings.eraseButton = erase.GetComponent<Image>();
    settings.restoreButton = restore.GetComponent<Image>();
    settings.hardnessSlider = &hardness;
    settings.hardnessText = &value;
    settings.selectedColor = palette::kAccent;
    settings.idleColor = palette::kChip;
    erase.GetComponent<Button>()->onClick.AddPersistentCall(&settings, "EraseMode");
    restore.GetComponent<Button>()->onClick.AddPersistentCall(&settings, "RestoreMode");
    fitButton.GetComponent<Button>()->onClick.AddPersistentCall(&zoom, "Fit");
}

} // namespace studio
