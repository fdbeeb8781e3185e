// Scene reloads: survivors keep their state and routines, everything else is built again, and
// static singletons read absent once their object is gone.
#include "CoreTestSupport.h"

namespace studio::test {
namespace {

// A singleton that survives reloads; a later copy removes itself.
class Persistent : public Component {
public:
    // A handle rather than a raw pointer, so it reads as absent once the component is destroyed
    // and the check in Awake cannot mistake a dead instance for a live one.
    static inline Ref<Persistent> Instance;
    static inline int starts = 0;
    static inline int awakes = 0;
    int counter = 0;
    int ticks = 0;

protected:
    void Awake() override
    {
        ++awakes;
        // A reload builds a second copy while the survivor still lives. The copy must leave before
        // the lines below, or it would take over Instance and be kept across loads as well.
        if (Instance && Instance.Get() != this) {
            GetScene().Destroy(&Object());
            return;
        }
        Instance = this;
        GetScene().DontDestroyOnLoad(Object());
    }
    void Start() override
    {
        ++starts;
        // Started once per surviving component. A reload does not call Start on the survivor
        // again, so a second Tick would show up as double counting.
        StartRoutine(Tick());
    }
    Routine Tick()
    {
        for (;;) {
            co_await NextFrame{};
            ++ticks;
        }
    }
};

// A singleton that each load's copy replaces.
class PerScene : public Component {
public:
    static inline Ref<PerScene> Instance;
    int counter = 0;

protected:
    // Takes the slot without looking at the previous holder, since a load removes the old object
    // and the new copy is the one to find.
    void Awake() override { Instance = this; }
};

class SceneReloadTest : public EngineTest {
protected:
    SceneReloadTest()
    {
        // Statics outlive a single test, so handles and counts from an earlier engine are cleared
        // before a scene is loaded.
        Persistent::Instance = nullptr;
        Persistent::starts = 0;
        Persistent::awakes = 0;
        PerScene::Instance = nullptr;
        engine.RegisterScene(0, "Editor", [](Scene& scene) {
            scene.CreateObject("AdsManager").AddComponent<Persistent>();
            scene.CreateObject("ToolsPanel").AddComponent<PerScene>();
            scene.CreateObject("Canvas");
        });
        engine.RegisterScene(1, "Empty", [](Scene& scene) { scene.CreateObject("Nothing"); });
    }
};

TEST_F(SceneReloadTest, SurvivorsKeepStateAndRoutinesWhileTheRestIsRebuilt)
{
    ASSERT_TRUE(engine.LoadSceneNow(0));
    StepFrames(5);
    Persistent* ads = Persistent::Instance.Get();
    ASSERT_NE(ads, nullptr);
    ads->counter = 3;
    const int ticksBefore = ads->ticks;
    EXPECT_EQ(ticksBefore, 4); // started in frame 1, ticking from frame 2
    // A copy of the handle, because the static one is pointed at the new panel during the reload.
    const Ref<PerScene> oldPanel = PerScene::Instance;
    oldPanel->counter = 9;
    const Ref<SceneObject> oldCanvas(GetScene().FindObject("Canvas"));

    // This only requests the load. It is carried out within the next stepped frame, so the old
    // panel can still be read on the following line.
    SceneManager::LoadScene(0);
    EXPECT_TRUE(oldPanel) << "the load waits for the end of the frame";
    StepFrames(1);
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), 0);

    // The survivor is the same object with its state, its routine still running, and alone.
    EXPECT_EQ(Persistent::Instance.Get(), ads);
    EXPECT_EQ(ads->counter, 3);
    EXPECT_EQ(GetScene().FindObjectsOfType<Persistent>(IncludeInactive::Yes).size(), 1u);
    EXPECT_EQ(Persistent::awakes, 2) << "the copy woke and removed itself";
    StepFrames(2);
    EXPECT_EQ(Persistent::starts, 1) << "the copy never reached its first frame";
    // The frame that carries out the load ticks once and the two after it once each: 4 + 3 = 7. A
    // routine lost or started twice would give another number.
    EXPECT_EQ(ads->ticks, ticksBefore + 3);

    // Everything else is new.
    EXPECT_FALSE(oldPanel);
    EXPECT_FALSE(oldCanvas);
    ASSERT_TRUE(PerScene::Instance);
    EXPECT_EQ(PerScene::Instance->counter, 0);
    EXPECT_NE(GetScene().FindObject("Canvas"), nullptr);
    size_t canvases = 0;
    // Finding a Canvas by name would also succeed with the old one left beside the new, so the
    // roots are counted.
    for (const auto& root : GetScene().Roots())
        canvases += root->Name() == "Canvas";
    EXPECT_EQ(canvases, 1u);
}

TEST_F(SceneReloadTest, StaticSingletonReadsAbsentOnceItsObjectIsGone)
{
    ASSERT_TRUE(engine.LoadSceneNow(0));
    StepFrames(1);
    ASSERT_TRUE(PerScene::Instance);
    SceneManager::LoadScene(1);
    StepFrames(1);
    EXPECT_EQ(engine.ActiveSceneName(), "Empty");
    // The second scene has no such component, so nothing reassigns the handle. It reads absent
    // purely because its target is gone.
    EXPECT_FALSE(PerScene::Instance);
    EXPECT_EQ(PerScene::Instance.Get(), nullptr);
    EXPECT_TRUE(Persistent::Instance) << "survivors outlive a load of another scene too";
}

TEST_F(SceneReloadTest, UnknownBuildIndexIsLoggedAndKeepsTheScene)
{
    ASSERT_TRUE(engine.LoadSceneNow(0));
    // Must exist before the failing call, so that the error is captured.
    LogCapture log;
    EXPECT_FALSE(engine.LoadSceneNow(7));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "No scene has build index 7"));
    EXPECT_TRUE(PerScene::Instance);
}

} // namespace
} // namespace studio::test
