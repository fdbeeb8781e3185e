// The buttons on a selected layer's frame, and the layer operations behind them: delete,
// duplicate, bring forward and send back. Sits on the layer's handle object (its first child),
// whose imageA is the layer.
//
// Each operation is one function on the layer, so an editor history can wrap it as one step.
// Order is within the layer's own container: stickers stay under the text labels.
#pragma once

#include "Scripts/ImageSelectMenu/ObjectTemplate.h"
#include "engine/core/Component.h"

namespace studio {

class LayerControls : public Component {
public:
    // What built the layer, so a duplicate is built the same way; set by whoever placed it.
    ObjectTemplate layerTemplate;

    // The layer these controls belong to (the handle's imageA), or null.
    SceneObject* Layer() const;

    void DeleteLayer();
    // Adds a copy just in front of the layer, a little down and to the right; returns it.
    SceneObject* DuplicateLayer();
    void BringForward();
    void SendBackward();

    // The same on any layer, for callers without the controls at hand.
    static void Delete(SceneObject& layer);
    static SceneObject* Duplicate(SceneObject& layer, const ObjectTemplate& build);
    // Moves the layer `steps` places towards the front (negative: the back) among its siblings.
    static void Reorder(SceneObject& layer, int steps);

    // The controls of the handle shown now, or null when no layer is selected.
    static LayerControls* Shown();

protected:
    void Awake() override;
};

} // namespace studio
