/*
 * Keeps the object tree in order and tells the scene when a change alters who is active. An object
 * in the tree sits in one owning list, its parent's children or the scene's roots, and parent must
 * name that list. Activity is worked out by climbing the parents on each call, so SetActive and
 * SetParent look at it around the change and leave the callbacks to the scene's ActivateTree and
 * DeactivateTree.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Scene.h"

#include <algorithm>
#include <cassert>

namespace studio {

SceneObject::SceneObject(Scene& owner, std::string objectName) : scene(&owner), name(std::move(objectName)) {}

SceneObject::~SceneObject()
{
    // Children first, then components, so a component's destructor never sees a freed child.
    children.clear();
    components.clear();
}

bool SceneObject::ActiveInHierarchy() const
{
    for (const SceneObject* o = this; o; o = o->parent)
        if (!o->active)
            return false;
    return true;
}

bool SceneObject::IsBeingDestroyed() const
{
    for (const SceneObject* o = this; o; o = o->parent)
        if (o->destroying)
            return true;
    return false;
}

void SceneObject::SetActive(bool value)
{
    if (active == value)
        return;
    const bool parentActive = !parent || parent->ActiveInHierarchy();
    active = value;
    // Under an inactive parent only the flag changes; ActivateTree reads it when the parent wakes.
    if (!parentActive)
        return;
    if (value)
        scene->ActivateTree(*this);
    else
        scene->DeactivateTree(*this);
}

void SceneObject::SetParent(SceneObject* newParent)
{
    assert(newParent != this && (!newParent || !newParent->IsChildOf(*this)) && "SetParent would make a cycle");
    if (newParent == parent)
        return;
    const bool wasActive = ActiveInHierarchy();
    auto& from = parent ? parent->children : scene->roots;
    auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
    assert(it != from.end());
    // Moved out first, so the erase drops an empty slot and not the object itself.
    std::unique_ptr<SceneObject> self = std::move(*it);
    from.erase(it);
    parent = newParent;
    auto& to = parent ? parent->children : scene->roots;
    to.push_back(std::move(self));
    // Callbacks follow only if the outcome changed: a move between two active parents brings none.
    const bool nowActive = ActiveInHierarchy();
    if (wasActive && !nowActive)
        scene->DeactivateTree(*this);
    else if (!wasActive && nowActive)
        scene->ActivateTree(*this);
}

size_t SceneObject::SiblingIndex() const
{
    const auto& list = parent ? parent->children : scene->Roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this)
            return i;
    return 0;
}

// The index counts after removal: in A, B, C, D, moving B to 2 gives A, C, B, D. Larger values are
// cut to the last place.
void SceneObject::SetSiblingIndex(size_t index)
{
    auto& list = parent ? parent->children : scene->roots;
    const size_t from = SiblingIndex();
    index = std::min(index, list.size() - 1);
    if (from == index)
        return;
    std::unique_ptr<SceneObject> self = std::move(list[from]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void SceneObject::SetAsLastSibling()
{
    const auto& list = parent ? parent->children : scene->Roots();
    SetSiblingIndex(list.size() - 1);
}

// For "a/b" it takes the first child named a and looks for b below it; a second child named a is
// not tried.
SceneObject* SceneObject::Find(std::string_view path) const
{
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (const auto& child : children) {
        if (child->name == head)
            return slash == std::string_view::npos ? child.get() : child->Find(path.substr(slash + 1));
    }
    return nullptr;
}

// A match deep under the first child wins over the second child itself.
SceneObject* SceneObject::FindInChildren(std::string_view childName) const
{
    for (const auto& child : children) {
        if (child->name == childName)
            return child.get();
        if (SceneObject* found = child->FindInChildren(childName))
            return found;
    }
    return nullptr;
}

bool SceneObject::IsChildOf(const SceneObject& ancestor) const
{
    for (const SceneObject* o = parent; o; o = o->parent)
        if (o == &ancestor)
            return true;
    return false;
}

bool SceneObject::SendMessage(const std::string& method, const std::string& argument)
{
    bool answered = false;
    std::vector<Ref<Component>> targets;
    for (const auto& c : components)
        if (!c->destroying && c->HasMethod(method))
            targets.emplace_back(c.get());
    // InvokeMethod stands left of the ||, so a component is called even after another has
    // answered.
    for (auto& ref : targets)
        if (Component* c = ref.Get())
            answered = c->InvokeMethod(method, argument) || answered;
    return answered;
}

void SceneObject::Attach(std::unique_ptr<Component> component)
{
    Component& c = *component;
    // Register reads the owner and may run Awake at once, so the owner and the list entry come
    // first.
    c.owner = this;
    components.push_back(std::move(component));
    scene->Register(c);
}

} // namespace studio
