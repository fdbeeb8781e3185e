/*
 * Builds the selection frame of a layer: a child object with four thin outline bands and three
 * round corner controls. The components that drive it sit on the frame object itself, and the
 * bands and controls are handed to them as they are built. The delete and duplicate buttons call
 * LayerControls by method name, while the grab has no button and is given to the scale-and-rotate
 * handle as a rect.
 */
#include "Scene/LayerFrame.h"

#include "Scene/AppFonts.h"
#include "Scene/AppPictures.h"
#include "Scene/SceneWidgets.h"
#include "Scripts/Movement/HandleScreenSize.h"
#include "Scripts/Movement/LayerControls.h"
#include "Scripts/Movement/ScaleRotateWithGrabAndDrag.h"
#include "engine/ui/CaptureExcluded.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace studio {

namespace {

// Canvas units at the reference resolution; HandleScreenSize keeps them at least 44 points.
constexpr float kControlSize = 96;

// The offset is zero, so the anchor alone picks the corner: {1, 1} is the top right, {0, 0} the
// bottom left.
Image& FrameControl(Scene& scene, SceneObject& frame, const std::string& name, Vector2 corner, Color background,
                    const char* icon, const std::shared_ptr<Picture>& disc)
{
    Image& control = Panel(scene, &frame, name, Placement::At(corner, {0, 0}, {kControlSize, kControlSize}), background, disc);
    // A press on a frame control keeps the frame shown, as one on the layer does.
    control.Object().SetTag("Sticker");
    Label(scene, &control.Object(), name + "Icon", Placement::Stretch(), icon,
        {56, palette::kText, kIconFont, TextAnchor::MiddleCenter});
    return control;
}

} // namespace

// The size equals kControlSize. Each control brings its own colour, so one picture serves all
// three.
std::shared_ptr<Picture> LayerFrameDisc() { return PaintDisc(96); }

SceneObject& BuildLayerFrame(Scene& scene, SceneObject& layer, const std::shared_ptr<Picture>& disc)
{
    SceneObject& frame = Box(scene, &layer, layer.Name() + "Handle", Placement::Stretch());
    auto& handle = frame.AddComponent<ScaleRotateWithGrabAndDrag>();
    // An aid drawn over the layer: never part of an export.
    frame.AddComponent<CaptureExcluded>();
    auto& controls = frame.AddComponent<LayerControls>();
    auto& sizer = frame.AddComponent<HandleScreenSize>();

    const Color edge(1, 1, 1, 0.8f);
    auto outline = [&](const char* side, const Placement& at, bool horizontal) {
        Image& band = Panel(scene, &frame, layer.Name() + "Outline" + side, at, edge);
        // Presses pass through the bands instead of being caught by them.
        band.raycastTarget = false;
        sizer.edges.push_back({&band.Rect(), horizontal});
    };
    outline("Top", Placement::Band(1, 3), true);
    outline("Bottom", Placement::Band(0, 3), true);
    // Bringing anchorMax.x to 0 pins the band to the left edge at full height, 3 units wide; the
    // zero height adds nothing to the stretch. The right band reuses this placement, so only its
    // anchors and pivot are changed.
    Placement side = Placement::Stretch();
    side.anchorMax = {0, 1};
    side.pivot = {0, 0.5f};
    side.size = {3, 0};
    outline("Left", side, false);
    side.anchorMin = {1, 0};
    side.anchorMax = {1, 1};
    side.pivot = {1, 0.5f};
    outline("Right", side, false);

    Image& grab = FrameControl(scene, frame, layer.Name() + "Grab", {1, 1}, palette::kAccent, icons::kResize, disc);
    Image& remove = FrameControl(scene, frame, layer.Name() + "DeleteButton", {0, 1}, palette::kDanger, icons::kDelete, disc);
    remove.Object().AddComponent<Button>().onClick.AddPersistentCall(&controls, "DeleteLayer");
    Image& copy = FrameControl(scene, frame, layer.Name() + "DuplicateButton", {0, 0}, Color(0.22f, 0.23f, 0.28f, 1),
        icons::kContentCopy, disc);
    copy.Object().AddComponent<Button>().onClick.AddPersistentCall(&controls, "DuplicateLayer");
    // These corners repeat the ones given to FrameControl above; moving a control means changing
    // both.
    sizer.controls = {{&grab.Rect(), {1, 1}}, {&remove.Rect(), {0, 1}}, {&copy.Rect(), {0, 0}}};

    handle.imageA = &layer.Rect();
    handle.imageB = &grab.Rect();
    return frame;
}

} // namespace studio
