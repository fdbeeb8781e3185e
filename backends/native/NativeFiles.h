// Files and links natively: XDG folders, atomic whole-file writes, and the desktop's URL opener.
//
// Folders (each made on first use):
//   temporary cache  $STUDIO_CACHE_DIR, else $XDG_CACHE_HOME/montage-studio, else ~/.cache/montage-studio
//   persistent data  $STUDIO_DATA_DIR, else $XDG_DATA_HOME/montage-studio, else ~/.local/share/montage-studio
//   desktop          $STUDIO_DESKTOP_DIR, else the XDG desktop folder (user-dirs.dirs), else ~/Desktop
// Settings given to the constructor win over the environment, so tests point them at temp folders.
// URLs open with xdg-open, started without a shell from an argument vector; only http and
// https addresses are passed on.
#pragma once

#include "engine/services/Files.h"

#include <spawn.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace studio {

// Starts a program from an argument vector (argv[0] looked up in PATH), without a shell, with
// the given file actions (or none). Its pid, or -1 with the error number in *error.
pid_t Spawn(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions, int* error = nullptr);
// Waits for a started program to end; true when it exited with 0.
bool WaitExitedZero(pid_t pid);

// Starts a program as Spawn does, without waiting for it. False, with the reason in *error, when it could not be started.
bool SpawnDetached(const std::vector<std::string>& argv, std::string* error = nullptr);

// An XDG user folder by its key ("DESKTOP", "PICTURES"): $XDG_<KEY>_DIR, else the entry of
// ~/.config/user-dirs.dirs, else ~/fallback.
std::string XdgUserDir(const std::string& key, const std::string& fallback);
// Makes a folder and its parents; false when it cannot be made.
bool MakeFolders(const std::string& path);

struct NativeFilesSettings {
    std::string cacheDir;
    std::string dataDir;
    std::string desktopDir;
    // Starts the opener; by default SpawnDetached. Tests put a recorder here.
    std::function<bool(const std::vector<std::string>& argv)> launcher;
};

class NativeFiles final : public Files {
public:
    explicit NativeFiles(NativeFilesSettings settings = {});

    std::string TemporaryCachePath() override;
    std::string PersistentDataPath() override;
    std::string DesktopPath() override;
    bool WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes) override;
    bool OpenUrl(const std::string& url) override;

    // Opens a folder or file with the desktop's opener (the share sheet's "Other").
    bool OpenPath(const std::string& path);

private:
    std::string Ensure(const std::string& path);
    NativeFilesSettings settings;
};

} // namespace studio
