// The scene: every live scene object and component, the routines, and the frame steps the
// engine runs on them.
//
// There is one Scene for the engine's life. Loading a scene (SceneManager) destroys every root
// object not marked to survive reloads and runs the scene's builder again; survivors keep their
// components, state and routines. Destroys the builder's objects request at once (a singleton's
// later copy removing itself) are carried out before the next frame.
#pragma once

#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace studio {

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // A new active object, last child of parent (a root when parent is null).
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    // Carried out at the end of the frame.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    // Keeps a root object (and its subtree) through scene loads.
    void DontDestroyOnLoad(SceneObject& object);

    const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots; }
    // The first object with that name, depth first over the roots.
    SceneObject* FindObject(std::string_view name, IncludeInactive inactive = IncludeInactive::No) const;

    // The one instance of a component type (the first created, if there are several).
    template <typename T>
    T* FindObjectOfType(IncludeInactive inactive = IncludeInactive::No) const
    {
        for (Component* c : all)
            if (auto* t = dynamic_cast<T*>(c); t && Visible(*c, inactive))
                return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> FindObjectsOfType(IncludeInactive inactive = IncludeInactive::No) const
    {
        std::vector<T*> out;
        for (Component* c : all)
            if (auto* t = dynamic_cast<T*>(c); t && Visible(*c, inactive))
                out.push_back(t);
        return out;
    }

    // While a BuildScope lives, Awake and OnEnable wait; they run in creation order when the
    // outermost scope ends, so builders and templates can set every field first.
    class BuildScope {
    public:
        explicit BuildScope(Scene& s) : scene(s) { ++scene.buildDepth; }
        ~BuildScope() { scene.EndBuild(); }
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        Scene& scene;
    };
    // Builds an object from a template function inside a BuildScope and returns it, awake
    // (inside an outer build, it wakes when that one ends).
    SceneObject& Instantiate(const std::function<SceneObject&(Scene&, SceneObject* parent)>& factory,
                             SceneObject* parent = nullptr);

    // A call of a named method on the named live object with one text argument (dialog replies).
    // A name that no live object or method answers is logged at warning level and dropped.
    bool DeliverMessage(const std::string& objectName, const std::string& method, const std::string& argument);

    RoutineScheduler& Routines() { return routines; }
    const RoutineScheduler& Routines() const { return routines; }

    // Frame steps, run by the Engine.
    void RunStarts();
    // Whether a component waits for its Start.
    bool HasStartsDue() const;
    void RunUpdates();
    void RunLateUpdates();
    void ProcessDestroys();
    // Destroys every root that does not survive reloads, at once.
    void UnloadForReload();
    size_t ComponentCount() const { return all.size(); }

private:
    friend class SceneObject;
    friend class Component;

    bool Visible(const Component& c, IncludeInactive inactive) const;
    void Register(Component& c);
    void ObjectCreated(SceneObject& object);
    void ActivateObject(SceneObject& object);  // own components only
    void ActivateTree(SceneObject& object);
    void DeactivateTree(SceneObject& object);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void DestroyNow(SceneObject& object);
    void DestroyComponentNow(Component& c);
    void Forget(SceneObject& object);
    void EndBuild();
    std::vector<Component*> SortedForUpdate();

    std::vector<std::unique_ptr<SceneObject>> roots;
    std::vector<Component*> all; // creation order
    std::vector<Component*> sorted;
    bool sortedDirty = true;
    uint64_t nextCreation = 1;
    int buildDepth = 0;
    std::vector<Ref<SceneObject>> pendingActivation;
    std::vector<Ref<SceneObject>> pendingDestroyObjects;
    std::vector<Ref<Component>> pendingDestroyComponents;
    RoutineScheduler routines;
};

} // namespace studio
