/*
 * Holds the store that the whole program shares, and an in-memory implementation of it. The
 * in-memory store does its work inside the call, encoding included, and posts just the answer
 * through MainThread, so the callback runs after the call has returned. Saves and project calls
 * also leave an entry in ServiceLog.
 */
#include "engine/services/DraftStore.h"

#include "engine/core/MainThread.h"
#include "engine/services/ServiceLog.h"

namespace studio {

namespace {
std::shared_ptr<DraftStore>& Installed()
{
    static std::shared_ptr<DraftStore> store;
    return store;
}
} // namespace

DraftStore& DraftStore::Current()
{
    // Also covers Install with a null pointer: the next call here makes a fresh, empty memory
    // store.
    if (!Installed())
        Installed() = std::make_shared<MemoryDraftStore>();
    return *Installed();
}

void DraftStore::Install(std::shared_ptr<DraftStore> store) { Installed() = std::move(store); }

void MemoryDraftStore::Save(Encoder encode, SaveDone done)
{
    StoredZlibCompressor compressor;
    std::vector<uint8_t> bytes = encode(compressor);
    // An encoder that returns no bytes leaves the earlier draft in place and answers Failed.
    const bool ok = !bytes.empty();
    if (ok)
        stored = std::move(bytes);
    ServiceLog::Record("draft", {{"op", "save"}, {"ok", ok}});
    if (done)
        MainThread::Post([done, ok] { done(ok ? DraftSaveResult::Saved : DraftSaveResult::Failed, ok ? "" : "nothing to store"); });
}

void MemoryDraftStore::Load(Loaded done)
{
    auto copy = stored;
    if (done)
        MainThread::Post([done, copy = std::move(copy)]() mutable { done(std::move(copy)); });
}

void MemoryDraftStore::PutAside()
{
    putAside = std::move(stored);
    // Moving from an optional leaves it engaged, so without the reset Load would still hand out a
    // draft.
    stored.reset();
}

void MemoryDraftStore::SaveProject(const std::string& fileName, Encoder encode, ProjectSaved done)
{
    StoredZlibCompressor compressor;
    savedProjects.emplace_back(fileName, encode(compressor));
    ServiceLog::Record("project", {{"op", "save"}, {"name", fileName}});
    if (done)
        MainThread::Post([done, fileName] { done(true, fileName); });
}

void MemoryDraftStore::OpenProject(ProjectOpened done)
{
    std::optional<std::vector<uint8_t>> next;
    // An empty queue and a queued empty optional both come out as cancelled.
    if (!queuedProjects.empty()) {
        next = std::move(queuedProjects.front());
        queuedProjects.erase(queuedProjects.begin());
    }
    ServiceLog::Record("project", {{"op", "open"}, {"cancelled", !next.has_value()}});
    if (done)
        MainThread::Post([done, next = std::move(next)]() mutable {
            const std::string name = next ? "project.montage" : "";
            done(std::move(next), name);
        });
}

} // namespace studio
