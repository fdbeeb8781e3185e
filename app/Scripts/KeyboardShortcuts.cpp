#include "Scripts/KeyboardShortcuts.h"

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
    if (auto* text = GetScene().FindObjectOfType<TextTool>(IncludeInactive::Yes); text && Shown(text->textMenu)) {
        text->PlaceText();
        return true;
    }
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
    case Key::Enter: ConfirmTopmost(); break;
    default: break;
    }
}

void KeyboardShortcuts::Update()
{
    for (const KeyPress& press : Input::keyPresses())
        Handle(press);
}

} // namespace studio
