/*
 * Queues drafts and projects to be encoded when the page is idle, one job per idle call, and
 * passes the bytes to the page's script. Calls to the page carry a request number, and the
 * exported functions at the end bring the answer back under that number to find its callback. Only
 * one draft is being stored at a time: running holds back the next idle call until Saved arrives.
 * Reads asked for meanwhile wait in loadsAfterSaves.
 */
#include "backends/web/WebDraftStore.h"

#include "backends/web/WebZlibCompressor.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/services/ServiceLog.h"

#include <emscripten/emscripten.h>

extern "C" {
void studio_run_when_idle();
void studio_draft_put(int request, const uint8_t* bytes, int length);
void studio_draft_get(int request);
void studio_draft_put_aside();
void studio_draft_delete();
void studio_draft_take_over();
void studio_project_download(const char* name, const uint8_t* bytes, int length);
void studio_project_open(int request);
}

namespace studio {

namespace {
// The store the exported C functions reach; the one constructed last.
WebDraftStore* gStore = nullptr;
}

WebDraftStore::WebDraftStore() { gStore = this; }

// Called after every change to the queues. It asks the page for an idle call only if there is
// work, none is already asked for and no draft is being stored, so repeated calls are harmless.
void WebDraftStore::ScheduleIdle()
{
    waiting = waitingDraft.has_value() || !waitingProjects.empty();
    if (idleScheduled || running || !waiting)
        return;
    idleScheduled = true;
    studio_run_when_idle();
}

void WebDraftStore::Save(Encoder encode, SaveDone done)
{
    // Replaces a draft that has not been encoded yet, along with its callback: of three saves
    // before the idle call, only the third is stored.
    waitingDraft = Job{std::move(encode), std::move(done), "", nullptr};
    ScheduleIdle();
}

void WebDraftStore::SaveProject(const std::string& fileName, Encoder encode, ProjectSaved done)
{
    // Projects queue up instead, and each one is downloaded. done must be set, because RunIdle
    // tells a project from a draft by it.
    waitingProjects.push_back(Job{std::move(encode), nullptr, fileName, std::move(done)});
    ScheduleIdle();
}

void WebDraftStore::RunIdle()
{
    idleScheduled = false;
    Job job;
    if (!waitingProjects.empty()) {
        job = std::move(waitingProjects.front());
        waitingProjects.erase(waitingProjects.begin());
    } else if (waitingDraft) {
        job = std::move(*waitingDraft);
        waitingDraft.reset();
    } else {
        waiting = false;
        LoadWhenIdle();
        return;
    }
    WebZlibCompressor compressor;
    const std::vector<uint8_t> bytes = job.encode(compressor);
    // Frees whatever the encoder captured before the bytes are handed on.
    job.encode = nullptr;
    if (job.projectDone) {
        if (!bytes.empty())
            studio_project_download(job.projectName.c_str(), bytes.data(), static_cast<int>(bytes.size()));
        ServiceLog::Record("project", {{"op", "save"}, {"name", job.projectName}, {"ok", !bytes.empty()}});
        MainThread::Post([done = job.projectDone, ok = !bytes.empty(), name = job.projectName] {
            done(ok, ok ? name : "the montage could not be encoded");
        });
        // First brings waiting up to date, then LoadWhenIdle checks whether the held reads may go.
        ScheduleIdle();
        LoadWhenIdle();
        return;
    }
    // Nothing to store: the page is not asked and running stays false, so the next job can be
    // scheduled at once.
    if (bytes.empty()) {
        if (job.saveDone)
            MainThread::Post([done = job.saveDone] { done(DraftSaveResult::Failed, "the montage could not be encoded"); });
        ScheduleIdle();
        LoadWhenIdle();
        return;
    }
    running = true;
    const int request = nextRequest++;
    // Filed before the page is called, so the answer finds its callback.
    saving[request] = job.saveDone;
    studio_draft_put(request, bytes.data(), static_cast<int>(bytes.size()));
}

void WebDraftStore::TakeOver() { studio_draft_take_over(); }

void WebDraftStore::Saved(int request, int status)
{
    running = false;
    SaveDone done = saving[request];
    saving.erase(request);
    // Any other status, 2 for example, counts as Failed.
    const DraftSaveResult result = status == 0 ? DraftSaveResult::Saved
                                   : status == 1 ? DraftSaveResult::NoSpace
                                   : status == 3 ? DraftSaveResult::MovedOn
                                                 : DraftSaveResult::Failed;
    ServiceLog::Record("draft", {{"op", "save"}, {"ok", status == 0}, {"movedOn", status == 3}});
    // The page has one thread, so this is the main thread already. A stored draft is answered at
    // once: nothing on screen changes, so it needs no frame of its own (frames run on demand).
    if (done && result == DraftSaveResult::Saved)
        done(result, "");
    else if (done)
        MainThread::Post([done, result] {
            done(result, result == DraftSaveResult::MovedOn ? "another tab stored a newer draft" : "the browser refused to store it");
        });
    // If done has just called Save, the idle call is already asked for and this adds no second
    // one.
    ScheduleIdle();
    LoadWhenIdle();
}

void WebDraftStore::Load(DraftStore::Loaded done)
{
    const int request = nextRequest++;
    loading[request] = std::move(done);
    // A save still waiting or being stored (the editor just left) is what the next start must
    // find: the read waits for it.
    if (Busy()) {
        loadsAfterSaves.push_back(request);
        return;
    }
    studio_draft_get(request);
}

void WebDraftStore::LoadWhenIdle()
{
    if (Busy())
        return;
    // Taken into a local list, so a Load made during the loop cannot disturb it; clear makes sure
    // the moved-from member is empty.
    const std::vector<int> requests = std::move(loadsAfterSaves);
    loadsAfterSaves.clear();
    for (int request : requests)
        studio_draft_get(request);
}

void WebDraftStore::Loaded(int request, const uint8_t* bytes, int length, bool found)
{
    auto done = loading[request];
    loading.erase(request);
    std::optional<std::vector<uint8_t>> draft;
    // A draft found with length 0 gives an empty vector, which stays distinct from nullopt for
    // none found. The bytes are copied because the callback runs later.
    if (found)
        draft = std::vector<uint8_t>(bytes, bytes + std::max(length, 0));
    ServiceLog::Record("draft", {{"op", "load"}, {"found", found}});
    if (done)
        MainThread::Post([done, draft = std::move(draft)]() mutable { done(std::move(draft)); });
}

// Like Delete, this expects no answer from the page: the record says that it was asked for, not
// how it ended.
void WebDraftStore::PutAside()
{
    studio_draft_put_aside();
    ServiceLog::Record("draft", {{"op", "putAside"}});
}

void WebDraftStore::Delete()
{
    studio_draft_delete();
    ServiceLog::Record("draft", {{"op", "delete"}});
}

void WebDraftStore::OpenProject(ProjectOpened done)
{
    const int request = nextRequest++;
    opening[request] = std::move(done);
    studio_project_open(request);
}

// Null bytes or a negative length mean that no file was chosen, and done gets nullopt; an empty
// file with non-null bytes still counts as opened. The name is copied too, for the posted
// callback.
void WebDraftStore::Opened(int request, const uint8_t* bytes, int length, const char* name)
{
    auto done = opening[request];
    opening.erase(request);
    std::optional<std::vector<uint8_t>> file;
    if (bytes && length >= 0)
        file = std::vector<uint8_t>(bytes, bytes + length);
    const std::string about = name ? name : "";
    ServiceLog::Record("project", {{"op", "open"}, {"cancelled", !file.has_value()}});
    if (done)
        MainThread::Post([done, file = std::move(file), about]() mutable { done(std::move(file), about); });
}

} // namespace studio

extern "C" {

// The page's way back into the store, under plain C names that EMSCRIPTEN_KEEPALIVE keeps in the
// build. Like the three below, it does nothing until a store exists.
EMSCRIPTEN_KEEPALIVE void studio_idle()
{
    if (studio::gStore)
        studio::gStore->RunIdle();
}

EMSCRIPTEN_KEEPALIVE void studio_draft_saved(int request, int status)
{
    if (studio::gStore)
        studio::gStore->Saved(request, status);
}

EMSCRIPTEN_KEEPALIVE void studio_draft_loaded(int request, const uint8_t* bytes, int length, int found)
{
    if (studio::gStore)
        studio::gStore->Loaded(request, bytes, length, found != 0);
}

EMSCRIPTEN_KEEPALIVE void studio_project_opened(int request, const uint8_t* bytes, int length, const char* name)
{
    if (studio::gStore)
        studio::gStore->Opened(request, bytes, length, name);
}

} // extern "C"
