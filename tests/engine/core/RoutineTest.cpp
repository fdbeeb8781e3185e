// Where in the frame each kind of wait resumes, sub-routines, and what ends a routine.
#include "CoreTestSupport.h"

#include "engine/core/MainThread.h"

namespace studio::test {
namespace {

// Checks where in a frame a suspended coroutine goes on and what ends it. The fixture writes the
// engine's phase hooks and a host component's callbacks into one journal, and the routines under
// test add marks with the frame number, so one list comparison settles both position and frame.
// Tests mostly start a routine from the host's Update hook or directly from the test body, step
// frames with a fixed delta, then filter the journal. Taking the journal empties it, so each
// comparison sees just what was written since the last one.
class RoutineTest : public EngineTest {
protected:
    RoutineTest()
    {
        RecordPhases();
        object = &GetScene().CreateObject("Host");
        host = &AddRecorder(*object, "Host");
    }

public:
    // Journal line with the frame number, so positions and frames are checked together.
    void Mark(const std::string& what) { journal.Add(fmt::format("{}@{}", what, Time::frameCount())); }
    // The lines of one frame's phases and marks, without the host's own lifecycle lines.
    Lines Phases()
    {
        Lines out;
        // rfind with position 0 matches at the start of the line and nowhere else, so it is a
        // prefix test. Host lines such as Start drop out, while Update and LateUpdate stay as
        // landmarks around the routine step.
        for (auto& line : journal.Take())
            if (line.rfind("Host.", 0) != 0 || line == "Host.Update" || line == "Host.LateUpdate")
                out.push_back(line);
        return out;
    }

    SceneObject* object = nullptr;
    Recorder* host = nullptr;
};

TEST_F(RoutineTest, EachWaitResumesAtItsPlaceInTheFrame)
{
    // Gets the host's Start over with in frame 1, so the first case starts its routine in frame 2
    // and a next-frame wait resumes in frame 3.
    StepFrames(1, 0.25f);
    journal.Take();
    struct Case {
        const char* what;
        std::function<Routine(RoutineTest&)> routine;
        int framesToRun;
        Lines lastFrame; // the journal of the frame in which it resumes
    };
    const Case cases[] = {
        {"next frame",
         [](RoutineTest& t) -> Routine {
             co_await NextFrame{};
             t.Mark("resumed");
         },
         1, Lines{"Host.Update", "resumed@3", "AfterRoutines", "Host.LateUpdate", "Render", "EndOfFrame", "Present"}},
        {"zero seconds still waits a frame",
         [](RoutineTest& t) -> Routine {
             co_await WaitForSeconds{0};
             t.Mark("resumed");
         },
         1, Lines{"Host.Update", "resumed@3", "AfterRoutines", "Host.LateUpdate", "Render", "EndOfFrame", "Present"}},
        {"half a second at four frames a second",
         [](RoutineTest& t) -> Routine {
             // With a delta of 0.25 the frame after the start has reached only 0.25 of the 0.5
             // seconds. The second one reaches 0.5, hence two frames to run.
             co_await WaitForSeconds{0.5f};
             t.Mark("resumed");
         },
         2, Lines{"Host.Update", "resumed@4", "AfterRoutines", "Host.LateUpdate", "Render", "EndOfFrame", "Present"}},
        {"end of frame, after rendering",
         [](RoutineTest& t) -> Routine {
             co_await WaitForEndOfFrame{};
             t.Mark("resumed");
         },
         0, Lines{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Started from Update, as components do.
        host->onUpdate = [&](Recorder& h) {
            // The hook clears itself after one start, otherwise each later frame would start
            // another routine and the count at the end of the case would not be zero.
            h.StartRoutine(c.routine(*this));
            h.onUpdate = nullptr;
        };
        StepFrames(1, 0.25f);
        Lines first = Phases();
        for (int i = 0; i < c.framesToRun; ++i) {
            // Checks the frame before stepping past it, so a routine that resumes too early fails
            // here. For the half-second case this covers the starting frame and the one after it.
            EXPECT_EQ(std::count_if(first.begin(), first.end(), [](auto& l) { return l.rfind("resumed", 0) == 0; }),
                      0);
            StepFrames(1, 0.25f);
            first = Phases();
        }
        // A wait for the end of the frame resumes in the very frame that started it, so there is
        // no later frame to compare and the expected list is built here, with the mark between
        // Render and EndOfFrame.
        if (c.framesToRun == 0) {
            const std::string mark = fmt::format("resumed@{}", Time::frameCount());
            EXPECT_EQ(first, (Lines{"Host.Update", "AfterRoutines", "Host.LateUpdate", "Render", mark, "EndOfFrame",
                                    "Present"}));
        } else {
            Lines expected = c.lastFrame;
            // The frame counter runs on from case to case, so the number after the @ is replaced
            // by the current frame before comparing. What the table fixes is the position of the
            // mark.
            for (auto& line : expected)
                if (line.rfind("resumed@", 0) == 0)
                    line = fmt::format("resumed@{}", Time::frameCount());
            EXPECT_EQ(first, expected);
        }
        EXPECT_EQ(GetScene().Routines().Count(), 0u);
    }
}

TEST_F(RoutineTest, AwaitingAnAsyncResultResumesAfterItIsSetWithTheValue)
{
    struct Case {
        const char* what;
        // When the answer is set, relative to the routine's start in frame 1's Update.
        enum When { AlreadySet, PostedToMainThread, InLateUpdate } when;
        uint64_t resumeFrame;
        const char* before; // the phase line just before the resume line
    };
    const Case cases[] = {
        {"already set: goes on at once", Case::AlreadySet, 1, "Host.Update"},
        {"reply posted to the main thread: at the next routine step", Case::PostedToMainThread, 2, "Host.Update"},
        {"set after the routine step: in the next frame", Case::InLateUpdate, 2, "Host.Update"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AsyncSource<std::string> source;
        if (c.when == Case::AlreadySet)
            source.Resolve("ready");
        // The hook runs in the next frame to be stepped. Each case steps three frames, so the
        // cases start in frames 1, 4 and 7.
        const uint64_t startFrame = Time::frameCount() + 1;
        host->onUpdate = [&](Recorder& h) {
            // The lambda captures nothing because its closure is a temporary that is gone once
            // this statement ends. The parameters are kept in the coroutine's own frame and
            // outlive the wait.
            h.StartRoutine([](RoutineTest& t, Async<std::string> answer) -> Routine {
                const std::string value = co_await answer;
                t.Mark("got " + value);
            }(*this, source.GetAsync()));
            if (c.when == Case::PostedToMainThread)
                MainThread::Post([source] { source.Resolve("posted"); });
            h.onUpdate = nullptr;
        };
        // LateUpdate comes after the routine step of the same frame, so an answer given here is
        // picked up one frame later.
        host->onLateUpdate = [&](Recorder& h) {
            if (c.when == Case::InLateUpdate)
                source.Resolve("late");
            h.onLateUpdate = nullptr;
        };
        StepFrames(3);
        const Lines lines = Phases();
        const std::string expectedValue = c.when == Case::AlreadySet ? "ready"
                                          : c.when == Case::PostedToMainThread ? "posted"
                                                                               : "late";
        // resumeFrame counts from 1 at the starting frame. The posted case starts in frame 4 and
        // resumes in its second frame: 4 + 2 - 1 = 5, so the mark is "got posted@5".
        const std::string mark = fmt::format("got {}@{}", expectedValue, startFrame + c.resumeFrame - 1);
        auto it = std::find(lines.begin(), lines.end(), mark);
        ASSERT_NE(it, lines.end()) << fmt::format("{}", fmt::join(lines, ", "));
        // The next check reads the line before the mark, which must exist.
        ASSERT_NE(it, lines.begin());
        EXPECT_EQ(*(it - 1), c.before);
    }
}

TEST_F(RoutineTest, SubRoutineRunsInsideItsParent)
{
    auto child = [](RoutineTest& t) -> Routine {
        t.Mark("child starts");
        co_await NextFrame{};
        t.Mark("child resumes");
        co_await NextFrame{};
        t.Mark("child ends");
    };
    // This closure does capture, and the coroutine reads the capture through the closure object,
    // so both lambdas must stay in scope until the routine has finished.
    auto parent = [&child](RoutineTest& t) -> Routine {
        t.Mark("parent starts");
        co_await child(t);
        t.Mark("parent resumes");
        co_await WaitForEndOfFrame{};
        t.Mark("parent ends");
    };
    // Starting runs the body up to its first wait at once, even outside a frame. That is why the
    // first two marks carry frame 0.
    host->StartRoutine(parent(*this));
    StepFrames(3);
    Lines marks;
    for (auto& line : Phases())
        if (line.find('@') != std::string::npos)
            marks.push_back(line);
    // The parent goes on in the same frame 2 in which the child ends, with no extra frame for the
    // return.
    EXPECT_EQ(marks, (Lines{"parent starts@0", "child starts@0", "child resumes@1", "child ends@2", "parent resumes@2",
                            "parent ends@2"}));
    EXPECT_EQ(GetScene().Routines().Count(), 0u);
}

// Counts how many routine frames are alive, so a stopped routine is seen to be freed.
struct Alive {
    static inline int count = 0;
    Alive() { ++count; }
    ~Alive() { --count; }
    Alive(const Alive&) = delete;
    Alive& operator=(const Alive&) = delete;
};

TEST_F(RoutineTest, RoutineEndsWhenStoppedDeactivatedOrDestroyed)
{
    struct Case {
        const char* what;
        std::function<void(RoutineTest&, Recorder&, RoutineId)> stop;
    };
    // Static, so the captureless loop below can read it.
    static RoutineId selfStop = 0;
    const Case cases[] = {
        {"object deactivated", [](RoutineTest&, Recorder& r, RoutineId) { r.Object().SetActive(false); }},
        {"parent deactivated", [](RoutineTest&, Recorder& r, RoutineId) { r.Object().Parent()->SetActive(false); }},
        {"object destroyed", [](RoutineTest& t, Recorder& r, RoutineId) { t.GetScene().Destroy(&r.Object()); }},
        {"component destroyed", [](RoutineTest& t, Recorder& r, RoutineId) { t.GetScene().Destroy(&r); }},
        {"stopped by id", [](RoutineTest&, Recorder& r, RoutineId id) { r.StopRoutine(id); }},
        {"all stopped", [](RoutineTest&, Recorder& r, RoutineId) { r.StopAllRoutines(); }},
        {"stops itself", [](RoutineTest&, Recorder&, RoutineId id) { selfStop = id; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& parent = GetScene().CreateObject("Parent");
        SceneObject& child = GetScene().CreateObject("Child", &parent);
        Recorder& r = AddRecorder(child, "R");
        const Ref<SceneObject> parentRef(parent), childRef(child);
        int ticks = 0;
        selfStop = 0;
        auto loop = [](int& count, Recorder& owner) -> Routine {
            // Lives in the coroutine's frame, so its destructor runs when that frame is destroyed,
            // even though the loop never ends by itself.
            Alive guard;
            for (;;) {
                co_await NextFrame{};
                ++count;
                co_await WaitForEndOfFrame{};
                if (selfStop) {
                    owner.StopRoutine(selfStop);
                    co_await NextFrame{};
                    ++count; // never reached
                }
            }
        };
        const RoutineId id = r.StartRoutine(loop(ticks, r));
        ASSERT_NE(id, 0u);
        StepFrames(2);
        // The start runs up to the first wait without counting, then each of the two frames adds
        // one.
        EXPECT_EQ(ticks, 2);
        EXPECT_EQ(Alive::count, 1);
        c.stop(*this, r, id);
        StepFrames(3);
        // Stopping from outside prevents any further tick, even where destruction is deferred. The
        // self-stopping routine gets one more tick, because it looks at selfStop only at the end
        // of the next frame.
        EXPECT_EQ(ticks, selfStop ? 3 : 2);
        EXPECT_EQ(Alive::count, 0) << "the routine's frame is freed";
        EXPECT_FALSE(GetScene().Routines().IsRunning(id));
        // Holds for the two deactivation cases. A destroyed child reads as absent, and in the
        // remaining cases the child is still active.
        if (childRef && !childRef->ActiveInHierarchy()) {
            // Activating again does not bring the routine back.
            parentRef->SetActive(true);
            childRef->SetActive(true);
            StepFrames(2);
            EXPECT_EQ(ticks, 2);
        }
        GetScene().Destroy(parentRef.Get());
        StepFrames(1);
    }
}

TEST_F(RoutineTest, NoRoutineStartsOnAnInactiveObject)
{
    object->SetActive(false);
    int runs = 0;
    // Calling the lambda only creates the routine, and its body would first run inside
    // StartRoutine. A refused start returns id 0 and leaves the counter untouched.
    const RoutineId id = host->StartRoutine([](int& n) -> Routine {
        ++n;
        co_return;
    }(runs));
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace studio::test
