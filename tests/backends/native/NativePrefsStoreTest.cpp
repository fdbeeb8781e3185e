/*
 * Opens settings stores on real database files and reopens them to tell what reached the disk from
 * what lived in memory. Most tests close the first store by ending its block before opening a
 * second one on the same path, so the second can answer from the file alone. Two kinds of trouble
 * are kept apart: a damaged file is moved aside and replaced, while one that cannot be reached
 * stays as it is and the session runs from memory. The log is captured around opening, since that
 * is where such trouble is reported.
 */
#include "backends/native/NativePrefsStore.h"
#include "NativeTestSupport.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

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
        // The key already has a saved row from the first Save, so the second Save has to replace
        // it: the file goes from 1 to 2. The 99 set later stays in memory and is lost, which also
        // shows that closing a store does not save.
        store.SetInt("complete_edits", 2);
        store.SetInt("user_has_given_review", 1);
        store.Save();
        store.SetInt("complete_edits", 99); // never saved
    }
    NativePrefsStore reopened(db);
    EXPECT_EQ(reopened.GetInt("complete_edits", 0), 2);
    EXPECT_EQ(reopened.GetInt("user_has_given_review", 0), 1);
    // A default other than 0 tells a missing key from a stored zero.
    EXPECT_EQ(reopened.GetInt("missing", -7), -7);
}

// Text settings (the content pack's address) keep to the same rules, beside the integers, and a
// store written before they existed opens with its integers intact.
TEST(NativePrefsStoreTest, TextSettingsSurviveAReopenBesideTheIntegers)
{
    TempFolder folder;
    const std::string db = folder / "prefs.db";
    {
        sqlite3* old = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &old), SQLITE_OK);
        // Builds the older layout by hand, with an integer table and nothing for text. The store
        // has to accept this table as it is and still find room for text settings.
        ASSERT_EQ(sqlite3_exec(old,
                      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
                      "INSERT INTO prefs VALUES ('complete_edits', 4);",
                      nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(old);
    }
    // The single quotes would end an SQL literal if the value were pasted into a statement, so
    // getting the address back unchanged shows that it was not.
    const std::string address = "http://127.0.0.1:8080/pack/catalogue.json?x='1'";
    {
        NativePrefsStore store(db);
        EXPECT_EQ(store.GetInt("complete_edits", 0), 4);
        EXPECT_EQ(store.GetString("catalogue_pack_url", "none"), "none");
        store.SetString("catalogue_pack_url", address);
        store.SetInt("complete_edits", 5);
        store.Save();
        store.SetString("catalogue_pack_url", "http://127.0.0.1:1/never-saved");
    }
    NativePrefsStore reopened(db);
    EXPECT_EQ(reopened.GetString("catalogue_pack_url", ""), address);
    EXPECT_EQ(reopened.GetInt("complete_edits", 0), 5);
    // The integer 5 is saved under this very key, yet the text lookup falls back to its default:
    // the two kinds do not share keys.
    EXPECT_EQ(reopened.GetString("complete_edits", "text keys are their own"), "text keys are their own");
}

TEST(NativePrefsStoreTest, KeysAreDataNotSql)
{
    TempFolder folder;
    const std::string db = folder / "prefs.db";
    // Pasted into a statement, this key would close the literal and drop the table. It has to come
    // back as an ordinary key, and the second setting shows that the table is still there.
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
    // SQLite files begin with a fixed header text, which these repeated bytes lack, so the file is
    // rejected as not being a database.
    const std::string garbage(8192, '\x5a');
    {
        std::ofstream out(db, std::ios::binary);
        out << garbage;
    }
    // Starts before the store is built, so that lines logged while opening are caught.
    LogCapture log;
    {
        NativePrefsStore store(db);
        // Unlike a store that cannot be reached, a replaced one has a working file again and so
        // counts as persistent.
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_EQ(store.GetInt("complete_edits", 0), 0);
        store.SetInt("complete_edits", 4);
        store.Save();
    }
    bool reported = false;
    // Matches part of the message text, so rewording it in the store means changing this test as
    // well.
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
    // SQLite can create a missing file but not a missing folder, so opening fails here.
    NativePrefsStore store("/nonexistent-folder-for-studio/prefs.db");
    EXPECT_FALSE(store.IsPersistent());
    store.SetInt("complete_edits", 2);
    // Saving without a file behind the store must neither fail loudly nor drop the value read
    // next.
    store.Save();
    EXPECT_EQ(store.GetInt("complete_edits", 0), 2);
    EXPECT_FALSE(log.Lines().empty());
    Log::SetConsoleEnabled(true);
}


// A store that is only out of reach for now (locked by another process past the busy timeout,
// not readable through its permissions, a folder where the file should be) must keep its file
// as it is: its settings come back once it is reachable again.
TEST(NativePrefsStoreTest, ALockedOrUnreadableStoreIsLeftAloneAndWorksInMemory)
{
    Log::SetConsoleEnabled(false);
    // One way of putting a saved database out of reach. Calling block applies it and hands back
    // the matching undo, so the loop can treat the cases alike.
    struct Case {
        const char* name;
        // Makes the saved database unreachable; the returned function makes it reachable again.
        std::function<std::function<void()>(const std::string&)> block;
    };
    const Case cases[] = {
        {"locked by another process",
            [](const std::string& db) -> std::function<void()> {
                sqlite3* other = nullptr;
                sqlite3_open(db.c_str(), &other);
                // The transaction is left open on purpose: it holds the lock until the undo
                // function rolls it back. The update changes no value and is never committed.
                sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE prefs SET value = value", nullptr, nullptr, nullptr);
                // The connection pointer is captured by value, since the local variable is gone by
                // the time the undo runs.
                return [other] {
                    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
                    sqlite3_close(other);
                };
            }},
        {"no read permission",
            [](const std::string& db) -> std::function<void()> {
                ::chmod(db.c_str(), 0);
                return [db] { ::chmod(db.c_str(), 0644); };
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "no read permission" && ::geteuid() == 0)
            continue; // root reads any file
        TempFolder folder;
        const std::string db = folder / "prefs.db";
        {
            NativePrefsStore store(db);
            store.SetInt("complete_edits", 3);
            store.Save();
        }
        // Comes after the first store has closed, so the obstacle is met by a fresh open rather
        // than by a connection already in use.
        const auto unblock = c.block(db);
        LogCapture log;
        {
            NativePrefsStore store(db, 50);
            EXPECT_FALSE(store.IsPersistent());
            // The file holds 3 and the session now says 9. Reading 3 after the reopen shows that
            // the session's value never reached the file.
            store.SetInt("complete_edits", 9);
            store.Save();
            EXPECT_EQ(store.GetInt("complete_edits", 0), 9) << "the session still has its settings";
        }
        // The in-memory store is already destroyed here, so its closing also happened while the
        // file was out of reach.
        unblock();
        bool reported = false;
        for (const auto& line : log.Lines())
            reported |= line.level == LogLevel::Error && line.text.find("in memory") != std::string::npos;
        EXPECT_TRUE(reported);
        // A file put aside as corrupt would mean that a passing obstacle had been taken for
        // damage.
        EXPECT_FALSE(std::filesystem::exists(db + ".corrupt"));
        NativePrefsStore reopened(db);
        EXPECT_TRUE(reopened.IsPersistent());
        EXPECT_EQ(reopened.GetInt("complete_edits", 0), 3);
    }

    TempFolder folder;
    const std::string db = folder / "prefs.db";
    // Creates a folder at the database path itself. Its subfolder serves as a marker: if the store
    // moved or replaced the folder, the marker would no longer be found under the old path.
    std::filesystem::create_directories(db + "/inside");
    {
        NativePrefsStore store(db, 50);
        EXPECT_FALSE(store.IsPersistent());
    }
    EXPECT_TRUE(std::filesystem::is_directory(db + "/inside")) << "a folder in the store's place is not moved";
    EXPECT_FALSE(std::filesystem::exists(db + ".corrupt"));
    Log::SetConsoleEnabled(true);
}

} // namespace
} // namespace studio
