#include "backends/native/NativePrefsStore.h"

#include "engine/core/Log.h"
#include "engine/services/ServiceLog.h"

#include <cstdio>
#include <sqlite3.h>

namespace studio {

namespace {

bool Exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    Log::Error("Settings store: {} failed: {}", sql, message ? message : "unknown error");
    sqlite3_free(message);
    return false;
}

} // namespace

NativePrefsStore::NativePrefsStore(std::string databasePath)
    : path(std::move(databasePath))
{
    if (Open() && Load())
        return;
    // The file is there but is no usable database: keep it aside for a look, start empty.
    Close();
    values.clear();
    const std::string aside = path + ".corrupt";
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        Log::Error(
            "The settings store {} was unreadable; it was moved to {} and replaced by an empty store.", path, aside);
        std::remove((path + "-wal").c_str());
        std::remove((path + "-shm").c_str());
        std::remove((path + "-journal").c_str());
        if (Open() && Load())
            return;
        Close();
    }
    Log::Error("The settings store {} cannot be used; settings are kept in memory for this run only.", path);
}

NativePrefsStore::~NativePrefsStore() { Close(); }

bool NativePrefsStore::Open()
{
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        Log::Error("Couldn't open the settings store {}: {}", path, db ? sqlite3_errmsg(db) : "out of memory");
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    return Exec(db, "PRAGMA synchronous=FULL")
        && Exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)");
}

bool NativePrefsStore::Load()
{
    sqlite3_stmt* check = nullptr;
    bool healthy = false;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK
        && sqlite3_step(check) == SQLITE_ROW) {
        const auto* answer = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        healthy = answer && std::string(answer) == "ok";
        if (!healthy)
            Log::Error("The settings store {} failed its check: {}", path, answer ? answer : "no answer");
    } else {
        Log::Error("The settings store {} cannot be checked: {}", path, sqlite3_errmsg(db));
    }
    sqlite3_finalize(check);
    if (!healthy)
        return false;

    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &select, nullptr) != SQLITE_OK) {
        Log::Error("The settings store {} cannot be read: {}", path, sqlite3_errmsg(db));
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        if (key)
            values[key] = sqlite3_column_int(select, 1);
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) {
        Log::Error("The settings store {} cannot be read: {}", path, sqlite3_errmsg(db));
        return false;
    }
    return true;
}

void NativePrefsStore::Close()
{
    if (db)
        sqlite3_close(db);
    db = nullptr;
}

int NativePrefsStore::GetInt(const std::string& key, int defaultValue)
{
    const auto it = values.find(key);
    const int value = it == values.end() ? defaultValue : it->second;
    ServiceLog::Record("prefs", { { "op", "get" }, { "key", key }, { "default", defaultValue }, { "value", value } });
    return value;
}

void NativePrefsStore::SetInt(const std::string& key, int value)
{
    ServiceLog::Record("prefs", { { "op", "set" }, { "key", key }, { "value", value } });
    values[key] = value;
    dirty.insert(key);
}

void NativePrefsStore::Save()
{
    ServiceLog::Record("prefs", { { "op", "save" }, { "keys", dirty.size() } });
    if (!db || dirty.empty())
        return;
    sqlite3_stmt* upsert = nullptr;
    if (!Exec(db, "BEGIN IMMEDIATE"))
        return;
    bool ok
        = sqlite3_prepare_v2(db,
              "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
              -1, &upsert, nullptr)
        == SQLITE_OK;
    for (auto it = dirty.begin(); ok && it != dirty.end(); ++it) {
        sqlite3_bind_text(upsert, 1, it->c_str(), static_cast<int>(it->size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(upsert, 2, values[*it]);
        ok = sqlite3_step(upsert) == SQLITE_DONE;
        sqlite3_reset(upsert);
    }
    if (!ok)
        Log::Error("Couldn't save the settings store {}: {}", path, sqlite3_errmsg(db));
    sqlite3_finalize(upsert);
    if (ok && Exec(db, "COMMIT")) {
        dirty.clear();
        return;
    }
    Exec(db, "ROLLBACK");
}

} // namespace studio
