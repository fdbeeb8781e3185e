/*
 * Saves drafts and projects on one worker thread, and loads, deletes or sets aside the draft on
 * the caller's thread. Save and SaveProject hand a job to Enqueue, which fills a one-place draft
 * slot or a project queue; Run takes jobs from both, encodes and writes them, and posts the
 * answers to the main thread. One mutex guards the slot, the queue, the two flags and the writer.
 * Load, PutAside and Delete wait for the worker to go idle before they touch the draft file.
 */
#include "backends/native/NativeDraftStore.h"

#include "backends/native/DeflateCompressor.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/services/Files.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/Services.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace studio {

namespace fs = std::filesystem;

namespace {

std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path, std::string* error)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) {
        if (error)
            *error = ec.message();
        return std::nullopt;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory. A file of
    // exactly the limit passes; the shift by 20 turns the bytes back into 600 for the message.
    if (size > NativeDraftStore::kMaxFileBytes) {
        if (error)
            *error = "the file is larger than " + std::to_string(NativeDraftStore::kMaxFileBytes >> 20) + " MB";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // A read that ends early also fails, so a file that shrank since its size was taken is an
    // error, not a short result. An empty file succeeds and gives an empty vector.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        if (error)
            *error = "the file cannot be read";
        return std::nullopt;
    }
    return bytes;
}

// A free name in the folder: "name.montage", else "name 2.montage", ...
std::string FreePath(const std::string& folder, const std::string& fileName)
{
    const fs::path base(fileName);
    // Only the last extension is split off: "a.b.montage" becomes "a.b 2.montage".
    const std::string stem = base.stem().string(), ext = base.extension().string();
    fs::path candidate = fs::path(folder) / fileName;
    for (int n = 2; fs::exists(candidate) && n < 10000; ++n)
        candidate = fs::path(folder) / (stem + " " + std::to_string(n) + ext);
    return candidate.string();
}

} // namespace

NativeDraftStore::NativeDraftStore(std::string draft, std::string projects)
    : draftFolder(std::move(draft)), projectsFolder(std::move(projects)),
      writer([](const std::string& path, std::span<const uint8_t> bytes, std::string* error, int* errorNumber) {
          return WriteFileAtomically(path, bytes, error, errorNumber);
      })
{
    // A save killed before its rename leaves its temporary file behind; the draft itself is whole.
    std::error_code ec;
    // The leading dot in the prefix keeps "draft.montage" itself from matching. This runs before
    // the worker starts, so it cannot delete a temporary file that this store is writing. A
    // missing folder sets ec and the loop is skipped.
    for (fs::directory_iterator it(draftFolder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(".draft.montage.", 0) == 0)
            fs::remove(it->path(), ec);
    // Started last, once every member that Run reads has been initialised.
    worker = std::thread([this] { Run(); });
}

NativeDraftStore::~NativeDraftStore()
{
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep. The join then lasts until Run has emptied both queues.
        stopping = true;
    }
    wake.notify_all();
    worker.join();
}

std::string NativeDraftStore::DraftPath() const { return (fs::path(draftFolder) / "draft.montage").string(); }

void NativeDraftStore::SetWriter(Writer w)
{
    std::lock_guard lock(mutex);
    writer = std::move(w);
}

bool NativeDraftStore::Busy() const
{
    // False means the files are written; the posted callbacks may still be waiting for the main
    // thread.
    std::lock_guard lock(mutex);
    return running || waitingDraft || !waitingProjects.empty();
}

void NativeDraftStore::WaitIdle()
{
    std::unique_lock lock(mutex);
    // Must not be called from the worker, for example inside an encoder: it would wait for its own
    // running flag to clear.
    idle.wait(lock, [this] { return !running && !waitingDraft && waitingProjects.empty(); });
}

void NativeDraftStore::Enqueue(Job job)
{
    {
        std::lock_guard lock(mutex);
        // Projects are all kept, in order. A replaced draft job goes without its SaveDone being
        // called, so callers cannot count on one answer per Save.
        if (job.project)
            waitingProjects.push_back(std::move(job));
        else
            waitingDraft = std::move(job); // a waiting draft save is replaced by the newer one
    }
    wake.notify_all();
}

void NativeDraftStore::Save(Encoder encode, SaveDone done)
{
    Enqueue(Job{std::move(encode), DraftPath(), false, std::move(done), nullptr});
}

void NativeDraftStore::SaveProject(const std::string& fileName, Encoder encode, ProjectSaved done)
{
    Job job{std::move(encode), "", true, nullptr, std::move(done)};
    job.path = fileName; // the folder and a free name are chosen when it is written
    Enqueue(std::move(job));
}

void NativeDraftStore::Run()
{
    DeflateCompressor compressor;
    for (;;) {
        Job job;
        Writer write;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || waitingDraft || !waitingProjects.empty(); });
            // Projects go first, oldest first, and the draft follows once their queue is empty.
            if (!waitingProjects.empty()) {
                job = std::move(waitingProjects.front());
                waitingProjects.erase(waitingProjects.begin());
            } else if (waitingDraft) {
                job = std::move(*waitingDraft);
                waitingDraft.reset();
            } else {
                return; // stopping, nothing left
            }
            // Set in the same locked section that takes the job, so WaitIdle never sees an empty
            // queue while a job is in hand.
            running = true;
            // Copied so that encoding and writing run without the lock; SetWriter takes effect
            // from the next job.
            write = writer;
        }
        const std::vector<uint8_t> bytes = job.encode ? job.encode(compressor) : std::vector<uint8_t>{};
        std::string error;
        int errorNumber = 0;
        bool ok = false;
        std::string path = job.path;
        // Empty output counts as a failed encode: nothing is written, the old file stays, and
        // errorNumber remains 0, which gives Failed.
        if (bytes.empty()) {
            error = "the montage could not be encoded";
        } else {
            const std::string folder = job.project ? projectsFolder : draftFolder;
            std::error_code ec;
            fs::create_directories(folder, ec);
            // Chosen just before writing, on the only writing thread, so two queued saves of
            // "trip.montage" become "trip.montage" and "trip 2.montage".
            if (job.project)
                path = FreePath(folder, job.path);
            ok = write(path, bytes, &error, &errorNumber);
        }
        if (!ok)
            Log::Warning("Couldn't save {}: {}", job.project ? "the project" : "the draft", error);
        const DraftSaveResult result = ok ? DraftSaveResult::Saved
                                     : errorNumber == ENOSPC || errorNumber == EDQUOT ? DraftSaveResult::NoSpace
                                                                                      : DraftSaveResult::Failed;
        // The encoder holds pictures the scene shares (with GPU textures): it is let go of on the
        // main thread.
        MainThread::Post([keep = std::move(job.encode)] {});
        // Posted before running is cleared, so once WaitIdle returns the answers are already
        // queued. The callbacks hold copies and no pointer to the store, so they may outlive it.
        if (job.saveDone)
            MainThread::Post([done = job.saveDone, result, error] { done(result, error); });
        if (job.projectDone)
            MainThread::Post([done = job.projectDone, ok, path, error] { done(ok, ok ? path : error); });
        {
            std::lock_guard lock(mutex);
            running = false;
        }
        idle.notify_all();
    }
}

void NativeDraftStore::Load(Loaded done)
{
    // Reading happens once at start, after any save of this run finished.
    WaitIdle();
    // Three outcomes reach the callback: no value when there is no draft, an empty vector when it
    // cannot be read, otherwise its bytes.
    std::optional<std::vector<uint8_t>> bytes;
    if (fs::exists(DraftPath())) {
        std::string error;
        bytes = ReadWhole(DraftPath(), &error);
        if (!bytes) {
            // Unreadable as a file: hand over nothing, but an empty value so it is put aside.
            Log::Warning("Couldn't read the draft: {}", error);
            bytes = std::vector<uint8_t>{};
        }
    }
    ServiceLog::Record("draft", {{"op", "load"}, {"found", bytes.has_value()}});
    MainThread::Post([done, bytes = std::move(bytes)]() mutable { done(std::move(bytes)); });
}

void NativeDraftStore::PutAside()
{
    WaitIdle();
    std::error_code ec;
    std::string target;
    for (int n = 1; n < 10000; ++n) {
        target = (fs::path(draftFolder) / ("draft-unreadable-" + std::to_string(n) + ".montage")).string();
        if (!fs::exists(target))
            break;
    }
    // When the rename fails the draft is removed instead, so the next start does not meet the same
    // unreadable file.
    fs::rename(DraftPath(), target, ec);
    if (ec)
        fs::remove(DraftPath(), ec);
    ServiceLog::Record("draft", {{"op", "putAside"}, {"path", target}});
}

void NativeDraftStore::Delete()
{
    // Without the wait, a queued save could write the draft again after it was removed.
    WaitIdle();
    std::error_code ec;
    fs::remove(DraftPath(), ec);
    ServiceLog::Record("draft", {{"op", "delete"}});
}

void NativeDraftStore::OpenProject(ProjectOpened done)
{
    Services::Gallery().PickImage(
        [done](std::optional<std::string> path) {
            if (!path) {
                done(std::nullopt, "");
                return;
            }
            std::string error;
            auto bytes = ReadWhole(*path, &error);
            // The second argument is the file name on success and the reason on failure. It is
            // worked out before bytes is moved from.
            const std::string about = bytes ? fs::path(*path).filename().string() : error;
            done(std::move(bytes), about);
        },
        "Open a project", "application/zip");
}

} // namespace studio
