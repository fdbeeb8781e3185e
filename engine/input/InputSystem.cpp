#include "engine/input/InputSystem.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

#include <limits>
#include <memory>

namespace studio {

namespace {
// Lives inside the installed hook, so it expires with the engine that owns the hook; only one
// engine exists at a time, so a live token means this engine already has the hook.
struct InstallToken {};
std::weak_ptr<InstallToken> installed;
} // namespace

void InputSystem::Install(Engine& engine)
{
    if (!installed.expired())
        return;
    auto token = std::make_shared<InstallToken>();
    installed = token;
    engine.AddHook(FramePhase::BeginFrame, [token] { Input::BeginFrame(); });
    engine.AddFrameDemand([] { return Input::NeedsFrame() ? 0.0 : std::numeric_limits<double>::infinity(); });
}

} // namespace studio
