// The draft and project files in the browser.
//
// The draft is one IndexedDB record ("MontageStudioDrafts" / "drafts" / "current"), replaced in
// one transaction, so a closed or killed tab leaves the old draft or the new one. The pictures of
// an autosave come encoded ahead (deflated in a Web Worker); what is left, packing them into the
// file, runs in the page's idle time (requestIdleCallback), between frames; a quota error
// answers NoSpace. Each stored record carries a stamp of the tab that stored it; a tab stores
// only over the record it last read or stored (else MovedOn), in the same transaction. An unreadable draft is moved to a record of its own ("unreadable-<time>").
// Project files are downloaded, and opened through a file input of their own.
#pragma once

#include "engine/services/DraftStore.h"

#include <map>

namespace studio {

class WebDraftStore final : public DraftStore {
public:
    WebDraftStore();
    void Save(Encoder encode, SaveDone done) override;
    void Load(Loaded done) override;
    void PutAside() override;
    void Delete() override;
    bool Busy() const override { return running || waiting; }
    void TakeOver() override;
    bool EncodesPicturesAhead() const override { return true; }
    void SaveProject(const std::string& fileName, Encoder encode, ProjectSaved done) override;
    void OpenProject(ProjectOpened done) override;

    // Answers from the page.
    void RunIdle();
    void Saved(int request, int status);
    void Loaded(int request, const uint8_t* bytes, int length, bool found);
    void Opened(int request, const uint8_t* bytes, int length, const char* name);

private:
    struct Job {
        Encoder encode;
        SaveDone saveDone;
        std::string projectName;
        ProjectSaved projectDone;
    };
    void ScheduleIdle();
    // Reads asked for while saving, once no save is waiting or being stored.
    void LoadWhenIdle();
    std::vector<int> loadsAfterSaves;

    std::optional<Job> waitingDraft;
    std::vector<Job> waitingProjects;
    bool running = false;
    bool waiting = false;
    bool idleScheduled = false;
    int nextRequest = 1;
    std::map<int, SaveDone> saving;
    std::map<int, DraftStore::Loaded> loading;
    std::map<int, ProjectOpened> opening;
};

} // namespace studio
