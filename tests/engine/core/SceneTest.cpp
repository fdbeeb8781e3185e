// Lifecycle, building, destruction, handles, execution order and calls by name.
#include "CoreTestSupport.h"

#include "engine/core/Event.h"

namespace studio::test {
namespace {

using SceneTest = EngineTest;

TEST_F(SceneTest, LifecycleRunsAwakeAndStartOnceAcrossDeactivation)
{
    SceneObject& parent = GetScene().CreateObject("Parent");
    SceneObject& child = GetScene().CreateObject("Child", &parent);
    Recorder& a = AddRecorder(child, "A");

    struct Step {
        const char* what;
        std::function<void()> act;
        Lines expected;
    };
    // The steps run in order on the same objects and each one relies on the state left by the one
    // before, so they cannot be reordered. Awake and Start occur once in the whole table, while
    // OnEnable and OnDisable follow each effective change.
    const Step steps[] = {
        {"created active", [] {}, {"A.Awake", "A.OnEnable"}},
        {"first frame", [&] { StepFrames(1); }, {"A.Start", "A.Update", "A.LateUpdate"}},
        {"second frame", [&] { StepFrames(1); }, {"A.Update", "A.LateUpdate"}},
        {"deactivate self", [&] { child.SetActive(false); }, {"A.OnDisable"}},
        {"frame while inactive", [&] { StepFrames(1); }, {}},
        {"reactivate self", [&] { child.SetActive(true); }, {"A.OnEnable"}},
        {"frame after reactivation", [&] { StepFrames(1); }, {"A.Update", "A.LateUpdate"}},
        {"deactivate parent", [&] { parent.SetActive(false); }, {"A.OnDisable"}},
        {"child toggled under inactive parent", [&] { child.SetActive(false); child.SetActive(true); }, {}},
        {"reactivate parent", [&] { parent.SetActive(true); }, {"A.OnEnable"}},
        {"disable component", [&] { a.SetEnabled(false); }, {"A.OnDisable"}},
        {"frame while disabled", [&] { StepFrames(1); }, {}},
        {"enable component", [&] { a.SetEnabled(true); }, {"A.OnEnable"}},
        {"last frame", [&] { StepFrames(1); }, {"A.Update", "A.LateUpdate"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Taking the lines empties the journal, so a callback is charged to the step that caused
        // it.
        EXPECT_EQ(journal.Take(), step.expected);
    }
}

TEST_F(SceneTest, BuilderSetsFieldsBeforeAwake)
{
    engine.RegisterScene(0, "Main", [this](Scene& scene) {
        SceneObject& root = scene.CreateObject("Root");
        Recorder& r = AddRecorder(root, "Root");
        // Makes Awake write the field value it sees. If the component woke as soon as it was
        // added, the line would read "Root.Awake" without a number.
        r.logField = true;
        r.field = 1;
        SceneObject& child = scene.CreateObject("Child", &root);
        Recorder& c = AddRecorder(child, "Child");
        c.logField = true;
        c.field = 2;
        // Awake of Root may read the child's fields, so nothing wakes before the builder returns.
        r.onAwake = [&c, this](Recorder&) { journal.Add(fmt::format("Root sees child field {}", c.field)); };
        journal.Add("builder done");
    });
    ASSERT_TRUE(engine.LoadSceneNow(0));
    // Waking goes object by object, parent first: the root gets Awake and OnEnable before the
    // child gets its Awake.
    EXPECT_EQ(journal.Take(), (Lines{"builder done", "Root.Awake(1)", "Root sees child field 2", "Root.OnEnable",
                                     "Child.Awake(2)", "Child.OnEnable"}));

    // Instantiate holds callbacks back in the same way as a scene load, so the value 7 set after
    // adding the component is there when it wakes.
    SceneObject& made = GetScene().Instantiate([this](Scene& scene, SceneObject* parent) -> SceneObject& {
        SceneObject& o = scene.CreateObject("Made", parent);
        Recorder& m = AddRecorder(o, "Made");
        m.logField = true;
        m.field = 7;
        return o;
    });
    EXPECT_EQ(made.Name(), "Made");
    EXPECT_EQ(journal.Take(), (Lines{"Made.Awake(7)", "Made.OnEnable"}));
}

TEST_F(SceneTest, ComponentEnabledInsideABuildIsEnabledWhenItEnds)
{
    SceneObject& object = GetScene().CreateObject("Before");
    Recorder& r = AddRecorder(object, "R");
    r.SetEnabled(false);
    journal.Take();
    {
        // While the scope lives, enabling is recorded but its callback is held back. The closing
        // brace ends the scope and releases it.
        Scene::BuildScope scope(GetScene());
        r.SetEnabled(true);
        EXPECT_TRUE(journal.Take().empty());
    }
    // There is no second Awake, since the component woke when it was added.
    EXPECT_EQ(journal.Take(), (Lines{"R.OnEnable"}));
    StepFrames(1);
    // It was disabled before its first frame, so its Start was still owed and comes now.
    EXPECT_EQ(journal.Take(), (Lines{"R.Start", "R.Update", "R.LateUpdate"}));
}

TEST_F(SceneTest, ObjectCreatedInactiveWakesWhenFirstActivated)
{
    struct Case {
        const char* what;
        bool insideBuild;
        bool viaParent;
    };
    const Case cases[] = {{"inactive itself", false, false},
                          {"under an inactive parent", false, true},
                          {"inactive itself, in a build", true, false},
                          {"under an inactive parent, in a build", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* toActivate = nullptr;
        {
            // Optional, so that the scope opens only for the build cases yet ends at the same
            // brace for all of them.
            std::optional<Scene::BuildScope> scope;
            if (c.insideBuild)
                scope.emplace(GetScene());
            SceneObject& holder = GetScene().CreateObject("Holder");
            // Without a parent both names mean the same object, so the steps below deactivate
            // either the recorder's own object or the one above it.
            SceneObject& object = c.viaParent ? GetScene().CreateObject("Object", &holder) : holder;
            toActivate = &holder;
            // Comes before the recorder is added. Outside a build, a component added to an active
            // object wakes at once.
            holder.SetActive(false);
            AddRecorder(object, "R");
        }
        StepFrames(2);
        EXPECT_TRUE(journal.Take().empty());
        toActivate->SetActive(true);
        EXPECT_EQ(journal.Take(), (Lines{"R.Awake", "R.OnEnable"}));
        StepFrames(1);
        EXPECT_EQ(journal.Take(), (Lines{"R.Start", "R.Update", "R.LateUpdate"}));
        // Removes the objects before the next case, and the journal is emptied afterwards so that
        // their closing callbacks do not leak into it.
        GetScene().Destroy(toActivate);
        StepFrames(1);
        journal.Take();
    }
}

TEST_F(SceneTest, DestroyIsCarriedOutAtTheEndOfTheFrame)
{
    SceneObject& doomed = GetScene().CreateObject("Doomed");
    AddRecorder(doomed, "D");
    SceneObject& child = GetScene().CreateObject("Child", &doomed);
    AddRecorder(child, "C");
    SceneObject& killer = GetScene().CreateObject("Killer");
    // Order -1 puts this update ahead of the doomed components at 0, so the request is made before
    // they would have updated in that frame.
    Recorder& k = AddRecorder(killer, "K", -1);
    StepFrames(1);
    journal.Take();

    const Ref<SceneObject> doomedRef(doomed), childRef(child);
    const Ref<Recorder> componentRef(doomed.GetComponent<Recorder>());
    bool seenDuringFrame = false;
    k.onUpdate = [&](Recorder&) {
        GetScene().Destroy(&doomed);
        k.onUpdate = nullptr;
    };
    // Render falls between the request and the end of the frame. Handles and the parent-child link
    // must still work there.
    engine.AddHook(FramePhase::Render, [&] {
        seenDuringFrame = doomedRef && childRef && componentRef && doomedRef->Find("Child") == childRef.Get();
    });
    StepFrames(1);
    EXPECT_TRUE(seenDuringFrame);
    // The doomed object does no more work once its destruction is requested.
    EXPECT_EQ(journal.Take(), (Lines{"K.Update", "K.LateUpdate", "D.OnDisable", "C.OnDisable", "D.OnDestroy",
                                     "C.OnDestroy"}));
    EXPECT_FALSE(doomedRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(componentRef);
    EXPECT_EQ(GetScene().FindObject("Doomed"), nullptr);
    EXPECT_EQ(GetScene().FindObjectsOfType<Recorder>().size(), 1u);

    // The freed slot is handed out again, but the old handle never answers for the newcomer.
    SceneObject& newcomer = GetScene().CreateObject("Newcomer");
    // A dead handle still reports its old id. Two slots were freed, so either may be reused.
    // Requiring reuse gives the next checks their meaning, because the slot number alone no longer
    // tells old from new.
    const bool slotReused = newcomer.Handle().slot == doomedRef.Id().slot || newcomer.Handle().slot == childRef.Id().slot;
    EXPECT_TRUE(slotReused);
    EXPECT_FALSE(doomedRef);
    EXPECT_FALSE(childRef);
}

TEST_F(SceneTest, DestroyingAComponentLeavesItsObject)
{
    SceneObject& object = GetScene().CreateObject("Object");
    Recorder& a = AddRecorder(object, "A");
    AddRecorder(object, "B");
    StepFrames(1);
    journal.Take();
    const Ref<Recorder> aRef(a);
    GetScene().Destroy(&a);
    // The component lives until the end of the frame, but lookups on the object skip it from the
    // moment of the request and find B instead.
    EXPECT_TRUE(aRef);
    EXPECT_EQ(object.GetComponent<Recorder>()->name, "B");
    StepFrames(1);
    EXPECT_EQ(journal.Take(), (Lines{"B.Update", "B.LateUpdate", "A.OnDisable", "A.OnDestroy"}));
    EXPECT_FALSE(aRef);
    EXPECT_EQ(object.Components().size(), 1u);
}

TEST_F(SceneTest, ObjectDestroyedBeforeItsFirstFrameNeverStarts)
{
    SceneObject& object = GetScene().CreateObject("Object");
    AddRecorder(object, "R");
    GetScene().Destroy(&object);
    StepFrames(2);
    // Awake and OnEnable ran when the component was added, so their counterparts still follow. The
    // frames add no Start and no Update.
    EXPECT_EQ(journal.Take(), (Lines{"R.Awake", "R.OnEnable", "R.OnDisable", "R.OnDestroy"}));
}

TEST_F(SceneTest, UpdateFollowsExecutionOrderThenCreationOrder)
{
    struct Entry {
        const char* name;
        int order;
    };
    // Listed out of order on purpose, so creation order alone cannot give the expected result.
    // PlainA and PlainB tie at 0 and are settled by which was created first.
    const Entry entries[] = {{"Late", 10}, {"First", -100}, {"PlainA", 0}, {"Early", -1}, {"PlainB", 0}};
    for (const Entry& e : entries)
        AddRecorder(GetScene().CreateObject(e.name), e.name, e.order);
    // Uses up the frame that contains the Start calls, leaving just the two update passes to
    // compare.
    StepFrames(1);
    journal.Take();
    StepFrames(1);
    EXPECT_EQ(journal.Take(), (Lines{"First.Update", "Early.Update", "PlainA.Update", "PlainB.Update", "Late.Update",
                                     "First.LateUpdate", "Early.LateUpdate", "PlainA.LateUpdate", "PlainB.LateUpdate",
                                     "Late.LateUpdate"}));
}

TEST_F(SceneTest, ComponentAddedDuringUpdateStartsNextFrame)
{
    SceneObject& object = GetScene().CreateObject("Object");
    Recorder& spawner = AddRecorder(object, "Spawner");
    StepFrames(1);
    journal.Take();
    spawner.onUpdate = [this](Recorder& self) {
        // Runs before Spawner in execution order, so only a snapshot taken before the pass skips it.
        AddRecorder(self.Object(), "Added", -5);
        self.onUpdate = nullptr;
    };
    StepFrames(1);
    // The new component wakes inside the running Update, but gets neither Start nor LateUpdate in
    // this frame.
    EXPECT_EQ(journal.Take(), (Lines{"Spawner.Update", "Added.Awake", "Added.OnEnable", "Spawner.LateUpdate"}));
    StepFrames(1);
    // From now on its order of -5 counts, so it goes ahead of the spawner in both passes.
    EXPECT_EQ(journal.Take(),
              (Lines{"Added.Start", "Added.Update", "Spawner.Update", "Added.LateUpdate", "Spawner.LateUpdate"}));
}

TEST_F(SceneTest, MessagesReachRegisteredMethodsOrAreDropped)
{
    SceneObject& target = GetScene().CreateObject("DialogTarget");
    Recorder& r = AddRecorder(target, "R");
    std::vector<std::string> received;
    r.RegisterMethod("OnReply", [&](const std::string& text) { received.push_back(text); });
    SceneObject& hidden = GetScene().CreateObject("Hidden");
    // Writes to the same list as the visible target, so a message wrongly delivered to the
    // inactive object would be noticed.
    AddRecorder(hidden, "H").RegisterMethod("OnReply", [&](const std::string& text) { received.push_back(text); });
    hidden.SetActive(false);

    struct Case {
        const char* object;
        const char* method;
        bool delivered;
        const char* warning;
    };
    // A null warning means the log must stay empty. An inactive object is reported just like a
    // name that does not exist.
    const Case cases[] = {
        {"DialogTarget", "OnReply", true, nullptr},
        {"Nobody", "OnReply", false, "no live object is named 'Nobody'"},
        {"DialogTarget", "OnMissing", false, "has a method 'OnMissing'"},
        {"Hidden", "OnReply", false, "no live object is named 'Hidden'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + "." + c.method);
        LogCapture log;
        received.clear();
        EXPECT_EQ(GetScene().DeliverMessage(c.object, c.method, "yes"), c.delivered);
        EXPECT_EQ(received, c.delivered ? Lines{"yes"} : Lines{});
        if (c.warning)
            EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning));
        else
            EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(EventTest, HandlerRemovedDuringInvokeIsNotCalled)
{
    Event<int> event;
    Lines calls;
    // Declared before the handlers because they capture these ids by reference, and the first
    // handler needs the second one's id before that handler has been subscribed.
    SubscriptionId second = 0, added = 0, self = 0;
    event.Subscribe([&](int v) {
        calls.push_back(fmt::format("first {}", v));
        event.Unsubscribe(second);
        // Relies on 0 not being a real id, so the extra handler is subscribed during the first
        // call only.
        if (!added)
            added = event.Subscribe([&](int w) { calls.push_back(fmt::format("added {}", w)); });
    });
    second = event.Subscribe([&](int v) { calls.push_back(fmt::format("second {}", v)); });
    self = event.Subscribe([&](int v) {
        calls.push_back(fmt::format("third {}", v));
        event.Unsubscribe(self);
    });
    event.Invoke(1);
    event.Invoke(2);
    // In the first call the second handler is removed before its turn, and the added one has to
    // wait for the next call. The third removes itself after running. In the second call, removing
    // the second handler again does nothing, which leaves the first and the added handler: a count
    // of 2.
    EXPECT_EQ(calls, (Lines{"first 1", "third 1", "first 2", "added 2"}));
    EXPECT_EQ(event.Count(), 2u);
}

} // namespace
} // namespace studio::test
