// The frame loop. Each Frame runs, in this order:
//   1. time advances; BeginFrame hooks hand over input; work posted to the main thread runs
//      (dialog replies, picker results, web responses, share results, app-state changes)
//   2. Start for components not yet started
//   3. Update by execution order (the event system first), then creation order
//   4. routines waiting for the next frame, for seconds or for a result resume; tweens advance;
//      AfterRoutines hooks
//   5. LateUpdate; Layout hooks (layout groups, aspect-ratio fitters, canvas scalers)
//   6. Render hooks
//   7. routines waiting for the end of the frame resume; EndOfFrame hooks
//   8. requested destroys are carried out, a requested scene load runs (and the destroys its
//      objects asked for while being built); Present hooks
//
// Frames on demand: a platform loop runs a frame only while SecondsUntilFrameNeeded() is 0, and
// otherwise sleeps until then or until an event (input, a MainThread post, a resize) wakes it.
// A frame is needed while routines are due, tweens animate something shown, work is posted, a component waits for its
// Start, a demand (AddFrameDemand: input held down, say) asks for one, or something called
// RequestFrame; and for two more frames after the last such frame, so what one frame changed
// settles before the loop sleeps. The frame order above is the same for every frame that runs.
//
// One Engine is current at a time; components reach it through their scene.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Scene.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace studio {

class TweenRunner;

enum class FramePhase { BeginFrame, AfterRoutines, Layout, Render, EndOfFrame, Present, Count };

using SceneBuilder = std::function<void(Scene&)>;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current() { return current; }

    Scene& GetScene() { return scene; }
    // The tweens this engine advances each frame (see Tween.h).
    TweenRunner& GetTweens() { return *tweens; }
    void Frame(float deltaSeconds);

    // Seconds until a frame must run: 0 for the next one, infinity when only an event can change
    // what is shown.
    double SecondsUntilFrameNeeded() const;
    // Something changed what is shown outside what the engine tracks: the next frame runs.
    static void RequestFrame() { frameRequested = true; }
    // A subsystem's own demand, in the seconds of SecondsUntilFrameNeeded.
    void AddFrameDemand(std::function<double()> demand) { demands.push_back(std::move(demand)); }

    SubscriptionId AddHook(FramePhase phase, std::function<void()> hook);
    void RemoveHook(FramePhase phase, SubscriptionId id);

    // Scenes by build index.
    void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
    // Loads at once (start-up, tests); LoadScene from inside a frame waits for its end.
    bool LoadSceneNow(int buildIndex);
    void RequestLoad(int buildIndex) { pendingLoad = buildIndex; }
    // A load waits for the end of this frame (the scene is still whole until then).
    bool LoadPending() const { return pendingLoad >= 0; }
    int ActiveSceneIndex() const { return activeIndex; }
    const std::string& ActiveSceneName() const;
    // The build index of the scene registered under a name, or -1.
    int FindScene(const std::string& name) const;

private:
    struct SceneEntry {
        int index;
        std::string name;
        SceneBuilder builder;
    };
    Scene scene;
    // After the scene, so it goes first: no tween outlives the engine's frames.
    std::unique_ptr<TweenRunner> tweens;
    std::array<Event<>, static_cast<size_t>(FramePhase::Count)> hooks;
    std::vector<SceneEntry> scenes;
    int activeIndex = -1;
    int pendingLoad = -1;
    std::vector<std::function<double()>> demands;
    // Frames still to run after the last one that had work, so its changes settle.
    int settleFrames = 2;
    double DemandAfterFrame() const;
    static inline bool frameRequested = true;
    static inline Engine* current = nullptr;
};

// Scene loading by build index, on the current engine.
class SceneManager {
public:
    // Reloads at the end of this frame: roots not marked to survive are destroyed, the builder runs.
    static void LoadScene(int buildIndex);
    static int ActiveSceneIndex();
};

} // namespace studio
