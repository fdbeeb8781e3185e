// The settings store natively: integer keys in a SQLite database in the persistent data folder.
//
// Sets change memory at once; Save writes every changed key in one transaction with full
// synchronous writes, so a saved value survives a crash or power loss. Only a database SQLite
// itself reports as corrupt or not a database is reported in the log, moved aside (".corrupt")
// and replaced by an empty store; one that is locked by another process past the busy timeout,
// or cannot be opened or read (permissions, a folder in its place), is left untouched and the
// store works in memory for the session, with an error in the log. Only parameterised SQL
// reaches the database.
#pragma once

#include "engine/services/PrefsStore.h"

#include <map>
#include <set>
#include <string>

struct sqlite3;

namespace studio {

class NativePrefsStore final : public PrefsStore {
public:
    // How opening went: Corrupt is the only outcome that puts the file aside.
    enum class Status { Ok, Corrupt, Unavailable };

    // busyMilliseconds: how long to wait for another process's lock before working in memory.
    explicit NativePrefsStore(std::string databasePath, int busyMilliseconds = 2000);
    ~NativePrefsStore() override;
    NativePrefsStore(const NativePrefsStore&) = delete;
    NativePrefsStore& operator=(const NativePrefsStore&) = delete;

    int GetInt(const std::string& key, int defaultValue) override;
    void SetInt(const std::string& key, int value) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    void SetString(const std::string& key, const std::string& value) override;
    void Save() override;

    // Whether the database is open (false: the store works in memory only).
    bool IsPersistent() const { return db != nullptr; }

private:
    Status Open();
    Status Load();
    void Close();

    std::string path;
    int busyTimeout;
    sqlite3* db = nullptr;
    std::map<std::string, int> values;
    std::set<std::string> dirty;
    // Text settings: their own table, so the integer table keeps its shape.
    std::map<std::string, std::string> texts;
    std::set<std::string> dirtyTexts;
};

} // namespace studio
