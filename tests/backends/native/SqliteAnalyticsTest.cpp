/*
 * Logs two analytics events through the SQLite backend, then opens the database with plain sqlite3
 * to check the stored order, names and JSON parameters.
 */
#include "backends/native/SqliteAnalytics.h"
#include "NativeTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace studio {
namespace {

TEST(SqliteAnalyticsTest, EventsAreAppendedInOrderWithTypedParameters)
{
    // Runs work still queued by earlier tests, so that it does not mix with this one.
    MainThread::Drain();
    testing::TempFolder folder;
    const std::string db = folder / "analytics.db";
    {
        // The scope destroys the logger before the file is read, so the events must be stored by
        // the time its destructor returns.
        SqliteAnalytics analytics({ db, "", {} });
        auto status = analytics.CheckAndFixDependencies();
        ASSERT_TRUE(testing::PumpUntilReady(status));
        EXPECT_EQ(status.Value(), DependencyStatus::Available);
        analytics.LogEvent("picture_export", { { AnalyticsNames::kParameterQuantity, int64_t { 3 } } });
        analytics.LogEvent(AnalyticsNames::kEventShare, { { AnalyticsNames::kParameterContent, "Other" } });
    }
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    // Sorting by id makes the insertion order visible.
    ASSERT_EQ(
        sqlite3_prepare_v2(handle, "SELECT name, params FROM events ORDER BY id", -1, &select, nullptr), SQLITE_OK);
    std::vector<std::pair<std::string, std::string>> rows;
    while (sqlite3_step(select) == SQLITE_ROW)
        rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
            reinterpret_cast<const char*>(sqlite3_column_text(select, 1)));
    sqlite3_finalize(select);
    sqlite3_close(handle);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, "picture_export");
    // The type is stored beside the value, which keeps a number apart from a string.
    EXPECT_EQ(rows[0].second, R"([{"name":"quantity","type":"int64","value":3}])");
    EXPECT_EQ(rows[1].first, "share");
    EXPECT_EQ(rows[1].second, R"([{"name":"content","type":"string","value":"Other"}])");
}

} // namespace
} // namespace studio
