// A small engine fixture for the core tests: a journal of callbacks, a component that writes to
// it, and a frame stepper.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace studio::test {

struct Journal {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    // The lines written since the last call.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

// Records each lifecycle call as "<name>.<Callback>", with hooks a test can fill in.
class Recorder : public Component {
public:
    Recorder(Journal& journal, std::string name, int order = 0) : journal(journal), name(std::move(name)), order(order)
    {
    }

    int ExecutionOrder() const override { return order; }

    Journal& journal;
    std::string name;
    int order;
    int field = 0; // set by builders; Awake writes what it sees
    bool logField = false;
    std::function<void(Recorder&)> onAwake, onStart, onUpdate, onLateUpdate, onDisable, onDestroy;

    // Starts a routine from outside (the test) on this component.
    using Component::StartRoutine;

protected:
    // A copy, so a hook may replace itself.
    void Call(const std::function<void(Recorder&)>& hook)
    {
        if (auto f = hook)
            f(*this);
    }
    void Awake() override
    {
        journal.Add(logField ? fmt::format("{}.Awake({})", name, field) : name + ".Awake");
        Call(onAwake);
    }
    void OnEnable() override { journal.Add(name + ".OnEnable"); }
    void Start() override
    {
        journal.Add(name + ".Start");
        Call(onStart);
    }
    void Update() override
    {
        journal.Add(name + ".Update");
        Call(onUpdate);
    }
    void LateUpdate() override
    {
        journal.Add(name + ".LateUpdate");
        Call(onLateUpdate);
    }
    void OnDisable() override
    {
        journal.Add(name + ".OnDisable");
        Call(onDisable);
    }
    void OnDestroy() override
    {
        journal.Add(name + ".OnDestroy");
        Call(onDestroy);
    }
};

// Public members, so routines and hooks written as free lambdas can reach them.
class EngineTest : public ::testing::Test {
public:
    EngineTest() { Log::SetConsoleEnabled(false); }
    ~EngineTest() override { Log::SetConsoleEnabled(true); }

    Scene& GetScene() { return engine.GetScene(); }
    void StepFrames(int frames, float delta = 1.0f / 60.0f)
    {
        for (int i = 0; i < frames; ++i)
            engine.Frame(delta);
    }
    // Runs frames of `delta` until at least `seconds` have passed.
    void AdvanceSeconds(double seconds, float delta = 1.0f / 60.0f)
    {
        const double end = Time::time() + seconds;
        while (Time::time() < end - 1e-9)
            engine.Frame(delta);
    }
    Recorder& AddRecorder(SceneObject& object, std::string name, int order = 0)
    {
        return object.AddComponent<Recorder>(journal, std::move(name), order);
    }
    // Writes "<phase>" into the journal at each engine hook.
    void RecordPhases()
    {
        engine.AddHook(FramePhase::AfterRoutines, [this] { journal.Add("AfterRoutines"); });
        engine.AddHook(FramePhase::Render, [this] { journal.Add("Render"); });
        engine.AddHook(FramePhase::EndOfFrame, [this] { journal.Add("EndOfFrame"); });
        engine.AddHook(FramePhase::Present, [this] { journal.Add("Present"); });
    }

    Journal journal;
    Engine engine;
};

using Lines = std::vector<std::string>;

} // namespace studio::test
