// Frames on demand: when the engine says a frame must run, and when it may sleep.
#include "CoreTestSupport.h"

#include "engine/core/MainThread.h"
#include "engine/core/Tween.h"

#include <cmath>

namespace studio::test {
namespace {

class FrameDemandTest : public EngineTest {
protected:
    FrameDemandTest()
    {
        object = &GetScene().CreateObject("Host");
        host = &AddRecorder(*object, "Host");
    }
    // Frames until the engine may sleep, or -1 when it still wants frames after `limit`.
    int FramesUntilIdle(int limit = 20)
    {
        for (int i = 0; i <= limit; ++i) {
            if (engine.SecondsUntilFrameNeeded() > 0)
                return i;
            StepFrames(1);
        }
        return -1;
    }
    bool Idle() const { return std::isinf(engine.SecondsUntilFrameNeeded()); }
    // The routine's own lines, without the host's lifecycle.
    Lines Marks()
    {
        Lines out;
        for (auto& line : journal.Take())
            if (line.rfind("Host.", 0) != 0)
                out.push_back(line);
        return out;
    }

    SceneObject* object = nullptr;
    Recorder* host = nullptr;
};

TEST_F(FrameDemandTest, AnIdleSceneSleepsAfterItsChangesSettle)
{
    EXPECT_EQ(engine.SecondsUntilFrameNeeded(), 0) << "a new scene draws at once";
    EXPECT_GT(FramesUntilIdle(), 0);
    EXPECT_TRUE(Idle());

    // Anything that asks wakes it, and two frames more run so its changes settle.
    Engine::RequestFrame();
    EXPECT_EQ(engine.SecondsUntilFrameNeeded(), 0);
    EXPECT_EQ(FramesUntilIdle(), 3);

    // A component waiting for its Start.
    AddRecorder(*object, "Late");
    EXPECT_EQ(engine.SecondsUntilFrameNeeded(), 0);
    EXPECT_EQ(FramesUntilIdle(), 3);
}

TEST_F(FrameDemandTest, WaitsAskForFramesOnlyWhenTheyAreDue)
{
    FramesUntilIdle();
    AsyncSource<int> answer;
    host->StartRoutine([](Async<int> a, Journal& j) -> Routine {
        co_await WaitForSeconds{2};
        j.Add("slept");
        co_await a;
        j.Add("answered");
        co_await NextFrame{};
        j.Add("next frame");
    }(answer.GetAsync(), journal));
    journal.Take();

    // A wait for seconds: a sleep until it is due, then its frame.
    const double wait = engine.SecondsUntilFrameNeeded();
    EXPECT_NEAR(wait, 2.0, 1e-6);
    StepFrames(1, static_cast<float>(wait));
    EXPECT_EQ(Marks(), Lines{"slept"});

    // An answer not yet given needs no frames; a posted answer wakes the loop at once.
    EXPECT_GT(FramesUntilIdle(), 0);
    EXPECT_TRUE(Idle());
    int wakes = 0;
    MainThread::SetWaker([&wakes] { ++wakes; });
    MainThread::Post([answer] { answer.Resolve(1); });
    MainThread::SetWaker(nullptr);
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(engine.SecondsUntilFrameNeeded(), 0);
    StepFrames(1);
    EXPECT_EQ(Marks(), Lines{"answered"});
    EXPECT_EQ(engine.SecondsUntilFrameNeeded(), 0) << "a next-frame wait";
    StepFrames(1);
    EXPECT_EQ(Marks(), Lines{"next frame"});
    EXPECT_EQ(FramesUntilIdle(), 2);
}

TEST_F(FrameDemandTest, TweensAndDemandsKeepFramesComing)
{
    FramesUntilIdle();
    float value = 0;
    Tween::To(Ref<Handled>(host), [&value] { return value; }, [&value](float v) { value = v; }, 1.0f, 0.5f);
    EXPECT_EQ(engine.SecondsUntilFrameNeeded(), 0);
    AdvanceSeconds(0.25);
    EXPECT_EQ(engine.SecondsUntilFrameNeeded(), 0) << "halfway";
    AdvanceSeconds(0.3);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_NE(FramesUntilIdle(), -1) << "a finished tween asks for nothing";

    // A looping tween on a hidden element waits until it is shown.
    SceneObject& hidden = GetScene().CreateObject("Hidden");
    hidden.SetActive(false);
    StepFrames(1);
    FramesUntilIdle();
    float shake = 0;
    Tween::To(Ref<Handled>(&hidden), [&shake] { return shake; }, [&shake](float v) { shake = v; }, 1.0f, 0.5f)
        .SetLoops(-1);
    EXPECT_TRUE(Idle());
    hidden.SetActive(true);
    EXPECT_EQ(FramesUntilIdle(), -1);
    hidden.SetActive(false);
    EXPECT_NE(FramesUntilIdle(), -1);

    double asked = std::numeric_limits<double>::infinity();
    engine.AddFrameDemand([&asked] { return asked; });
    EXPECT_TRUE(Idle());
    asked = 0.5;
    EXPECT_DOUBLE_EQ(engine.SecondsUntilFrameNeeded(), 0.5);
    asked = 0;
    EXPECT_EQ(FramesUntilIdle(), -1);
}

} // namespace
} // namespace studio::test
