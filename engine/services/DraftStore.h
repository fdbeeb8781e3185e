// Where the montage being edited is kept between runs (the draft), and project files.
//
// The draft is one stored value that is replaced whole: Save encodes off the frame (a worker
// thread natively, idle time in the browser) and swaps the stored value for the new one only
// once all of it is stored (natively a new file, flushed, renamed over the old one; in the
// browser one IndexedDB transaction), so a reader finds the old draft or the new one, never a
// mixture. While one save runs, a newer one waits; a waiting save is replaced by a newer one.
// Where several instances of the app share one draft (tabs of one browser), a save finds it moved
// on (MovedOn, nothing stored) when another instance stored it after this one last read or stored
// it: an older montage never replaces a newer one unasked. Answers arrive on the main thread
// (MainThread::Post).
//
// Project files are written and read whole: natively in the user's documents folder and through
// the desktop's file chooser, in the browser as a download and through the page's file input.
#pragma once

#include "engine/gfx/PngEncoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace studio {

enum class DraftSaveResult { Saved, NoSpace, MovedOn, Failed };

class DraftStore {
public:
    // Makes the bytes to store; runs off the frame with a compressor of its own. Empty: nothing
    // is stored and the save fails.
    using Encoder = std::function<std::vector<uint8_t>(ZlibCompressor&)>;
    using SaveDone = std::function<void(DraftSaveResult, const std::string& error)>;
    using Loaded = std::function<void(std::optional<std::vector<uint8_t>>)>;
    using ProjectSaved = std::function<void(bool ok, const std::string& whereOrError)>;
    using ProjectOpened = std::function<void(std::optional<std::vector<uint8_t>>, const std::string& nameOrError)>;

    virtual ~DraftStore() = default;
    virtual void Save(Encoder encode, SaveDone done) = 0;
    // The stored draft, or none.
    virtual void Load(Loaded done) = 0;
    // Moves an unreadable draft out of the way (kept for inspection), so the next start is clean.
    virtual void PutAside() = 0;
    virtual void Delete() = 0;
    // Whether a save is running or waiting.
    virtual bool Busy() const = 0;
    // The next save replaces the stored draft even where it moved on (the user chose this one).
    virtual void TakeOver() {}
    // Whether the caller should encode the pictures ahead through the background PNG encoder
    // (BackgroundPngEncoder.h) and hand them in a cache, so the encoder only packs them: the
    // browser, whose encoder runs on the page's one thread.
    virtual bool EncodesPicturesAhead() const { return false; }

    // Encodes off the frame like Save and writes a project file of that name.
    virtual void SaveProject(const std::string& fileName, Encoder encode, ProjectSaved done) = 0;
    // Asks the user for a project file; none when cancelled.
    virtual void OpenProject(ProjectOpened done) = 0;

    // The installed store; an in-memory one until a backend installs its own.
    static DraftStore& Current();
    static void Install(std::shared_ptr<DraftStore> store);
};

// Keeps the draft in memory and encodes on the calling thread: for tests and targets without
// storage. A project opened from it is the one queued with QueueProject.
class MemoryDraftStore : public DraftStore {
public:
    void Save(Encoder encode, SaveDone done) override;
    void Load(Loaded done) override;
    void PutAside() override;
    void Delete() override { stored.reset(); }
    bool Busy() const override { return false; }
    void SaveProject(const std::string& fileName, Encoder encode, ProjectSaved done) override;
    void OpenProject(ProjectOpened done) override;

    std::optional<std::vector<uint8_t>> stored;
    std::optional<std::vector<uint8_t>> putAside;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> savedProjects;
    std::vector<std::optional<std::vector<uint8_t>>> queuedProjects;
};

} // namespace studio
