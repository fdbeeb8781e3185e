// The draft keeper's answers to a store that fails: a full disk is told once however often it
// happens, and an unreadable draft is put aside with a message while the app starts clean. Its
// save waits for a long job that holds the screen.
#include "Scripts/Draft/DraftKeeper.h"
#include "Scripts/EditHistory.h"
#include "engine/core/MainThread.h"
#include "engine/services/DraftStore.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/Services.h"
#include "engine/services/scripted/ScriptedServices.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

using test::UiFixture;

// A store whose saves answer what the test says; Load hands over `stored`.
class FakeStore : public MemoryDraftStore {
public:
    DraftSaveResult answer = DraftSaveResult::Saved;
    int saves = 0;
    bool putAsideCalled = false;
    void Save(Encoder encode, SaveDone done) override
    {
        ++saves;
        StoredZlibCompressor compressor;
        (void)encode(compressor);
        MainThread::Post([done, a = answer] { done(a, a == DraftSaveResult::Saved ? "" : "no space"); });
    }
    void PutAside() override
    {
        putAsideCalled = true;
        MemoryDraftStore::PutAside();
    }
};

struct World {
    World()
    {
        services.Install();
        DraftStore::Install(store);
        history = &ui.scene().CreateObject("EditHistory").AddComponent<EditHistory>();
        keeper = &ui.scene().CreateObject("DraftKeeper").AddComponent<DraftKeeper>();
    }
    ~World()
    {
        DraftStore::Install(nullptr);
        Services::Reset();
    }
    void Edit() { EditHistory::Record("Edit", [] {}, [] {}); }
    size_t Toasts(const std::string& text) const
    {
        size_t n = 0;
        for (const auto& call : capture.OfKind("toast"))
            n += call.fields.value("text", "").find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    ScriptedServices services;
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    ServiceCallCapture capture;
    UiFixture ui;
    EditHistory* history = nullptr;
    DraftKeeper* keeper = nullptr;
};

TEST(DraftKeeper, SavesHalfASecondAfterTheLastChangeAndTellsAFullDiskOnce)
{
    World w;
    w.store->answer = DraftSaveResult::NoSpace;
    w.ui.StepFrames(2);
    for (int i = 0; i < 3; ++i) {
        w.Edit();
        w.ui.AdvanceSeconds(0.2f);
        EXPECT_EQ(w.store->saves, i == 0 ? 0 : i) << "not while changes keep coming";
        w.ui.AdvanceSeconds(0.6f);
        EXPECT_EQ(w.store->saves, i + 1);
    }
    EXPECT_EQ(w.Toasts("Your device is full"), 1u);
    EXPECT_TRUE(w.keeper->IsDirty()) << "what could not be saved is still to save";
    // Space again: the next change is saved and nothing more is said.
    w.store->answer = DraftSaveResult::Saved;
    w.Edit();
    w.ui.AdvanceSeconds(1.0f);
    EXPECT_EQ(w.store->saves, 4);
    EXPECT_FALSE(w.keeper->IsDirty());
    EXPECT_EQ(w.Toasts("Your device is full"), 1u);
}

TEST(DraftKeeper, AChangeMadeAsALongJobHoldsTheScreenIsSavedOnceTheJobIsDone)
{
    World w;
    w.ui.StepFrames(2);
    w.Edit();
    {
        const CanvasRenderer::ScreenHold exporting;
        w.ui.AdvanceSeconds(2.0f);
        EXPECT_EQ(w.store->saves, 0) << "the save waits for the job";
    }
    w.ui.AdvanceSeconds(0.3f);
    EXPECT_EQ(w.store->saves, 1);
    EXPECT_FALSE(w.keeper->IsDirty());
}

TEST(DraftKeeper, GoingToTheBackgroundSavesWhatIsUnsavedAtOnce)
{
    // A hidden page gets no more frames and a phone may end it there: the quiet time is not
    // waited for.
    World w;
    w.ui.StepFrames(2);
    w.Edit();
    w.ui.StepFrames(1);
    ASSERT_EQ(w.store->saves, 0);
    Services::Ads().NotifyAppState(AppState::Background);
    EXPECT_EQ(w.store->saves, 1);
    Services::Ads().NotifyAppState(AppState::Foreground);
    Services::Ads().NotifyAppState(AppState::Background);
    EXPECT_EQ(w.store->saves, 1) << "nothing new to save";
}

TEST(DraftKeeper, AnUnreadableDraftIsPutAsideWithAMessageAndTheAppStartsClean)
{
    World w;
    w.store->stored = std::vector<uint8_t>{'P', 'K', 3, 4, 'n', 'o', 't', ' ', 'a', ' ', 'd', 'r', 'a', 'f', 't'};
    w.ui.StepFrames(3);
    EXPECT_TRUE(w.store->putAsideCalled);
    EXPECT_EQ(w.Toasts("Your last montage could not be opened and was put aside"), 1u);
    EXPECT_FALSE(w.keeper->HasDraftToContinue());
    EXPECT_EQ(w.store->saves, 0) << "nothing was edited";
}

} // namespace
} // namespace studio
