// The draft and project files natively.
//
// The draft is one file, "draft.montage", in its folder (the app's persistent data folder).
// Saves run on one worker thread: encode with the worker's own libdeflate compressor, then write
// a temporary file beside the draft, flush it and rename it over the draft (WriteFileAtomically),
// so a process killed at any point leaves the old draft or the new one. A full disk leaves the
// old draft and answers NoSpace. An unreadable draft is put aside as "draft-unreadable-N.montage".
// The destructor finishes the running and the waiting save, so leaving the app keeps the last
// change.
//
// Project files are written into the projects folder (the desktop folder by default) under the
// given name, never over an existing file (a number is added); opening asks the gallery's file
// picker (zenity on the desktop, queued answers in scenarios) and reads the file whole, up to a
// size limit.
#pragma once

#include "engine/services/DraftStore.h"

#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>

namespace studio {

class NativeDraftStore final : public DraftStore {
public:
    // Writes the bytes atomically; false with the reason and errno on failure.
    using Writer = std::function<bool(const std::string& path, std::span<const uint8_t> bytes, std::string* error, int* errorNumber)>;

    NativeDraftStore(std::string draftFolder, std::string projectsFolder);
    ~NativeDraftStore() override;
    NativeDraftStore(const NativeDraftStore&) = delete;
    NativeDraftStore& operator=(const NativeDraftStore&) = delete;

    void Save(Encoder encode, SaveDone done) override;
    void Load(Loaded done) override;
    void PutAside() override;
    void Delete() override;
    bool Busy() const override;
    void SaveProject(const std::string& fileName, Encoder encode, ProjectSaved done) override;
    void OpenProject(ProjectOpened done) override;

    std::string DraftPath() const;
    // Blocks until no save runs or waits (tests).
    void WaitIdle();
    // Replaces the atomic file writer (tests inject failures with it).
    void SetWriter(Writer writer);

    static constexpr size_t kMaxFileBytes = size_t{600} << 20;

private:
    struct Job {
        Encoder encode;
        std::string path;
        bool project = false;
        SaveDone saveDone;
        ProjectSaved projectDone;
    };
    void Run();
    void Enqueue(Job job);

    std::string draftFolder;
    std::string projectsFolder;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::optional<Job> waitingDraft;
    std::vector<Job> waitingProjects;
    bool running = false;
    bool stopping = false;
    Writer writer;
    std::thread worker;
};

} // namespace studio
