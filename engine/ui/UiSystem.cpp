/*
 * Registers one layout hook with the engine and runs the layout pass over a scene. A weak token
 * guards against a second hook, and the pass keeps no state of its own between frames. Both tree
 * walks stop at an inactive object, so nothing below it is fitted or arranged.
 */
#include "engine/ui/UiSystem.h"

#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"

#include <memory>

namespace studio {

namespace {

struct InstallToken {};
std::weak_ptr<InstallToken> installed;

template <typename T>
void ForEachActive(const SceneObject& object, void (*fn)(T&))
{
    for (const auto& c : object.Components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsActiveAndEnabled())
            fn(*t);
}

void FitUp(const SceneObject& object)
{
    if (!object.ActiveSelf())
        return;
    for (const auto& child : object.Children())
        FitUp(*child);
    ForEachActive<ContentSizeFitter>(object, [](ContentSizeFitter& f) { f.Apply(); });
}

void LayoutDown(const SceneObject& object)
{
    if (!object.ActiveSelf())
        return;
    ForEachActive<AspectRatioFitter>(object, [](AspectRatioFitter& f) { f.Apply(); });
    // FitUp has already applied these fitters, but the aspect-ratio step or the parent's group may
    // have changed sizes since, so they run again before this object's group arranges its
    // children.
    ForEachActive<ContentSizeFitter>(object, [](ContentSizeFitter& f) { f.Apply(); });
    ForEachActive<LayoutGroup>(object, [](LayoutGroup& g) { g.Arrange(); });
    for (const auto& child : object.Children())
        LayoutDown(*child);
}

} // namespace

void UiSystem::Install(Engine& engine)
{
    InputSystem::Install(engine);
    if (!installed.expired())
        return;
    auto token = std::make_shared<InstallToken>();
    // The hook's lambda holds the lasting strong reference, so the guard expires when that hook is
    // destroyed and a later Install adds one again.
    installed = token;
    Scene* scene = &engine.GetScene();
    engine.AddHook(FramePhase::Layout, [token, scene] { RunLayout(*scene); });
}

void UiSystem::RunLayout(Scene& scene)
{
    for (Canvas* canvas : scene.FindObjectsOfType<Canvas>())
        canvas->Refresh();
    for (const auto& root : scene.Roots()) {
        FitUp(*root);
        LayoutDown(*root);
    }
    for (ScrollView* view : scene.FindObjectsOfType<ScrollView>())
        view->ClampContent();
}

} // namespace studio
