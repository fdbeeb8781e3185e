/*
 * Keeps settings in memory maps and writes the changed ones to SQLite on request. The constructor
 * opens the database, checks it and loads both tables; after that, reads and sets touch only the
 * maps, and sets also note the key as dirty. Save writes the dirty keys of both kinds in one
 * transaction and forgets them only once it is committed. A null db means there is no usable
 * database: Save then writes nothing and the maps alone serve the run.
 */
#include "backends/native/NativePrefsStore.h"

#include "engine/core/Log.h"
#include "engine/services/ServiceLog.h"

#include <cstdio>
#include <sqlite3.h>

namespace studio {

namespace {

// Only these mean the file itself is damaged; busy, locked, permission and I/O errors say nothing
// about the data, so they never cost a healthy store its settings.
bool MeansCorrupt(int code)
{
    // The low byte holds the primary code, so extended codes match too: 267 (SQLITE_CORRUPT_VTAB)
    // & 0xff is 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Runs a statement that returns no rows of interest and sorts a failure into damaged or merely
// unavailable. SQLite allocates the message, so it is freed here.
NativePrefsStore::Status Exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return NativePrefsStore::Status::Ok;
    Log::Error("Settings store: {} failed: {}", sql, message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    return MeansCorrupt(rc) ? NativePrefsStore::Status::Corrupt : NativePrefsStore::Status::Unavailable;
}

} // namespace

NativePrefsStore::NativePrefsStore(std::string databasePath, int busyMilliseconds)
    : path(std::move(databasePath))
    , busyTimeout(busyMilliseconds)
{
    Status status = Open();
    if (status == Status::Ok)
        status = Load();
    if (status == Status::Ok)
        return;
    // The connection must be closed before the file is moved, and the null db it leaves behind is
    // what marks the store as memory only.
    Close();
    values.clear();
    if (status == Status::Corrupt) {
        // The file is there but is no usable database: keep it aside for a look, start empty.
        const std::string aside = path + ".corrupt";
        if (std::rename(path.c_str(), aside.c_str()) == 0) {
            Log::Error("The settings store {} was unreadable; it was moved to {} and replaced by an empty store.", path,
                aside);
            // These side files belong to the old database. Left in place, SQLite could try to
            // apply them to the new empty file of the same name.
            std::remove((path + "-wal").c_str());
            std::remove((path + "-shm").c_str());
            std::remove((path + "-journal").c_str());
            // Only one fresh start is tried; if that fails too, the store falls through to working
            // in memory.
            if (Open() == Status::Ok && Load() == Status::Ok)
                return;
            Close();
            values.clear();
        }
    }
    Log::Error("The settings store {} cannot be used now (locked or not readable); it is left as it is, and "
               "settings are kept in memory for this run only.",
        path);
}

NativePrefsStore::~NativePrefsStore() { Close(); }

NativePrefsStore::Status NativePrefsStore::Open()
{
    // SQLite usually sets db even when opening fails, so the message can be read from it and the
    // handle still has to be closed. The constructor does that for every status other than Ok.
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        Log::Error("Couldn't open the settings store {}: {}", path, db ? sqlite3_errmsg(db) : "out of memory");
        return MeansCorrupt(rc) ? Status::Corrupt : Status::Unavailable;
    }
    // Set before the first statement, so that the statements below already wait for another
    // process's lock.
    sqlite3_busy_timeout(db, busyTimeout);
    // This setting belongs to the connection, not the file, so it is made at each opening. Opening
    // alone does not read the file, so damage may first show in these statements or in Load.
    Status status = Exec(db, "PRAGMA synchronous=FULL");
    if (status == Status::Ok)
        status = Exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)");
    if (status == Status::Ok)
        status = Exec(db, "CREATE TABLE IF NOT EXISTS prefs_text (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
    return status;
}

// Checks the database before trusting its rows, then copies both tables into the maps. Each
// statement is finalized on the way out, because sqlite3_close refuses to close a connection with
// open statements.
NativePrefsStore::Status NativePrefsStore::Load()
{
    sqlite3_stmt* check = nullptr;
    Status status = Status::Ok;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(check);
    // A healthy database answers with the single row "ok"; otherwise the first row describes a
    // problem, so one step is enough.
    if (rc == SQLITE_ROW) {
        const auto* answer = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        if (!answer || std::string(answer) != "ok") {
            Log::Error("The settings store {} failed its check: {}", path, answer ? answer : "no answer");
            status = Status::Corrupt;
        }
    } else {
        Log::Error("The settings store {} cannot be checked: {}", path, sqlite3_errmsg(db));
        status = MeansCorrupt(rc) ? Status::Corrupt : Status::Unavailable;
    }
    // Finalizing a null statement does nothing, so this also covers a failed prepare.
    sqlite3_finalize(check);
    if (status != Status::Ok)
        return status;

    sqlite3_stmt* select = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &select, nullptr);
    if (rc != SQLITE_OK) {
        Log::Error("The settings store {} cannot be read: {}", path, sqlite3_errmsg(db));
        return MeansCorrupt(rc) ? Status::Corrupt : Status::Unavailable;
    }
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        // A null pointer must not reach the map, since a std::string cannot be built from one.
        if (key)
            values[key] = sqlite3_column_int(select, 1);
    }
    sqlite3_finalize(select);
    // The loop ends on the last row and on an error alike; only SQLITE_DONE means the whole table
    // was read.
    if (rc != SQLITE_DONE) {
        Log::Error("The settings store {} cannot be read: {}", path, sqlite3_errmsg(db));
        return MeansCorrupt(rc) ? Status::Corrupt : Status::Unavailable;
    }
    rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs_text", -1, &select, nullptr);
    if (rc != SQLITE_OK) {
        Log::Error("The settings store {} cannot be read: {}", path, sqlite3_errmsg(db));
        return MeansCorrupt(rc) ? Status::Corrupt : Status::Unavailable;
    }
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
        if (key && value)
            texts[key] = value;
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) {
        Log::Error("The settings store {} cannot be read: {}", path, sqlite3_errmsg(db));
        return MeansCorrupt(rc) ? Status::Corrupt : Status::Unavailable;
    }
    return Status::Ok;
}

// Can be called repeatedly, since db is null after the first call; the constructor and the
// destructor both rely on it.
void NativePrefsStore::Close()
{
    if (db)
        sqlite3_close(db);
    db = nullptr;
}

// The default is returned but not stored, so a missing key stays missing and is not written by
// Save.
int NativePrefsStore::GetInt(const std::string& key, int defaultValue)
{
    const auto it = values.find(key);
    const int value = it == values.end() ? defaultValue : it->second;
    ServiceLog::Record("prefs", { { "op", "get" }, { "key", key }, { "default", defaultValue }, { "value", value } });
    return value;
}

// Only memory changes here. Setting a key twice before Save leaves one dirty entry, and the last
// value is the one written.
void NativePrefsStore::SetInt(const std::string& key, int value)
{
    ServiceLog::Record("prefs", { { "op", "set" }, { "key", key }, { "value", value } });
    values[key] = value;
    dirty.insert(key);
}

std::string NativePrefsStore::GetString(const std::string& key, const std::string& defaultValue)
{
    const auto it = texts.find(key);
    const std::string value = it == texts.end() ? defaultValue : it->second;
    ServiceLog::Record("prefs", { { "op", "getString" }, { "key", key }, { "default", defaultValue }, { "value", value } });
    return value;
}

void NativePrefsStore::SetString(const std::string& key, const std::string& value)
{
    ServiceLog::Record("prefs", { { "op", "setString" }, { "key", key }, { "value", value } });
    texts[key] = value;
    dirtyTexts.insert(key);
}

void NativePrefsStore::Save()
{
    ServiceLog::Record("prefs", { { "op", "save" }, { "keys", dirty.size() + dirtyTexts.size() } });
    if (!db || (dirty.empty() && dirtyTexts.empty()))
        return;
    sqlite3_stmt* upsert = nullptr;
    // IMMEDIATE takes the write lock at the start, so a busy database shows up here, after the
    // timeout, and not halfway through the rows. The keys stay dirty for the next Save.
    if (Exec(db, "BEGIN IMMEDIATE") != Status::Ok)
        return;
    bool ok
        = sqlite3_prepare_v2(db,
              "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
              -1, &upsert, nullptr)
        == SQLITE_OK;
    // Stops at the first failed row, since the transaction is then rolled back as a whole.
    for (auto it = dirty.begin(); ok && it != dirty.end(); ++it) {
        sqlite3_bind_text(upsert, 1, it->c_str(), static_cast<int>(it->size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(upsert, 2, values[*it]);
        ok = sqlite3_step(upsert) == SQLITE_DONE;
        // A statement has to be reset before new values can be bound for the next key.
        sqlite3_reset(upsert);
    }
    sqlite3_finalize(upsert);
    // Cleared because a failure above skips the second prepare; the later finalize would otherwise
    // free the same statement twice.
    upsert = nullptr;
    ok = ok
        && sqlite3_prepare_v2(db,
               "INSERT INTO prefs_text (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
               -1, &upsert, nullptr)
            == SQLITE_OK;
    for (auto it = dirtyTexts.begin(); ok && it != dirtyTexts.end(); ++it) {
        const std::string& value = texts[*it];
        sqlite3_bind_text(upsert, 1, it->c_str(), static_cast<int>(it->size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert, 2, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(upsert) == SQLITE_DONE;
        sqlite3_reset(upsert);
    }
    // Logged before the finalize and the rollback, which could replace the connection's error
    // message.
    if (!ok)
        Log::Error("Couldn't save the settings store {}: {}", path, sqlite3_errmsg(db));
    sqlite3_finalize(upsert);
    if (ok && Exec(db, "COMMIT") == Status::Ok) {
        // Forgotten only after the commit. On any failure the keys stay dirty, so a later Save
        // writes them again.
        dirty.clear();
        dirtyTexts.clear();
        return;
    }
    Exec(db, "ROLLBACK");
}

} // namespace studio
