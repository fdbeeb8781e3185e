/*
 * Passes a component's requests on to its owner object and scene. Enabling goes through the scene,
 * and routines are started under the component's handle, by which they can all be stopped
 * together. The owner must be set before anything that reaches the object or scene, as it is not
 * checked for null.
 */
#include "engine/core/Component.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace studio {

Component::~Component() = default;

UiRect& Component::Rect() const { return owner->Rect(); }

Scene& Component::GetScene() const { return owner->GetScene(); }

void Component::SetEnabled(bool value)
{
    // Setting the same value again is ignored, so the scene hears only of changes.
    if (enabled == value)
        return;
    enabled = value;
    if (value)
        GetScene().EnableComponent(*this);
    else
        GetScene().DisableComponent(*this);
}

bool Component::IsActiveAndEnabled() const
{
    return enabled && !destroying && owner->ActiveInHierarchy() && !owner->IsBeingDestroyed();
}

RoutineId Component::StartRoutine(Routine routine)
{
    if (!owner->ActiveInHierarchy()) {
        // A routine cannot outlive its object's deactivation, so it never starts on an inactive one.
        return 0;
    }
    return GetScene().Routines().Start(Handle(), std::move(routine));
}

void Component::StopRoutine(RoutineId id) { GetScene().Routines().Stop(id); }

void Component::StopAllRoutines() { GetScene().Routines().StopOwnedBy(Handle()); }

void Component::RegisterMethod(std::string name, std::function<void(const std::string&)> method)
{
    // A second method with the same name replaces the first.
    methods[std::move(name)] = std::move(method);
}

bool Component::InvokeMethod(const std::string& name, const std::string& argument)
{
    auto it = methods.find(name);
    if (it == methods.end())
        return false;
    auto method = it->second; // the method may register or remove methods
    method(argument);
    return true;
}

} // namespace studio
