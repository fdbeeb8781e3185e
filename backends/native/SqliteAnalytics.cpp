/*
 * Records each event up to three ways: through RecordAnalyticsEvent, as a database row and as a
 * POST body, the last two built from one timestamp and one JSON text. The constructor settles
 * which outlets work: a null db or an empty collector address switches that outlet off for the
 * object's whole life. Sending happens on worker threads that share only the stop flag with this
 * object, and their warnings go back through MainThread::Post.
 */
#include "backends/native/SqliteAnalytics.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/services/Files.h"
#include "engine/services/ServiceLog.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace studio {

SqliteAnalytics::SqliteAnalytics(SqliteAnalyticsSettings s)
    : settings(std::move(s))
{
    if (!settings.collectorUrl.empty() && !IsOpenableUrl(settings.collectorUrl)) {
        Log::Warning("The analytics collector address is not http or https; events are not sent.");
        settings.collectorUrl.clear();
    }
    if (sqlite3_open_v2(settings.databasePath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK
        || sqlite3_exec(db,
               "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, time REAL NOT NULL, "
               "name TEXT NOT NULL, params TEXT NOT NULL)",
               nullptr, nullptr, nullptr)
            != SQLITE_OK) {
        Log::Error("The analytics event log {} cannot be used: {}", settings.databasePath,
            db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite can hand back a handle even when opening fails, so it is closed here; closing
        // null does nothing. The null db then tells the other methods that there is no table.
        sqlite3_close(db);
        db = nullptr;
    }
}

SqliteAnalytics::~SqliteAnalytics()
{
    // Raised before the joins: every sender passes this flag to CurlPerform, and a failure seen
    // after it posts no warning.
    stop->store(true);
    for (auto& t : senders)
        if (t.joinable())
            t.join();
    sqlite3_close(db);
}

Async<DependencyStatus> SqliteAnalytics::CheckAndFixDependencies()
{
    ServiceLog::Record("analytics", { { "op", "checkDependencies" } });
    AsyncSource<DependencyStatus> source;
    const DependencyStatus status = db ? DependencyStatus::Available : DependencyStatus::UnavailableOther;
    // Resolved from a posted task, so the caller holds the Async before its answer arrives.
    MainThread::Post([source, status] {
        ServiceLog::Record("analytics",
            { { "op", "dependencies" }, { "status", static_cast<int>(status) },
                { "name", DependencyStatusName(status) } });
        source.Resolve(status);
    });
    return source.GetAsync();
}

// An array rather than one object keeps the parameters' order and any repeated names. A count of 3
// becomes {"name":"count","type":"int64","value":3}; no parameters give [].
std::string SqliteAnalytics::ParametersJson(const std::vector<AnalyticsParameter>& parameters)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& p : parameters) {
        if (const auto* text = std::get_if<std::string>(&p.value))
            out.push_back({ { "name", p.name }, { "type", "string" }, { "value", *text } });
        else
            out.push_back({ { "name", p.name }, { "type", "int64" }, { "value", std::get<int64_t>(p.value) } });
    }
    return out.dump();
}

void SqliteAnalytics::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters)
{
    RecordAnalyticsEvent(name, parameters);
    const std::string params = ParametersJson(parameters);
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (db) {
        sqlite3_stmt* insert = nullptr;
        bool ok = sqlite3_prepare_v2(
                      db, "INSERT INTO events (time, name, params) VALUES (?1, ?2, ?3)", -1, &insert, nullptr)
            == SQLITE_OK;
        if (ok) {
            sqlite3_bind_double(insert, 1, now);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
            sqlite3_bind_text(insert, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, params.c_str(), static_cast<int>(params.size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(insert) == SQLITE_DONE;
        }
        if (!ok)
            Log::Warning("Couldn't store the analytics event {}: {}", name, sqlite3_errmsg(db));
        // Comes after sqlite3_errmsg, which reports the latest call on the connection. When
        // preparing failed, insert is null and this does nothing.
        sqlite3_finalize(insert);
    }
    if (!settings.collectorUrl.empty()) {
        // The stored text is parsed again so that params nests as a JSON array instead of a quoted
        // string.
        nlohmann::ordered_json body { { "time", now }, { "event", name },
            { "params", nlohmann::ordered_json::parse(params) } };
        Send(body.dump());
    }
}

void SqliteAnalytics::Send(std::string body)
{
    // The thread owns copies of all it uses and shares the flag, so it never touches this object.
    senders.emplace_back([url = settings.collectorUrl, http = settings.http, body = std::move(body), flag = stop] {
        const CurlResult r = CurlPerform(url, http, 64 * 1024, flag.get(), &body);
        if (!r.success && !flag->load())
            MainThread::Post([error = r.error] { Log::Warning("Couldn't send an analytics event: {}", error); });
    });
}

} // namespace studio
