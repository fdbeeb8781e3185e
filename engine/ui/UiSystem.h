// Wires the UI into the frame loop: the layout pass runs in every frame's Layout phase.
//
// A layout pass: every canvas takes its scaler's factor and writes its root rectangle; then each
// root's tree is laid out, content-size fitters first from the leaves up (so a parent measures
// children already fitted), then from the root down aspect-ratio fitters, content-size fitters
// and layout groups (so each element sees its parent's final size); last, scroll views clamp
// their content.
#pragma once

namespace studio {

class Engine;
class Scene;

class UiSystem {
public:
    // Once per engine (again on the same engine does nothing); installs input as well.
    static void Install(Engine& engine);
    static void RunLayout(Scene& scene);
};

} // namespace studio
