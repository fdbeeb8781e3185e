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
#include "engine/ui/TextInput.h"

#include <algorithm>

namespace studio {

namespace {

EraserTool* OpenEraser()
{
    ToolsPanel* panel = ToolsPanel::Instance.Get();
    EraserTool* eraser = panel ? panel->eraserTool.Get() : nullptr;
    return eraser && eraser->IsActive() ? eraser : nullptr;
}

DialogModel* Dialogs()
{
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
    if (DialogModel* dialogs = Dialogs()) {
        const bool yesNo = dialogs->OpenDialog()->kind == DialogRequest::Kind::YesNo;
        return yesNo ? dialogs->AnswerNegative() : dialogs->Cancel();
    }
    if (OpenEraser()) {
        ToolsPanel::Instance.Get()->CloseEraser();
        return true;
    }
    for (const Sheet& sheet : sheets)
        if (Shown(sheet.panel) && sheet.close) {
            sheet.close();
            return true;
        }
    Scene& scene = GetScene();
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
    if (DialogModel* dialogs = Dialogs()) {
        const bool yesNo = dialogs->OpenDialog()->kind == DialogRequest::Kind::YesNo;
        return yesNo ? dialogs->AnswerPositive() : dialogs->AnswerOk();
    }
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

// The buttons a person can press now, in reading order: rows from the top of the screen (whose
// origin is its bottom-left), a row being what lies within half a button's height of its first,
// each row from the left.
std::vector<PressableControl> ButtonsInReadingOrder(const Scene& scene)
{
    std::vector<PressableControl> buttons;
    for (const PressableControl& c : PressableControls(scene))
        if (c.control->Object().GetComponent<Button>() == c.control)
            buttons.push_back(c);
    std::sort(buttons.begin(), buttons.end(),
        [](const PressableControl& a, const PressableControl& b) { return a.bounds.Center().y > b.bounds.Center().y; });
    for (size_t row = 0; row < buttons.size();) {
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
    const std::vector<PressableControl> buttons = ButtonsInReadingOrder(GetScene());
    if (buttons.empty())
        return false;
    const auto n = static_cast<std::ptrdiff_t>(buttons.size());
    std::ptrdiff_t at = -1;
    for (std::ptrdiff_t i = 0; i < n; ++i)
        if (&buttons[static_cast<size_t>(i)].control->Object() == events->SelectedObject())
            at = i;
    const std::ptrdiff_t next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    events->SetSelectedObject(&buttons[static_cast<size_t>(next)].control->Object());
    return true;
}

bool KeyboardShortcuts::PressFocused()
{
    EventSystem* events = EventSystem::Current();
    SceneObject* focused = events ? events->SelectedObject() : nullptr;
    Button* button = focused ? focused->GetComponent<Button>() : nullptr;
    if (!button)
        return false;
    // Only while a person could press it: not under a dialog or a panel that came since.
    for (const PressableControl& c : PressableControls(GetScene()))
        if (c.control == button) {
            button->Press();
            return true;
        }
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
    if (m.control && press.key == Key::Z) {
        m.shift ? Redo() : Undo();
        return;
    }
    if (m.control && press.key == Key::Y) {
        Redo();
        return;
    }
    if (m.control || m.alt)
        return;
    switch (press.key) {
    case Key::Delete:
    case Key::Backspace:
        if (!typing && !Dialogs())
            DeleteSelected();
        break;
    case Key::Escape: CloseTopmost(); break;
    case Key::Enter:
        if (typing || !PressFocused())
            ConfirmTopmost();
        break;
    case Key::Tab:
        if (!typing)
            MoveFocus(m.shift ? -1 : 1);
        break;
    default: break;
    }
}

void KeyboardShortcuts::Update()
{
    for (const KeyPress& press : Input::keyPresses())
        Handle(press);
}

} // namespace studio
