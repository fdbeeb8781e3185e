// Components: behaviour attached to a scene object.
//
// Lifecycle, called by the scene on the main thread:
//   Awake      once, when the object is first active in the hierarchy (at creation if it is),
//              whether or not the component is enabled
//   OnEnable   after Awake, and each time the component becomes enabled on an active object
//   Start      once, before the component's first Update (step 2 of the frame it is first seen)
//   Update     every frame while enabled and active, by execution order, then creation order
//   LateUpdate every frame after Update and the routines
//   OnDisable  when disabled, deactivated, or before destruction
//   OnDestroy  once, when the destruction is carried out at the end of the frame
// Deactivating and reactivating calls OnDisable and OnEnable again, never Awake or Start.
// While a scene is being built, Awake and OnEnable wait until the builder has returned, so
// every field the builder sets is there when Awake runs. Once the destruction of a component or
// of its object (or a parent) is requested, it gets no Start, Update, LateUpdate or routine
// resume any more; OnDisable and OnDestroy follow at the end of the frame.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace studio {

class Scene;
class SceneObject;
class UiRect;

class Component : public Handled {
public:
    ~Component() override;

    SceneObject& Object() const { return *owner; }
    UiRect& Rect() const;
    Scene& GetScene() const;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled, on an object active in the hierarchy, and not being destroyed.
    bool IsActiveAndEnabled() const;

    // Lower runs earlier in Update and LateUpdate; ties go by creation order.
    virtual int ExecutionOrder() const { return 0; }

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren() const;

    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // Makes a method callable by name with one text argument (dialog replies, scenario calls).
    void RegisterMethod(std::string name, std::function<void(const std::string&)> method);
    // Calls a registered method; false if this component has none by that name.
    bool InvokeMethod(const std::string& name, const std::string& argument);
    bool HasMethod(const std::string& name) const { return methods.count(name) != 0; }

    uint64_t CreationOrder() const { return creationOrder; }
    bool IsStarted() const { return started; }

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class Scene;
    friend class SceneObject;

    SceneObject* owner = nullptr;
    uint64_t creationOrder = 0;
    bool enabled = true;
    bool awoken = false;
    bool enableCalled = false; // OnEnable ran and OnDisable has not
    bool started = false;
    bool destroying = false;
    std::unordered_map<std::string, std::function<void(const std::string&)>> methods;
};

} // namespace studio

// GetComponent and friends are defined with SceneObject; including it here lets any file that
// knows Component use them.
#include "engine/core/SceneObject.h"
