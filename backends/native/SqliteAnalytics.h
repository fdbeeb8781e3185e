// Analytics natively: every event appended to a SQLite table (events: id, time, name, params as
// JSON) in the persistent data folder, and, when a collector address is set, sent to it as a
// JSON POST from a worker thread. The dependency check answers Available on the next frame
// when the table can be written, UnavailableOther otherwise. Parameterised SQL only; a database
// that cannot be used is reported once and events are then only sent (or dropped).
#pragma once

#include "backends/native/CurlWebRequests.h"
#include "engine/services/Analytics.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace studio {

struct SqliteAnalyticsSettings {
    std::string databasePath;
    // http or https; empty: events stay on this machine.
    std::string collectorUrl;
    CurlSettings http;
};

class SqliteAnalytics final : public Analytics {
public:
    explicit SqliteAnalytics(SqliteAnalyticsSettings settings);
    ~SqliteAnalytics() override;
    SqliteAnalytics(const SqliteAnalytics&) = delete;
    SqliteAnalytics& operator=(const SqliteAnalytics&) = delete;

    Async<DependencyStatus> CheckAndFixDependencies() override;
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;

    // The JSON form of an event's parameters, as stored and sent.
    static std::string ParametersJson(const std::vector<AnalyticsParameter>& parameters);

private:
    void Send(std::string body);

    SqliteAnalyticsSettings settings;
    sqlite3* db = nullptr;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::thread> senders;
};

} // namespace studio
