// Toasts and dialogs drawn by the engine's own UI, for every target.
//
// Toasts sit near the bottom of the screen, one at a time, each about two seconds; dialogs are
// modal panels over a dimmed screen. A yes/no dialog has its two buttons; a choice dialog lists
// its items (the selected one marked), then Cancel and OK. The view follows the DialogModel once
// a frame, after the routines, so a toast or dialog asked for in a frame is drawn in that frame.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/services/ModelDialogs.h"
#include "engine/services/ServiceOverlay.h"

#include <memory>
#include <optional>

namespace studio {

class Engine;
class SceneObject;
class TextLabel;

class EngineDialogs final : public ModelDialogs {
public:
    static constexpr int kSortingOrder = 32100;

    explicit EngineDialogs(Engine& engine);
    ~EngineDialogs() override;

    // The drawn parts, for tests: null while nothing is shown.
    SceneObject* ToastObject() const { return toastObject.Get(); }
    SceneObject* DialogObject() const { return dialogObject.Get(); }

    // Brings the view up to date with the model; the frame hook calls it.
    void Sync();

private:
    void BuildDialog(const DialogRequest& request);
    // Shrinks the open dialog's panel to the screen's height when it is taller.
    void FitDialog();
    // Below the open dialog's panel, else above it, when its usual place is under the panel;
    // behind the dialog when neither has room. With no dialog, the nearest place to the usual
    // one where it covers no control a person can press and nothing marked ToastKeepClear (a
    // face, the exported picture), centred or in the middle of a screen half; else the nearest
    // centred place clear of the controls alone.
    void PlaceToast(SceneObject& toast);
    // The toast's offset from the centre line and its centre's height, in overlay units. A
    // current place that is still clear of both is kept, so a toast moves only when it must.
    Vector2 ToastPlaceClearOfControls(const SceneObject& toast, float overlayHeight, std::optional<Vector2> current);

    Engine* engine;
    SubscriptionId hook = 0;
    // Cleared when this goes, for the engine's frame demand, which may outlive it.
    std::shared_ptr<EngineDialogs*> alive = std::make_shared<EngineDialogs*>(this);
    ServiceOverlay overlay { "ServiceDialogs", kSortingOrder };
    Ref<SceneObject> toastObject;
    Ref<TextLabel> toastLabel;
    Ref<SceneObject> dialogObject;
    // Where the shown toast was last placed clear of the controls.
    std::optional<Vector2> toastClearAt;
    Ref<SceneObject> toastPlacedFor;
    uint64_t shownSerial = 0;
    int shownSelection = -1;
};

} // namespace studio
