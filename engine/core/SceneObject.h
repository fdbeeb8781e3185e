// Scene objects: a name, a tag, an active flag, a parent, ordered children, a UiRect and
// components. An object is active in the hierarchy when it and all its parents are active.
// The scene owns root objects; a parent owns its children; an object owns its components.
// Everything else holds a Ref. Destroy is requested any time and carried out at the end of
// the frame: OnDisable for every component of the subtree, then OnDestroy for each, then the
// objects are freed and their Refs read absent.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/UiRect.h"

#include <memory>
#include <string>
#include <vector>

namespace studio {

class Scene;

enum class IncludeInactive { No, Yes };

class SceneObject final : public Handled {
public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject() override;

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    const std::string& Tag() const { return tag; }
    void SetTag(std::string value) { tag = std::move(value); }
    bool CompareTag(std::string_view value) const { return tag == value; }

    bool ActiveSelf() const { return active; }
    bool ActiveInHierarchy() const;
    void SetActive(bool value);
    // Destruction was requested for this object itself.
    bool IsDestroying() const { return destroying; }
    // Destruction was requested for this object or one of its parents: it goes at the end of the frame.
    bool IsBeingDestroyed() const;

    SceneObject* Parent() const { return parent; }
    // Moves the object under a new parent (null: a root), last among its siblings.
    // Its UiRect values stay as they are, in the new parent's space.
    void SetParent(SceneObject* newParent);
    size_t ChildCount() const { return children.size(); }
    SceneObject* Child(size_t index) const { return index < children.size() ? children[index].get() : nullptr; }
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children; }
    // Position among the siblings (roots: among the roots); later siblings draw in front.
    size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // A direct child by name, or a path of names separated by '/'.
    SceneObject* Find(std::string_view path) const;
    // The first object of that name below this one, depth first, inactive ones included.
    SceneObject* FindInChildren(std::string_view name) const;
    bool IsChildOf(const SceneObject& ancestor) const;

    UiRect& Rect() { return rect; }
    const UiRect& Rect() const { return rect; }
    Scene& GetScene() const { return *scene; }

    template <typename T, typename... Args>
    T& AddComponent(Args&&... args)
    {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    template <typename T>
    T* GetComponent() const
    {
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying)
                return t;
        return nullptr;
    }
    // On this object or, depth first, on its children.
    template <typename T>
    T* GetComponentInChildren(IncludeInactive inactive = IncludeInactive::No) const
    {
        if (inactive == IncludeInactive::No && !ActiveInHierarchy())
            return nullptr;
        if (T* t = GetComponent<T>())
            return t;
        for (const auto& child : children)
            if (T* t = child->GetComponentInChildren<T>(inactive))
                return t;
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, IncludeInactive inactive = IncludeInactive::No) const
    {
        if (inactive == IncludeInactive::No && !ActiveInHierarchy())
            return;
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying)
                out.push_back(t);
        for (const auto& child : children)
            child->GetComponentsInChildren<T>(out, inactive);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    // Calls the named method on every component that registered it; false if none did.
    bool SendMessage(const std::string& method, const std::string& argument);

private:
    friend class Scene;
    void Attach(std::unique_ptr<Component> component);

    Scene* scene;
    std::string name;
    std::string tag = "Untagged";
    bool active = true;
    bool destroying = false;
    bool survivesReload = false;
    SceneObject* parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children;
    std::vector<std::unique_ptr<Component>> components;
    UiRect rect{*this};
};

template <typename T>
T* Component::GetComponent() const
{
    return owner->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInChildren() const
{
    return owner->GetComponentInChildren<T>();
}

} // namespace studio
