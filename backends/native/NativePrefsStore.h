// The settings store natively: integer keys in a SQLite database in the persistent data folder.
//
// Sets change memory at once; Save writes every changed key in one transaction with full
// synchronous writes, so a saved value survives a crash or power loss. A database that is
// corrupt or not a database is reported in the log, moved aside (".corrupt") and replaced by an
// empty store; one that cannot be opened at all (no permission) leaves the store working in
// memory, with an error in the log. Only parameterised SQL reaches the database.
#pragma once

#include "engine/services/PrefsStore.h"

#include <map>
#include <set>
#include <string>

struct sqlite3;

namespace studio {

class NativePrefsStore final : public PrefsStore {
public:
    explicit NativePrefsStore(std::string databasePath);
    ~NativePrefsStore() override;
    NativePrefsStore(const NativePrefsStore&) = delete;
    NativePrefsStore& operator=(const NativePrefsStore&) = delete;

    int GetInt(const std::string& key, int defaultValue) override;
    void SetInt(const std::string& key, int value) override;
    void Save() override;

    // Whether the database is open (false: the store works in memory only).
    bool IsPersistent() const { return db != nullptr; }

private:
    bool Open();
    bool Load();
    void Close();

    std::string path;
    sqlite3* db = nullptr;
    std::map<std::string, int> values;
    std::set<std::string> dirty;
};

} // namespace studio
