/*
 * Runs the frame in a fixed order and tells the caller how long it may wait before the next one.
 * Hooks, the main thread queue, component updates, routines and tweens each have their place in
 * Frame; destroys and a pending scene load come near its end, when no component is being updated.
 * The same sources of work are asked in DemandAfterFrame, so an idle scene needs no frames.
 */
#include "engine/core/Engine.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"

#include <algorithm>
#include <cassert>

namespace studio {

Engine::Engine() : tweens(std::make_unique<TweenRunner>())
{
    // Where asserts are compiled out, a second engine simply becomes the current one; the check in
    // the destructor then keeps the older one from clearing it.
    assert(!current && "Only one Engine may exist at a time; destroy the old one first.");
    current = this;
    Time::now = 0;
    Time::delta = 0;
    Time::frames = 0;
}

Engine::~Engine()
{
    if (current == this)
        current = nullptr;
}

SubscriptionId Engine::AddHook(FramePhase phase, std::function<void()> hook)
{
    return hooks[static_cast<size_t>(phase)].Subscribe(std::move(hook));
}

void Engine::RemoveHook(FramePhase phase, SubscriptionId id) { hooks[static_cast<size_t>(phase)].Unsubscribe(id); }

void Engine::RegisterScene(int buildIndex, std::string name, SceneBuilder builder)
{
    // Registering a build index again replaces its scene.
    std::erase_if(scenes, [buildIndex](const SceneEntry& e) { return e.index == buildIndex; });
    scenes.push_back({buildIndex, std::move(name), std::move(builder)});
}

const std::string& Engine::ActiveSceneName() const
{
    static const std::string none;
    for (const auto& e : scenes)
        if (e.index == activeIndex)
            return e.name;
    return none;
}

int Engine::FindScene(const std::string& name) const
{
    for (const auto& e : scenes)
        if (e.name == name)
            return e.index;
    return -1;
}

bool Engine::LoadSceneNow(int buildIndex)
{
    const SceneEntry* entry = nullptr;
    for (const auto& e : scenes)
        if (e.index == buildIndex)
            entry = &e;
    if (!entry) {
        Log::Error("No scene has build index {}.", buildIndex);
        return false;
    }
    // A copy, because the builder may register scenes and so change the list that entry points
    // into.
    const SceneBuilder builder = entry->builder;
    scene.UnloadForReload();
    activeIndex = buildIndex;
    settleFrames = 2;
    {
        Scene::BuildScope scope(scene);
        builder(scene);
    }
    // A load runs at the end of a frame, so destroys requested while building (a singleton's
    // later copy removing itself in Awake) are carried out now, before any frame starts them.
    scene.ProcessDestroys();
    return true;
}

// Zero means a frame is wanted at once; otherwise the result is the shortest wait. With a routine
// due in 0.5 seconds and a demand of 0.2, it is 0.2.
double Engine::DemandAfterFrame() const
{
    if (frameRequested || pendingLoad >= 0 || !MainThread::Empty() || scene.HasStartsDue())
        return 0;
    // A tween on a hidden element (a closed sheet's shaking picture) waits for it to be shown.
    const bool tweening = tweens->Count() > 0 && tweens->AnimatesShown([](HandleId id) {
        Handled* target = Handled::Resolve(id);
        if (!target)
            return false;
        if (auto* object = dynamic_cast<SceneObject*>(target))
            return object->ActiveInHierarchy();
        if (auto* component = dynamic_cast<Component*>(target))
            return component->IsActiveAndEnabled();
        return true;
    });
    if (tweening)
        return 0;
    double soonest = scene.Routines().SecondsUntilDue(Time::now);
    for (const auto& demand : demands)
        soonest = std::min(soonest, demand());
    return soonest;
}

double Engine::SecondsUntilFrameNeeded() const
{
    if (settleFrames > 0)
        return 0;
    return DemandAfterFrame();
}

void Engine::Frame(float deltaSeconds)
{
    Time::delta = deltaSeconds;
    Time::now += deltaSeconds;
    ++Time::frames;
    // Whether this frame has work, now that its time has come (a routine it was woken for).
    const bool hadWork = DemandAfterFrame() == 0;
    // Cleared after the demand is read but before any hook runs, so a request made during this
    // frame counts for the next.
    frameRequested = false;
    hooks[static_cast<size_t>(FramePhase::BeginFrame)].Invoke();
    MainThread::Drain();

    scene.RunStarts();
    scene.RunUpdates();
    scene.Routines().ResumeFrameWaits(Time::now, Time::frames);
    tweens->Update(deltaSeconds, Time::frames);
    hooks[static_cast<size_t>(FramePhase::AfterRoutines)].Invoke();
    scene.RunLateUpdates();
    hooks[static_cast<size_t>(FramePhase::Layout)].Invoke();
    hooks[static_cast<size_t>(FramePhase::Render)].Invoke();
    scene.Routines().ResumeEndOfFrame(Time::frames);
    hooks[static_cast<size_t>(FramePhase::EndOfFrame)].Invoke();

    scene.ProcessDestroys();
    if (pendingLoad >= 0) {
        const int index = pendingLoad;
        // Cleared before loading, so a load requested by the builder is kept for the end of the
        // next frame.
        pendingLoad = -1;
        LoadSceneNow(index);
    }
    hooks[static_cast<size_t>(FramePhase::Present)].Invoke();
    // Work earns two further frames. If frame 10 is the last with work, 11 and 12 still run at
    // once, taking the count to 1 and 0, and then the demand alone decides.
    if (hadWork || DemandAfterFrame() == 0)
        settleFrames = 2;
    else if (settleFrames > 0)
        --settleFrames;
}

void SceneManager::LoadScene(int buildIndex)
{
    if (Engine* e = Engine::Current())
        e->RequestLoad(buildIndex);
}

int SceneManager::ActiveSceneIndex()
{
    const Engine* e = Engine::Current();
    return e ? e->ActiveSceneIndex() : -1;
}

} // namespace studio
