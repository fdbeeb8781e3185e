/*
 * Lets the editor be worked from a keyboard. Update passes each key press to Handle, which picks
 * one action: undo or redo, closing or confirming what lies in front, moving the focus, adjusting
 * or pressing the focused control, or deleting the selected layer. The actions return whether they
 * did something, which lets Enter fall back from the focused button to the frontmost panel.
 * MoveFocus remembers the object it selected in keyboardFocus, and LateUpdate draws the focus ring
 * around that object while it stays selected and pressable.
 */
#include "Scripts/KeyboardShortcuts.h"
#include "engine/ui/UiDrawList.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Button.h"

#include "Scripts/EditHistory.h"
#include "Scripts/EraserTool.h"
#include "Scripts/ImageSelectMenu/ImageSelectManager.h"
#include "Scripts/Movement/LayerControls.h"
#include "Scripts/PhotoExportMenu.h"
#include "Scripts/TextTool.h"
#include "Scripts/ToolsPanel.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/services/ModelDialogs.h"
#include "engine/services/Services.h"
#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CaptureExcluded.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace studio {

namespace {

EraserTool* OpenEraser()
{
    // Null when there is no panel, no eraser or a closed one, so callers need a single test for
    // "the eraser is open".
    ToolsPanel* panel = ToolsPanel::Instance.Get();
    EraserTool* eraser = panel ? panel->eraserTool.Get() : nullptr;
    return eraser && eraser->IsActive() ? eraser : nullptr;
}

DialogModel* Dialogs()
{
    // Only ModelDialogs exposes its open dialog. With another dialog service the cast gives null,
    // and the keys act as if no dialog were open.
    auto* model = dynamic_cast<ModelDialogs*>(&Services::Dialogs());
    return model && model->Model().OpenDialog() ? &model->Model() : nullptr;
}

bool Shown(const Ref<SceneObject>& object) { return object.Get() && object.Get()->ActiveInHierarchy(); }

} // namespace

void KeyboardShortcuts::Awake()
{
    RegisterMethod("Undo", [this](const std::string&) { Undo(); });
    RegisterMethod("Redo", [this](const std::string&) { Redo(); });
}

bool KeyboardShortcuts::Undo()
{
    // The editor history is the one undo (the open eraser's own while it is open).
    if (EditHistory* history = EditHistory::Current()) {
        // When a history exists its answer is final: with nothing to undo the result is false, and
        // the eraser below is not tried.
        if (!history->CanUndo())
            return false;
        history->Undo();
        return true;
    }
    EraserTool* eraser = OpenEraser();
    if (!eraser || eraser->UndoCount() == 0)
        return false;
    eraser->Undo();
    return true;
}

bool KeyboardShortcuts::Redo()
{
    // Mirrors Undo: the eraser's own redo is reached only when there is no current history.
    if (EditHistory* history = EditHistory::Current()) {
        if (!history->CanRedo())
            return false;
        history->Redo();
        return true;
    }
    EraserTool* eraser = OpenEraser();
    if (!eraser || eraser->RedoCount() == 0)
        return false;
    eraser->Redo();
    return true;
}

bool KeyboardShortcuts::CloseTopmost()
{
    // The checks run in a fixed order and each returns at once, so one press closes one thing.
    // With a dialog over the open eraser, the first Escape answers the dialog and the second
    // closes the eraser.
    if (DialogModel* dialogs = Dialogs()) {
        const bool yesNo = dialogs->OpenDialog()->kind == DialogRequest::Kind::YesNo;
        // Escape on a yes/no dialog counts as its negative answer; other kinds are cancelled.
        return yesNo ? dialogs->AnswerNegative() : dialogs->Cancel();
    }
    if (OpenEraser()) {
        ToolsPanel::Instance.Get()->CloseEraser();
        return true;
    }
    // A shown sheet without a close action is passed over, and the search goes on with what
    // follows.
    for (const Sheet& sheet : sheets)
        if (Shown(sheet.panel) && sheet.close) {
            sheet.close();
            return true;
        }
    Scene& scene = GetScene();
    // The tool is searched for among inactive objects too, because what counts is whether its menu
    // is shown, not whether the tool itself is active.
    if (auto* text = scene.FindObjectOfType<TextTool>(IncludeInactive::Yes); text && Shown(text->textMenu)) {
        text->Cancel();
        return true;
    }
    if (auto* exportMenu = scene.FindObjectOfType<PhotoExportMenu>()) {
        exportMenu->BackButton();
        return true;
    }
    for (ImageSelectManager* sheet : scene.FindObjectsOfType<ImageSelectManager>(IncludeInactive::Yes))
        if (Shown(sheet->menuObject)) {
            sheet->Close();
            return true;
        }
    if (Shown(aboutPanel)) {
        aboutPanel.Get()->SetActive(false);
        return true;
    }
    return false;
}

bool KeyboardShortcuts::ConfirmTopmost()
{
    // Follows the order of CloseTopmost, but the export menu, the catalogue menus and the about
    // panel have no step here, so Enter leaves them as they are.
    if (DialogModel* dialogs = Dialogs()) {
        const bool yesNo = dialogs->OpenDialog()->kind == DialogRequest::Kind::YesNo;
        return yesNo ? dialogs->AnswerPositive() : dialogs->AnswerOk();
    }
    // The eraser has no separate confirmation: Enter closes it just as Escape does.
    if (OpenEraser()) {
        ToolsPanel::Instance.Get()->CloseEraser();
        return true;
    }
    for (const Sheet& sheet : sheets)
        if (Shown(sheet.panel) && sheet.confirm) {
            sheet.confirm();
            return true;
        }
    if (auto* text = GetScene().FindObjectOfType<TextTool>(IncludeInactive::Yes); text && Shown(text->textMenu)) {
        text->PlaceText();
        return true;
    }
    return false;
}

namespace {

// The controls a person can press now, in reading order: rows from the top of the screen (whose
// origin is its bottom-left), a row being what lies within half a control's height of its first,
// each row from the left.
std::vector<PressableControl> ControlsInReadingOrder(const Scene& scene)
{
    std::vector<PressableControl> buttons = PressableControls(scene);
    // Two sorts are needed, by height and then by x within each row. A single comparison that
    // treated nearly equal heights as equal would not be a consistent ordering, which std::sort
    // requires.
    std::sort(buttons.begin(), buttons.end(),
        [](const PressableControl& a, const PressableControl& b) { return a.bounds.Center().y > b.bounds.Center().y; });
    for (size_t row = 0; row < buttons.size();) {
        // The row's limit comes from its first, highest control alone, so a staircase of controls
        // cannot stretch one row downwards. With centres at 900, 890 and 700 and a first height of
        // 40, the limit is 880: the first two share a row and the third starts the next.
        const Rect& first = buttons[row].bounds;
        size_t end = row + 1;
        while (end < buttons.size() && buttons[end].bounds.Center().y >= first.Center().y - first.height * 0.5f)
            ++end;
        std::sort(buttons.begin() + static_cast<std::ptrdiff_t>(row), buttons.begin() + static_cast<std::ptrdiff_t>(end),
            [](const PressableControl& a, const PressableControl& b) { return a.bounds.x < b.bounds.x; });
        row = end;
    }
    return buttons;
}

} // namespace

bool KeyboardShortcuts::MoveFocus(int step)
{
    EventSystem* events = EventSystem::Current();
    if (!events)
        return false;
    const std::vector<PressableControl> buttons = ControlsInReadingOrder(GetScene());
    if (buttons.empty())
        return false;
    const auto n = static_cast<std::ptrdiff_t>(buttons.size());
    // Stays -1 when the selected object is not among the pressable controls, for instance when
    // nothing is selected.
    std::ptrdiff_t at = -1;
    for (std::ptrdiff_t i = 0; i < n; ++i)
        if (&buttons[static_cast<size_t>(i)].control->Object() == events->SelectedObject())
            at = i;
    // Without a current place, a forward step starts at the first control and a backward step at
    // the last. Otherwise it wraps: of 5 controls, 4 plus 1 gives 0, and 0 minus 1 gives 4, where
    // the added n turns the negative remainder of C++ into a valid index.
    const std::ptrdiff_t next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    // Selecting a text field starts its edit; leaving it ends the edit.
    SceneObject& target = buttons[static_cast<size_t>(next)].control->Object();
    events->SetSelectedObject(&target);
    // Marks the focus as set by the keyboard; a selection made any other way does not set this and
    // so gets no ring.
    keyboardFocus = &target;
    return true;
}

namespace {

// The focused object's control of type T while a person can press it now, else null.
template <typename T>
T* FocusedControl(const Scene& scene)
{
    EventSystem* events = EventSystem::Current();
    SceneObject* focused = events ? events->SelectedObject() : nullptr;
    T* control = focused ? focused->GetComponent<T>() : nullptr;
    if (!control)
        return nullptr;
    // An object can stay selected after a dialog or panel has covered it, so the control counts
    // only if it is in the current list.
    for (const PressableControl& c : PressableControls(scene))
        if (c.control == control)
            return control;
    return nullptr;
}

} // namespace

bool KeyboardShortcuts::AdjustFocused(Key key, bool shift)
{
    // Right and Up raise, Left and Down lower; Home and End give 0 and are told apart by the
    // slider branch.
    const int sign = key == Key::Right || key == Key::Up ? 1 : key == Key::Left || key == Key::Down ? -1 : 0;
    if (Slider* slider = FocusedControl<Slider>(GetScene())) {
        const float range = slider->maxValue - slider->minValue;
        // Twenty presses cross the range: 0 to 1 moves by 0.05. A whole-number slider rounds the
        // step but keeps it at least 1, since a range of 0 to 5 gives 0.25, which would round to 0
        // and never move.
        float step = range / 20;
        if (slider->wholeNumbers)
            step = std::max(1.0f, std::round(step));
        if (key == Key::Home)
            slider->SetValue(slider->minValue);
        else if (key == Key::End)
            slider->SetValue(slider->maxValue);
        else if (sign != 0)
            slider->SetValue(slider->Value() + static_cast<float>(sign) * step);
        else
            return false;
        return true;
    }
    if (ColorPicker* picker = FocusedControl<ColorPicker>(GetScene())) {
        // The picker has no use for Home and End, so they are reported as not handled.
        if (sign == 0)
            return false;
        const float d = 0.05f * static_cast<float>(sign);
        float h = picker->Hue(), s = picker->Saturation(), v = picker->Value();
        // With Shift every arrow turns the hue, by 0.025 a press; without it, Left and Right
        // change the saturation and Up and Down the value, by 0.05.
        if (shift)
            h += d / 2;
        else if (key == Key::Left || key == Key::Right)
            s += d;
        else
            v += d;
        picker->SetHsv(h, s, v);
        return true;
    }
    return false;
}

bool KeyboardShortcuts::PressFocused()
{
    EventSystem* events = EventSystem::Current();
    SceneObject* focused = events ? events->SelectedObject() : nullptr;
    // A focused slider or picker is not pressed and keeps its focus; the false result lets Enter
    // go on to ConfirmTopmost.
    if (!focused || !focused->GetComponent<Button>())
        return false;
    // Only while a person could press it: not under a dialog or a panel that came since.
    if (Button* button = FocusedControl<Button>(GetScene())) {
        button->Press();
        return true;
    }
    // A button that can no longer be pressed loses the selection, so later presses do not aim at
    // it again.
    events->SetSelectedObject(nullptr);
    return false;
}

bool KeyboardShortcuts::DeleteSelected()
{
    ToolsPanel* panel = ToolsPanel::Instance.Get();
    SceneObject* selected = panel ? panel->GetPossibleDeleteObject() : nullptr;
    // Stickers and placed labels only: the photo has its own Photo button and bin.
    if (!selected || selected->IsBeingDestroyed() || !selected->ActiveInHierarchy() ||
        !(selected->CompareTag("Sticker") || selected->Name() == "PlacedText") || OpenEraser())
        return false;
    LayerControls::Delete(*selected);
    return true;
}

void KeyboardShortcuts::Handle(const KeyPress& press)
{
    const bool typing = TextInput::Focused() != nullptr;
    const KeyModifiers& m = press.modifiers;
    // Undo and redo come before the modifier filter and the typing checks, so they work while a
    // text field is being edited too.
    if (m.control && press.key == Key::Z) {
        m.shift ? Redo() : Undo();
        return;
    }
    if (m.control && press.key == Key::Y) {
        Redo();
        return;
    }
    // Other Control and Alt combinations are dropped here, so that Alt+Tab, for example, does not
    // move the focus.
    if (m.control || m.alt)
        return;
    switch (press.key) {
    case Key::Delete:
    case Key::Backspace:
        // While typing, these keys edit the text, and under a dialog they must not remove a layer
        // behind it.
        if (!typing && !Dialogs())
            DeleteSelected();
        break;
    case Key::Escape: CloseTopmost(); break;
    case Key::Enter:
        // While typing, Enter goes straight to confirming, which places the text when the text
        // menu is in front. Otherwise the focused button comes first, and confirming is only the
        // fallback.
        if (typing || !PressFocused())
            ConfirmTopmost();
        break;
    case Key::Space:
        if (!typing)
            PressFocused();
        break;
    case Key::Tab: MoveFocus(m.shift ? -1 : 1); break;
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down:
    case Key::Home:
    case Key::End:
        if (!typing)
            AdjustFocused(press.key, m.shift);
        break;
    default: break;
    }
}

void KeyboardShortcuts::Update()
{
    for (const KeyPress& press : Input::keyPresses())
        Handle(press);
}

void KeyboardShortcuts::LateUpdate() { PlaceFocusRing(); }

void KeyboardShortcuts::PlaceFocusRing()
{
    EventSystem* events = EventSystem::Current();
    SceneObject* focused = keyboardFocus.Get();
    const bool keyboard = focused && events && events->SelectedObject() == focused;
    // Forgotten as soon as the selection moves elsewhere, so selecting the same control later by
    // pointer does not bring the ring back.
    if (!keyboard)
        keyboardFocus = nullptr;
    std::optional<studio::Rect> bounds;
    if (keyboard)
        for (const PressableControl& c : PressableControls(GetScene()))
            if (&c.control->Object() == focused)
                bounds = c.bounds;
    if (!bounds) {
        // The ring is hidden, not destroyed. If the control is only covered for now, keyboardFocus
        // is kept and the ring returns once it can be pressed again.
        if (SceneObject* r = ring.Get())
            r->SetActive(false);
        return;
    }
    // Edges of a white ring on a darker one, each a bar, on a canvas of screen pixels in front of
    // everything (dialogs included): a ring shows on dark bars, light sheets and photos alike.
    if (!ring) {
        SceneObject& root = GetScene().CreateObject("KeyboardFocusRing");
        root.AddComponent<Canvas>().sortingOrder = 32200;
        root.AddComponent<CaptureExcluded>();
        // Bars 0 to 3 form the dark ring and 4 to 7 the white one; the two place calls at the end
        // rely on this order.
        for (int i = 0; i < 8; ++i) {
            SceneObject& edge = GetScene().CreateObject("KeyboardFocusRingEdge", &root);
            UiRect& r = edge.Rect();
            // With anchors and pivot at the bottom-left corner, anchoredPosition and sizeDelta are
            // simply a bar's corner and size in screen pixels.
            r.anchorMin = r.anchorMax = r.pivot = {0, 0};
            Image& image = edge.AddComponent<Image>();
            image.color = i < 4 ? Color(0.05f, 0.05f, 0.1f, 0.85f) : Color(1, 1, 1, 1);
            // Otherwise the ring could catch presses meant for what lies beneath it.
            image.raycastTarget = false;
        }
        ring = &root;
    }
    SceneObject& root = *ring.Get();
    root.SetActive(true);
    const float point = Screen::pixelsPerPoint();
    // Rounded to whole pixels for crisp edges: at 1 pixel per point the gap is 2 and the width 3,
    // at 2 pixels per point they are 4 and 5.
    const float gap = std::round(2 * point), width = std::max(2.0f, std::round(2.5f * point));
    const float screenW = static_cast<float>(Screen::width()), screenH = static_cast<float>(Screen::height());
    // The white ring just outside the control, kept on the screen; the dark one a point wider each way.
    const studio::Rect b = *bounds;
    float x0 = std::max(0.0f, b.x - gap - width), y0 = std::max(0.0f, b.y - gap - width);
    float x1 = std::min(screenW, b.x + b.width + gap + width), y1 = std::min(screenH, b.y + b.height + gap + width);
    const auto& edges = root.Children();
    // Lays out four bars from index first, in the order bottom, top, left, right, along the box
    // widened by grow on each side. It captures by reference, so it uses the corners as they stand
    // when it is called.
    auto place = [&](size_t first, float grow, float thick) {
        const float l = x0 - grow, bo = y0 - grow, r = x1 + grow, t = y1 + grow;
        const std::array<studio::Rect, 4> bars = {studio::Rect(l, bo, r - l, thick), studio::Rect(l, t - thick, r - l, thick),
            studio::Rect(l, bo, thick, t - bo), studio::Rect(r - thick, bo, thick, t - bo)};
        for (size_t i = 0; i < 4 && first + i < edges.size(); ++i) {
            UiRect& rect = edges[first + i]->Rect();
            rect.anchoredPosition = {bars[i].x, bars[i].y};
            rect.sizeDelta = {bars[i].width, bars[i].height};
        }
    };
    const float outline = std::max(1.0f, std::round(point));
    // The box shrinks by the outline first, so that the dark ring, grown by the same amount, ends
    // exactly at the limits kept on the screen. At 1 pixel per point a control at x = 100 gives x0
    // = 95, then 96: the dark left bar covers 95 to 100 and the white one 96 to 99, leaving a dark
    // pixel on either side.
    x0 += outline, y0 += outline, x1 -= outline, y1 -= outline;
    place(0, outline, width + 2 * outline);
    place(4, 0, width);
}

} // namespace studio
