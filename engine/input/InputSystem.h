// Wires Input into the frame loop: Input::BeginFrame runs in every frame's BeginFrame phase.
#pragma once

namespace studio {

class Engine;

class InputSystem {
public:
    // Once per engine; calling it again on the same engine does nothing.
    static void Install(Engine& engine);
};

} // namespace studio
