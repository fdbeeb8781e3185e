#include "engine/services/EngineDialogs.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Screen.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/ToastKeepClear.h"
#include "engine/ui/UiDrawList.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace studio {

namespace {

const Color kDim(0, 0, 0, 0.5f);
const Color kPanel(0.98f, 0.98f, 0.98f, 1);
const Color kInk(0.1f, 0.1f, 0.1f, 1);
const Color kToast(0.2f, 0.2f, 0.2f, 0.92f);
const Color kRow(0.93f, 0.93f, 0.95f, 1);
const Color kRowSelected(0.8f, 0.88f, 1.0f, 1);
// The toast's centre above the screen's bottom edge, where no dialog is in the way.
constexpr float kToastCentre = 260;
// Kept between a dialog's panel and the screen's edges, and between the panel and a toast.
constexpr float kDialogMargin = 20;
// The steps in which a toast looks for a free place, up and down from its usual one.
constexpr float kToastStep = 10;

// The overlay's height in its canvas units, from the screen and the canvas's scaler, so it is
// right in the frame the overlay is made, before layout has sized its root.
float OverlayHeight(const SceneObject& root)
{
    const Vector2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    const auto* scaler = root.GetComponent<CanvasScaler>();
    const float scale = scaler ? scaler->ComputeScaleFactor(screen) : 0.0f;
    return scale > 0 ? screen.y / scale : root.Rect().LocalRect().height;
}

} // namespace

EngineDialogs::EngineDialogs(Engine& e)
    : engine(&e)
{
    hook = engine->AddHook(FramePhase::AfterRoutines, [this] { Sync(); });
    // A toast leaves on time even on a still screen, where no other frame would run to take it
    // away: a frame is due when it goes, and at once for one waiting to be shown or removed.
    engine->AddFrameDemand([alive = alive] {
        const EngineDialogs* self = *alive;
        if (!self)
            return std::numeric_limits<double>::infinity();
        const double now = Time::time();
        const std::optional<double> at = self->model.ToastChangesAt(now);
        if (!at)
            return self->toastObject.Get() ? 0.0 : std::numeric_limits<double>::infinity();
        return std::max(0.0, *at - now);
    });
}

EngineDialogs::~EngineDialogs()
{
    *alive = nullptr;
    // The registry may outlive the engine; only a live engine still has the hook.
    if (Engine::Current() == engine)
        engine->RemoveHook(FramePhase::AfterRoutines, hook);
}

void EngineDialogs::Sync()
{
    Scene& scene = engine->GetScene();

    const Toast* toast = model.CurrentToast(Time::time());
    if (!toast) {
        ServiceOverlay::Remove(toastObject);
    } else {
        if (!toastObject || !toastLabel) {
            SceneObject& root = overlay.Root(scene);
            SceneObject& panel
                = ServiceOverlay::Panel(scene, root, "Toast", kToast, { 900, 130 }, { 0.5f, 0 }, { 0, kToastCentre });
            panel.GetComponent<Image>()->raycastTarget = false;
            toastLabel
                = &ServiceOverlay::Label(scene, panel, "ToastText", toast->text, 40, Color::White(), { 860, 120 });
            toastObject = &panel;
        }
        if (TextLabel* label = toastLabel.Get())
            label->text = toast->text;
    }

    const DialogRequest* open = model.OpenDialog();
    const int selection = open ? open->selectedIndex : -1;
    if (model.DialogSerial() != shownSerial || selection != shownSelection || (open && !dialogObject)) {
        ServiceOverlay::Remove(dialogObject);
        shownSerial = model.DialogSerial();
        shownSelection = selection;
        if (open)
            BuildDialog(*open);
    }
    FitDialog();
    // Toasts stay in front of any dialog, also one opened in this same frame, and clear of its
    // panel: on a phone on its side the dialog reaches down to the toast's usual place, and the
    // toast hid its buttons.
    if (SceneObject* t = toastObject.Get())
        PlaceToast(*t);
}

Vector2 EngineDialogs::ToastPlaceClearOfControls(const SceneObject& toast, float height, std::optional<Vector2> current)
{
    const Vector2 usual(0, kToastCentre);
    const Vector2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    if (height <= 0 || screen.y <= 0)
        return usual;
    const float pixels = screen.y / height;
    const Vector2 size = toast.Rect().sizeDelta * pixels;
    Scene& scene = engine->GetScene();
    const std::vector<PressableControl> controls = PressableControls(scene);
    std::vector<Rect> keep;
    for (const ToastKeepClear* k : scene.FindObjectsOfType<ToastKeepClear>())
        if (std::optional<Rect> area = k->Area(); area && area->width > 0 && area->height > 0)
            keep.push_back(*area);
    enum class Keep { ControlsOnly, ControlsAndMarked };
    auto clearAt = [&](Vector2 at, Keep what) {
        const Rect box(screen.x * 0.5f + at.x * pixels - size.x * 0.5f, at.y * pixels - size.y * 0.5f, size.x, size.y);
        auto covers = [&](const Rect& r) { return r.Overlaps(box); };
        if (std::any_of(controls.begin(), controls.end(), [&](const PressableControl& c) { return covers(c.bounds); }))
            return false;
        return what == Keep::ControlsOnly || std::none_of(keep.begin(), keep.end(), covers);
    };
    // Centred first; on a wide screen also the middle of either half (the start screen's column
    // of buttons beside its picture), where the toast fits there, then against either side (the
    // editor's dock beside the composition).
    std::vector<float> across = {0};
    const float width = screen.x / pixels, toastWidth = toast.Rect().sizeDelta.x;
    if (toastWidth <= width * 0.5f - kDialogMargin)
        across.insert(across.end(), {width * 0.25f, -width * 0.25f});
    if (const float side = (width - toastWidth) * 0.5f - kDialogMargin; side > 0)
        across.insert(across.end(), {side, -side});
    // The nearest place to the usual one, anywhere on the screen but its very edges.
    const float half = toast.Rect().sizeDelta.y * 0.5f, lowest = half + kDialogMargin * 0.5f,
                highest = height - half - kDialogMargin * 0.5f;
    // Still on the screen (it may have turned) at one of today's places, and still clear.
    if (current && current->y >= lowest && current->y <= highest
        && std::find(across.begin(), across.end(), current->x) != across.end() && clearAt(*current, Keep::ControlsAndMarked))
        return *current;
    auto nearest = [&](Keep what, const std::vector<float>& xs) -> std::optional<Vector2> {
        for (float offset = 0; kToastCentre - offset >= lowest || kToastCentre + offset <= highest; offset += kToastStep)
            for (float y : {kToastCentre - offset, kToastCentre + offset})
                if (y >= lowest && y <= highest)
                    for (float x : xs)
                        if (clearAt({x, y}, what))
                            return Vector2(x, y);
        return std::nullopt;
    };
    if (!keep.empty())
        if (std::optional<Vector2> at = nearest(Keep::ControlsAndMarked, across))
            return *at;
    // Nothing free of both: clear of the controls alone; none free (a screen full of buttons):
    // the usual place.
    return nearest(Keep::ControlsOnly, {0}).value_or(usual);
}

void EngineDialogs::FitDialog()
{
    SceneObject* dialog = dialogObject.Get();
    SceneObject* panel = dialog ? dialog->FindInChildren("DialogPanel") : nullptr;
    if (!panel || !dialog->Parent())
        return;
    // A long choice list is taller than a phone on its side: the whole panel shrinks to fit.
    const float height = OverlayHeight(*dialog->Parent());
    // A panel that fits keeps its size, so its rows stay 44 pixels on the smallest phone even
    // where it fits with little to spare; one that does not gets a margin as it shrinks.
    const float panelHeight = panel->Rect().sizeDelta.y;
    const float scale = panelHeight > height && height > 2 * kDialogMargin ? (height - 2 * kDialogMargin) / panelHeight : 1.0f;
    panel->Rect().localScale = {scale, scale, 1};
}

void EngineDialogs::PlaceToast(SceneObject& toast)
{
    const float half = toast.Rect().sizeDelta.y * 0.5f;
    float centre = kToastCentre, across = 0;
    bool inFront = true;
    const SceneObject* dialog = dialogObject.Get();
    const SceneObject* panel = dialog ? dialog->FindInChildren("DialogPanel") : nullptr;
    if (!panel && toast.Parent()) {
        // Clear of the buttons under it: a toast lies over the screen for seconds, and one over
        // a button hides what the button says (the share tiles under "Picture saved in gallery").
        // Looked at again in every frame, as a menu may open under it: a frame-rate throttle
        // left it over the share tiles on a still browser screen, whose few frames took long to
        // add up to its interval. A place that is still clear costs one check.
        const bool same = toastPlacedFor.Get() == &toast;
        toastClearAt = ToastPlaceClearOfControls(toast, OverlayHeight(*toast.Parent()), same ? toastClearAt : std::nullopt);
        toastPlacedFor = &toast;
        across = toastClearAt->x;
        centre = toastClearAt->y;
    }
    if (panel && toast.Parent()) {
        const float height = OverlayHeight(*toast.Parent());
        const float panelHalf = panel->Rect().sizeDelta.y * panel->Rect().localScale.y * 0.5f;
        const float bottom = height * 0.5f - panelHalf, top = height * 0.5f + panelHalf;
        const bool covers = kToastCentre - half < top && kToastCentre + half > bottom;
        if (covers && bottom - kDialogMargin - 2 * half >= kDialogMargin * 0.5f)
            centre = bottom - kDialogMargin - half;
        else if (covers && top + kDialogMargin + 2 * half <= height - kDialogMargin * 0.5f)
            centre = top + kDialogMargin + half;
        else if (covers)
            inFront = false; // no room beside the panel: the answer the dialog waits for comes first
    }
    toast.Rect().anchoredPosition = {across, centre};
    if (inFront)
        toast.SetAsLastSibling();
    else if (dialog->Parent() == toast.Parent() && toast.SiblingIndex() > dialog->SiblingIndex())
        toast.SetSiblingIndex(dialog->SiblingIndex());
}

void EngineDialogs::BuildDialog(const DialogRequest& request)
{
    Scene& scene = engine->GetScene();
    SceneObject& root = overlay.Root(scene);
    SceneObject& blocker = ServiceOverlay::Blocker(scene, root, "Dialog", kDim);
    dialogObject = &blocker;

    const bool choice = request.kind == DialogRequest::Kind::Choice;
    // Rows and buttons of at least 132 units: 44 pixels on the smallest phone.
    const float rowHeight = 142;
    const float listHeight = choice ? rowHeight * static_cast<float>(request.items.size()) : 220;
    const float height = 160 + listHeight + 180;
    SceneObject& panel = ServiceOverlay::Panel(scene, blocker, "DialogPanel", kPanel, { 900, height });
    float y = height / 2 - 80;
    ServiceOverlay::Label(scene, panel, "DialogTitle", request.title, 52, kInk, { 840, 100 }, { 0, y });
    y -= 80;

    if (!choice) {
        TextLabel& message = ServiceOverlay::Label(
            scene, panel, "DialogMessage", request.message, 40, kInk, { 840, 200 }, { 0, y - 110 });
        message.alignment = TextAnchor::MiddleLeft;
        const float by = -height / 2 + 90;
        ServiceOverlay::MakeButton(scene, panel, "NegativeButton", request.negativeCaption, { 380, 132 }, { -200, by },
            [this] { model.AnswerNegative(); });
        ServiceOverlay::MakeButton(scene, panel, "PositiveButton", request.positiveCaption, { 380, 132 }, { 200, by },
            [this] { model.AnswerPositive(); });
        return;
    }

    for (size_t i = 0; i < request.items.size(); ++i) {
        const int index = static_cast<int>(i);
        const bool selected = index == request.selectedIndex;
        const std::string caption = (selected ? "\u25C9  " : "\u25CB  ") + request.items[i];
        y -= rowHeight;
        Button& row = ServiceOverlay::MakeButton(
            scene, panel, "Choice" + std::to_string(i), caption, { 840, rowHeight - 10 }, { 0, y + rowHeight / 2 },
            [this, index] { model.Select(index); }, selected ? kRowSelected : kRow);
        if (auto* label = row.Object().GetComponentInChildren<TextLabel>())
            label->color = kInk;
    }
    const float by = -height / 2 + 90;
    ServiceOverlay::MakeButton(
        scene, panel, "CancelButton", request.cancelCaption, { 380, 132 }, { -200, by }, [this] { model.Cancel(); });
    ServiceOverlay::MakeButton(
        scene, panel, "OkButton", request.okCaption, { 380, 132 }, { 200, by }, [this] { model.AnswerOk(); });
}

} // namespace studio
