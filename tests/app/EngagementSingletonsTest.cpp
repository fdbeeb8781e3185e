/*
 * Drives the analytics, social and haptics components in an engine scene and checks what reaches a
 * set of scripted services. The fixture installs those services, empties the static instances,
 * loads one scene and runs a few frames, so a test begins with start-up already done. From there a
 * test calls an instance's method and reads the result back as service records from the shared
 * capture. Tests that reload the scene must run frames before looking at the outcome.
 */
#include "Scripts/FirebaseManager.h"
#include "Scripts/Haptics.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/scripted/ScriptedServices.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

class EngagementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log::SetConsoleEnabled(false);
        services.Install();
        // Instance is static and outlives a test; emptying it lets this test's scene register its
        // own copies.
        FirebaseManager::Instance.Reset();
        Haptics::Instance.Reset();
        // The builder runs again at each load of scene 0, so a reload brings a second Managers
        // object and a new pair of haptics objects.
        engine.RegisterScene(0, "editor", [](Scene& scene) {
            SceneObject& managers = scene.CreateObject("Managers");
            managers.AddComponent<FirebaseManager>();
            managers.AddComponent<FacebookInit>();
            scene.CreateObject("HapticsA").AddComponent<Haptics>();
            scene.CreateObject("HapticsB").AddComponent<Haptics>();
        });
        engine.LoadSceneNow(0);
        Frames(3);
    }
    void TearDown() override
    {
        Services::Reset();
        Log::SetConsoleEnabled(true);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.Frame(1.0f / 60);
    }
    // The last analytics record.
    ServiceFields LastEvent() const
    {
        // Stays null when no record has an event field, which is how a test tells that nothing was
        // logged; otherwise a later record replaces an earlier one.
        ServiceFields last;
        for (const auto& call : calls.OfKind("analytics"))
            if (call.fields.contains("event"))
                last = call.fields;
        return last;
    }

    ScriptedServices services;
    ServiceCallCapture calls;
    Engine engine;
};

TEST_F(EngagementTest, EventsCarryTheirExactNamesParametersAndTypes)
{
    FirebaseManager& fm = *FirebaseManager::Instance;
    struct Case {
        std::function<void()> call;
        const char* event;
        std::vector<std::tuple<const char*, const char*, std::string>> params; // name, type, value as text
    };
    const Case cases[] = {
        {[&] { fm.LogBGSelectEvent(0, "Beach"); }, "select_bg",
            {{"bg_group_name", "string", "Beach"}, {"bg_select_index", "string", "index_0"}}},
        {[&] { fm.LogFGSelectEvent(3, "Suits"); }, "select_fg",
            {{"fg_group_name", "string", "Suits"}, {"fg_select_index", "string", "index_3"}}},
        {[&] { fm.LogStickerSelectEvent(12, "Hats"); }, "select_sticker",
            {{"sticker_group_name", "string", "Hats"}, {"sticker_select_index", "string", "index_12"}}},
        {[&] { fm.LogPicuteExportEvent(5); }, "picture_export", {{"quantity", "int64", "5"}}},
        {[&] { fm.LogShareEvent("Tiktok"); }, "share", {{"content", "string", "Tiktok"}}},
        {[&] { fm.LogShareEvent("WhatsApp"); }, "share", {{"content", "string", "WhatsApp"}}},
        {[&] { fm.LogRateEvent(4); }, "rate_stars", {{"content", "int64", "4"}}},
        {[&] { fm.LogPromotionBoxClickedEvent("https://example.org/x"); }, "view_promotion",
            {{"promoted_item", "string", "https://example.org/x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        c.call();
        const ServiceFields e = LastEvent();
        ASSERT_EQ(e.value("event", ""), c.event);
        const auto& params = e["params"];
        // The loop indexes both lists with the same i, so parameters must also arrive in the
        // table's order.
        ASSERT_EQ(params.size(), c.params.size());
        for (size_t i = 0; i < c.params.size(); ++i) {
            const auto& [name, type, value] = c.params[i];
            EXPECT_EQ(params[i]["name"], name);
            EXPECT_EQ(params[i]["type"], type);
            const auto& v = params[i]["value"];
            // dump() would put quotes around a string, so strings are read raw, while the number 5
            // dumps to 5; the type check above tells the two apart.
            EXPECT_EQ(v.is_string() ? v.get<std::string>() : v.dump(), value);
        }
    }
}

TEST_F(EngagementTest, ShareTargetsMatchExactly)
{
    calls.Clear();
    // Near misses: TikTok differs from the accepted Tiktok by one capital, and none of the four
    // may leave a record.
    for (const char* target : {"whatsapp", "", "TikTok", "Others"})
        FirebaseManager::Instance->LogShareEvent(target);
    EXPECT_TRUE(LastEvent().is_null());
}

TEST_F(EngagementTest, FailedDependencyCheckLogsOnceAndEventsStillFlow)
{
    services.analytics->status = DependencyStatus::UnavailableMissing;
    // With the instance emptied, the copy made by the reload takes its place and runs the
    // dependency check; otherwise the first manager, which already has its app, would stay.
    FirebaseManager::Instance.Reset();
    LogCapture log;
    SceneManager::LoadScene(0);
    Frames(4);
    size_t errors = 0;
    for (const auto& line : log.Lines())
        errors += line.level == LogLevel::Error && line.text.find("UnavailableMissing") != std::string::npos;
    EXPECT_EQ(errors, 1u);
    ASSERT_TRUE(FirebaseManager::Instance);
    EXPECT_FALSE(FirebaseManager::Instance->HasApp());
    FirebaseManager::Instance->LogRateEvent(5);
    EXPECT_EQ(LastEvent().value("event", ""), "rate_stars");
}

TEST_F(EngagementTest, ReloadKeepsTheManagerRemovesOnlyTheCopyAndSignalsOneActivation)
{
    FirebaseManager* first = FirebaseManager::Instance.Get();
    ASSERT_TRUE(first && first->HasApp());
    EXPECT_EQ(services.social->Activations(), 1);
    SceneManager::LoadScene(0);
    Frames(3);
    EXPECT_EQ(FirebaseManager::Instance.Get(), first);
    EXPECT_EQ(engine.GetScene().FindObjectsOfType<FirebaseManager>().size(), 1u);
    // The copy's object stays, with its other components.
    size_t managers = 0;
    for (const auto& root : engine.GetScene().Roots())
        managers += root->Name() == "Managers";
    // One object came through the reload with the first manager; the other was built by the reload
    // and lost just its FirebaseManager.
    EXPECT_EQ(managers, 2u);
    EXPECT_EQ(services.social->Activations(), 2) << "each load signals one more activation";
}

TEST_F(EngagementTest, HapticsFirstCopyIsInstanceAndReloadRegistersTheNewOne)
{
    Haptics* first = Haptics::Instance.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Object().Name(), "HapticsA");
    calls.Clear();
    first->TriggerMediumImpact();
    auto haptic = calls.OfKind("haptic");
    ASSERT_EQ(haptic.size(), 1u);
    // The fallbacks differ from the expected values, so a missing field fails instead of passing
    // by default.
    EXPECT_EQ(haptic[0].fields.value("type", ""), "MediumImpact");
    EXPECT_EQ(haptic[0].fields.value("code", -1), 5);
    EXPECT_EQ(haptic[0].fields.value("defaultToRegularVibrate", true), false);

    // Ref notices the destruction, while the raw pointer would dangle after the reload.
    const Ref<Haptics> old(first);
    SceneManager::LoadScene(0);
    Frames(1);
    EXPECT_FALSE(old) << "the reload destroyed the first scene's copy";
    ASSERT_TRUE(Haptics::Instance);
    // Ids are compared, as a new object could reuse the old one's address.
    EXPECT_NE(Haptics::Instance.Id(), old.Id());
    EXPECT_EQ(Haptics::Instance->Object().Name(), "HapticsA");
}

} // namespace
} // namespace studio
