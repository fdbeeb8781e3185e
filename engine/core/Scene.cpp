/*
 * Keeps the tree of scene objects and decides when their components' callbacks run. New components
 * wake at once, or wait in a queue while a build scope is open; the frame steps then call them,
 * and requested destroys wait in two lists until ProcessDestroys. The flags awoken, enableCalled,
 * started and destroying are shared by these paths and keep a callback from running twice.
 * Callbacks may change the scene, so flags are set before the call.
 */
#include "engine/core/Scene.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace studio {

Scene::Scene()
{
    // A component whose destruction has been requested does no more work, routines included.
    routines.SetOwnerCheck([](HandleId owner) {
        Handled* h = Handled::Resolve(owner);
        if (!h)
            return false;
        const auto* c = dynamic_cast<const Component*>(h);
        return !c || (!c->destroying && !c->Object().IsBeingDestroyed());
    });
}

Scene::~Scene()
{
    // Running routines are stopped before their owners go. The last root is read afresh on every
    // turn, because callbacks inside DestroyNow may add or remove roots.
    routines.StopAll();
    while (!roots.empty())
        DestroyNow(*roots.back());
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent)
{
    auto object = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& ref = *object;
    ref.parent = parent;
    (parent ? parent->children : roots).push_back(std::move(object));
    ObjectCreated(ref);
    return ref;
}

void Scene::ObjectCreated(SceneObject& object)
{
    if (buildDepth > 0)
        pendingActivation.emplace_back(&object);
}

// Attach calls this once the component has its owner and sits in the owner's list. Under an
// inactive object no callback runs until ActivateTree reaches it.
void Scene::Register(Component& c)
{
    c.creationOrder = nextCreation++;
    all.push_back(&c);
    sortedDirty = true;
    if (buildDepth > 0) {
        pendingActivation.emplace_back(&c.Object());
        return;
    }
    if (c.owner->ActiveInHierarchy()) {
        c.awoken = true;
        c.Awake();
        // Everything is tested again, because Awake may have disabled or destroyed the component,
        // deactivated its object or already led to OnEnable.
        if (c.enabled && !c.destroying && !c.enableCalled && c.owner->ActiveInHierarchy()) {
            c.enableCalled = true;
            c.OnEnable();
        }
    }
}

void Scene::EndBuild()
{
    if (--buildDepth > 0)
        return;
    // Moved out because Awake may open a build of its own, whose end comes back here. An object
    // may be queued several times, for itself and for each component; awoken and enableCalled make
    // the repeats do nothing.
    auto pending = std::move(pendingActivation);
    pendingActivation.clear();
    for (auto& ref : pending)
        if (SceneObject* o = ref.Get(); o && !o->destroying)
            ActivateObject(*o);
}

SceneObject& Scene::Instantiate(const std::function<SceneObject&(Scene&, SceneObject*)>& factory, SceneObject* parent)
{
    Ref<SceneObject> made;
    {
        BuildScope scope(*this);
        made = &factory(*this, parent);
    }
    // The inner scope has closed, so the callbacks have run unless an outer build is open. A
    // Destroy asked for in Awake only marks the object.
    return *made.Get();
}

// Components are handled one after the other: the first gets Awake and OnEnable before the second
// gets Awake. A disabled component still gets Awake, but no OnEnable.
void Scene::ActivateObject(SceneObject& object)
{
    if (!object.ActiveInHierarchy())
        return;
    // Index loop: Awake may add components to this object.
    for (size_t i = 0; i < object.components.size(); ++i) {
        Component& c = *object.components[i];
        if (c.destroying || !object.ActiveInHierarchy())
            continue;
        if (!c.awoken) {
            c.awoken = true;
            c.Awake();
        }
        if (c.enabled && !c.enableCalled && !c.destroying && object.ActiveInHierarchy()) {
            c.enableCalled = true;
            c.OnEnable();
        }
    }
}

void Scene::ActivateTree(SceneObject& object)
{
    // EndBuild wakes only an object's own components, so each object of the subtree is queued;
    // those inactive by then are skipped.
    if (buildDepth > 0) {
        pendingActivation.emplace_back(&object);
        for (const auto& child : object.children)
            ActivateTree(*child);
        return;
    }
    Ref<SceneObject> self(&object);
    ActivateObject(object);
    if (!self || !object.ActiveInHierarchy())
        return;
    // Callbacks may create, move or destroy children, so the loop runs over Refs taken beforehand.
    // A child moved elsewhere meanwhile is left alone, since SetParent settles its activation.
    std::vector<Ref<SceneObject>> kids;
    for (const auto& child : object.children)
        kids.emplace_back(child.get());
    for (auto& kid : kids)
        if (SceneObject* k = kid.Get(); k && k->active && k->parent == &object)
            ActivateTree(*k);
}

// Only enableCalled is cleared: awoken and started stay, so a later activation brings OnEnable but
// no second Awake or Start.
void Scene::DeactivateTree(SceneObject& object)
{
    for (const auto& c : object.components) {
        if (c->enableCalled) {
            c->enableCalled = false;
            c->OnDisable();
        }
        // Deactivating an object stops its components' routines; DisableComponent leaves them
        // alone.
        routines.StopOwnedBy(c->Handle());
    }
    std::vector<Ref<SceneObject>> kids;
    for (const auto& child : object.children)
        kids.emplace_back(child.get());
    for (auto& kid : kids)
        if (SceneObject* k = kid.Get(); k && k->active)
            DeactivateTree(*k);
}

void Scene::EnableComponent(Component& c)
{
    if (c.destroying || !c.owner->ActiveInHierarchy())
        return;
    if (buildDepth > 0) {
        // The object may have been created before the build began; make sure the build's end reaches it.
        pendingActivation.emplace_back(c.owner);
        return;
    }
    if (!c.awoken) {
        c.awoken = true;
        c.Awake();
    }
    if (c.enabled && !c.enableCalled) {
        c.enableCalled = true;
        c.OnEnable();
    }
}

void Scene::DisableComponent(Component& c)
{
    if (c.enableCalled) {
        c.enableCalled = false;
        c.OnDisable();
    }
}

void Scene::Destroy(SceneObject* object)
{
    if (!object || object->destroying)
        return;
    // Marks this object alone; its subtree counts as doomed because IsBeingDestroyed climbs the
    // parents. The flag also keeps a second request out of the list.
    object->destroying = true;
    pendingDestroyObjects.emplace_back(object);
}

void Scene::Destroy(Component* component)
{
    if (!component || component->destroying)
        return;
    component->destroying = true;
    pendingDestroyComponents.emplace_back(component);
}

void Scene::DontDestroyOnLoad(SceneObject& object)
{
    if (object.parent) {
        Log::Warning("DontDestroyOnLoad works on root objects only; '{}' is moved to the root.", object.name);
        object.SetParent(nullptr);
    }
    object.survivesReload = true;
}

SceneObject* Scene::FindObject(std::string_view name, IncludeInactive inactive) const
{
    std::function<SceneObject*(SceneObject&)> search = [&](SceneObject& o) -> SceneObject* {
        // The search comes down from the roots, so each object's own flags are enough: a failing
        // parent cuts off its subtree.
        if (o.destroying || (inactive == IncludeInactive::No && !o.active))
            return nullptr;
        if (o.name == name)
            return &o;
        for (const auto& child : o.children)
            if (SceneObject* hit = search(*child))
                return hit;
        return nullptr;
    };
    for (const auto& root : roots)
        if (SceneObject* hit = search(*root))
            return hit;
    return nullptr;
}

bool Scene::Visible(const Component& c, IncludeInactive inactive) const
{
    if (c.destroying || c.owner->IsBeingDestroyed())
        return false;
    return inactive == IncludeInactive::Yes || c.owner->ActiveInHierarchy();
}

bool Scene::DeliverMessage(const std::string& objectName, const std::string& method, const std::string& argument)
{
    SceneObject* target = FindObject(objectName);
    if (!target) {
        Log::Warning("Message {}.{}(\"{}\") dropped: no live object is named '{}'.", objectName, method, argument,
                     objectName);
        return false;
    }
    if (!target->SendMessage(method, argument)) {
        Log::Warning("Message {}.{}(\"{}\") dropped: no component of '{}' has a method '{}'.", objectName, method,
                     argument, objectName, method);
        return false;
    }
    return true;
}

// Lower ExecutionOrder comes first, ties by creation: orders 5, 0, 0 run as second, third, first.
// ExecutionOrder is read only on a rebuild. Removing a component sets sortedDirty, so its dead
// pointer is never handed out. Callers get a copy that callbacks cannot disturb.
std::vector<Component*> Scene::SortedForUpdate()
{
    if (sortedDirty) {
        sorted = all;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Component* a, const Component* b) {
            const int oa = a->ExecutionOrder(), ob = b->ExecutionOrder();
            return oa != ob ? oa < ob : a->creationOrder < b->creationOrder;
        });
        sortedDirty = false;
    }
    return sorted;
}

// Starts run in creation order, not by ExecutionOrder. They are gathered first because Start may
// add or destroy components; one that becomes due meanwhile waits for the next call.
void Scene::RunStarts()
{
    std::vector<Ref<Component>> due;
    for (Component* c : all)
        if (!c->started && c->awoken && c->IsActiveAndEnabled())
            due.emplace_back(c);
    for (auto& ref : due) {
        Component* c = ref.Get();
        if (!c || c->started || !c->IsActiveAndEnabled())
            continue;
        c->started = true;
        c->Start();
    }
}

bool Scene::HasStartsDue() const
{
    for (const Component* c : all)
        if (!c->started && c->awoken && c->IsActiveAndEnabled())
            return true;
    return false;
}

void Scene::RunUpdates()
{
    // Components added during this pass first update next frame, after their Start.
    const auto list = SortedForUpdate();
    std::vector<Ref<Component>> refs(list.begin(), list.end());
    for (auto& ref : refs)
        if (Component* c = ref.Get(); c && c->started && c->IsActiveAndEnabled())
            c->Update();
}

void Scene::RunLateUpdates()
{
    const auto list = SortedForUpdate();
    std::vector<Ref<Component>> refs(list.begin(), list.end());
    for (auto& ref : refs)
        if (Component* c = ref.Get(); c && c->started && c->IsActiveAndEnabled())
            c->LateUpdate();
}

// Components go before objects. A Ref reads absent if its target was freed earlier, such as a
// child requested along with its parent.
void Scene::ProcessDestroys()
{
    // OnDestroy may request more destroys; carry them out in the same pass.
    while (!pendingDestroyObjects.empty() || !pendingDestroyComponents.empty()) {
        auto components = std::move(pendingDestroyComponents);
        pendingDestroyComponents.clear();
        for (auto& ref : components)
            if (Component* c = ref.Get())
                DestroyComponentNow(*c);
        auto objects = std::move(pendingDestroyObjects);
        pendingDestroyObjects.clear();
        for (auto& ref : objects)
            if (SceneObject* o = ref.Get())
                DestroyNow(*o);
    }
}

void Scene::DestroyComponentNow(Component& c)
{
    c.destroying = true;
    if (c.enableCalled) {
        c.enableCalled = false;
        c.OnDisable();
    }
    if (c.awoken)
        c.OnDestroy();
    routines.StopOwnedBy(c.Handle());
    // The owner is fetched now because the erase below frees c.
    SceneObject& owner = *c.owner;
    std::erase(all, &c);
    sortedDirty = true;
    auto it = std::find_if(owner.components.begin(), owner.components.end(),
                           [&c](const auto& p) { return p.get() == &c; });
    if (it != owner.components.end())
        owner.components.erase(it);
}

// Drops the subtree's raw pointers from all. It has to run before the objects are freed, or later
// passes would follow dead pointers.
void Scene::Forget(SceneObject& object)
{
    for (const auto& c : object.components) {
        routines.StopOwnedBy(c->Handle());
        std::erase(all, c.get());
    }
    for (const auto& child : object.children)
        Forget(*child);
    sortedDirty = true;
}

// With a parent and a child the calls are parent OnDisable, child OnDisable, parent OnDestroy,
// child OnDestroy, and only then are they freed. A component that was never awoken gets no
// OnDestroy.
void Scene::DestroyNow(SceneObject& object)
{
    object.destroying = true;
    Ref<SceneObject> self(&object);
    // Disable callbacks first, for the whole subtree, then destroy callbacks.
    std::function<void(SceneObject&)> disable = [&](SceneObject& o) {
        o.destroying = true;
        for (size_t i = 0; i < o.components.size(); ++i) {
            Component& c = *o.components[i];
            c.destroying = true;
            if (c.enableCalled) {
                c.enableCalled = false;
                c.OnDisable();
            }
        }
        for (size_t i = 0; i < o.children.size(); ++i)
            disable(*o.children[i]);
    };
    std::function<void(SceneObject&)> destroyed = [&](SceneObject& o) {
        for (size_t i = 0; i < o.components.size(); ++i)
            if (o.components[i]->awoken)
                o.components[i]->OnDestroy();
        for (size_t i = 0; i < o.children.size(); ++i)
            destroyed(*o.children[i]);
    };
    disable(object);
    destroyed(object);
    if (!self)
        return;
    Forget(object);
    auto& list = object.parent ? object.parent->children : roots;
    auto it = std::find_if(list.begin(), list.end(), [&object](const auto& p) { return p.get() == &object; });
    if (it != list.end()) {
        // Taken out of the list before it is freed, so destructors find a list without it.
        std::unique_ptr<SceneObject> doomed = std::move(*it);
        list.erase(it);
        doomed.reset();
    }
}

void Scene::UnloadForReload()
{
    // DestroyNow erases from roots, so the doomed ones are collected first. Roots created by their
    // callbacks are not in this list.
    std::vector<Ref<SceneObject>> doomed;
    for (const auto& root : roots)
        if (!root->survivesReload)
            doomed.emplace_back(root.get());
    for (auto& ref : doomed)
        if (SceneObject* o = ref.Get())
            DestroyNow(*o);
    pendingActivation.clear();
}

} // namespace studio
