#include "backends/native/NativePrefsStore.h"
#include "NativeTestSupport.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

using testing::ReadAll;
using testing::TempFolder;

TEST(NativePrefsStoreTest, SavedValuesSurviveAReopenAndUnsavedOnesDoNot)
{
    TempFolder folder;
    const std::string db = folder / "prefs.db";
    {
        NativePrefsStore store(db);
        ASSERT_TRUE(store.IsPersistent());
        EXPECT_EQ(store.GetInt("complete_edits", 0), 0);
        store.SetInt("complete_edits", 1);
        EXPECT_EQ(store.GetInt("complete_edits", 0), 1);
        store.Save();
        store.SetInt("complete_edits", 2);
        store.SetInt("user_has_given_review", 1);
        store.Save();
        store.SetInt("complete_edits", 99); // never saved
    }
    NativePrefsStore reopened(db);
    EXPECT_EQ(reopened.GetInt("complete_edits", 0), 2);
    EXPECT_EQ(reopened.GetInt("user_has_given_review", 0), 1);
    EXPECT_EQ(reopened.GetInt("missing", -7), -7);
}

TEST(NativePrefsStoreTest, KeysAreDataNotSql)
{
    TempFolder folder;
    const std::string db = folder / "prefs.db";
    const std::string key = "x'); DROP TABLE prefs; --";
    {
        NativePrefsStore store(db);
        store.SetInt(key, 5);
        store.SetInt("complete_edits", 3);
        store.Save();
    }
    NativePrefsStore reopened(db);
    EXPECT_EQ(reopened.GetInt(key, 0), 5);
    EXPECT_EQ(reopened.GetInt("complete_edits", 0), 3);
}

TEST(NativePrefsStoreTest, ACorruptDatabaseIsReportedAndReplacedByAnEmptyStore)
{
    Log::SetConsoleEnabled(false);
    TempFolder folder;
    const std::string db = folder / "prefs.db";
    const std::string garbage(8192, '\x5a');
    {
        std::ofstream out(db, std::ios::binary);
        out << garbage;
    }
    LogCapture log;
    {
        NativePrefsStore store(db);
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_EQ(store.GetInt("complete_edits", 0), 0);
        store.SetInt("complete_edits", 4);
        store.Save();
    }
    bool reported = false;
    for (const auto& line : log.Lines())
        reported |= line.level == LogLevel::Error && line.text.find("replaced by an empty store") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_EQ(ReadAll(db + ".corrupt"), garbage) << "the unreadable file is kept aside, not destroyed";

    NativePrefsStore reopened(db);
    EXPECT_EQ(reopened.GetInt("complete_edits", 0), 4) << "the new store works";
    Log::SetConsoleEnabled(true);
}

TEST(NativePrefsStoreTest, AnUnopenableStoreStillAnswersFromMemory)
{
    Log::SetConsoleEnabled(false);
    LogCapture log;
    NativePrefsStore store("/nonexistent-folder-for-studio/prefs.db");
    EXPECT_FALSE(store.IsPersistent());
    store.SetInt("complete_edits", 2);
    store.Save();
    EXPECT_EQ(store.GetInt("complete_edits", 0), 2);
    EXPECT_FALSE(log.Lines().empty());
    Log::SetConsoleEnabled(true);
}

} // namespace
} // namespace studio
