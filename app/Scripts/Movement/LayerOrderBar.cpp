/*
 * Forwards two buttons to the layer whose handle is shown and swaps the bar with what it covers.
 * No selection is kept here: LayerControls::Shown is asked each time, so a press with no layer
 * selected does nothing.
 */
#include "Scripts/Movement/LayerOrderBar.h"

#include "Scripts/Movement/LayerControls.h"
#include "engine/core/SceneObject.h"

namespace studio {

void LayerOrderBar::Awake()
{
    RegisterMethod("BringForward", [this](const std::string&) { BringForward(); });
    RegisterMethod("SendBackward", [this](const std::string&) { SendBackward(); });
    LateUpdate();
}

void LayerOrderBar::BringForward()
{
    if (LayerControls* controls = LayerControls::Shown())
        controls->BringForward();
}

void LayerOrderBar::SendBackward()
{
    if (LayerControls* controls = LayerControls::Shown())
        controls->SendBackward();
}

void LayerOrderBar::LateUpdate()
{
    const bool shown = LayerControls::Shown() != nullptr;
    // Compares first, so SetActive runs only on a change.
    if (SceneObject* b = bar.Get(); b && b->ActiveSelf() != shown)
        b->SetActive(shown);
    if (SceneObject* c = coveredWhileShown.Get(); c && c->ActiveSelf() == shown)
        c->SetActive(!shown);
}

} // namespace studio
