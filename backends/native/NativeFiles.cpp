/*
 * Finds and creates the app's folders and starts other programs from argument vectors. The
 * constructor fills in whichever settings were left empty, from the environment or defaults, and
 * the path getters create their folder each time they are asked. OpenUrl and OpenPath check their
 * argument and then go through the launcher setting, which by default leads to SpawnDetached,
 * Spawn and a waiting thread.
 */
#include "backends/native/NativeFiles.h"

#include "engine/core/Log.h"
#include "engine/services/ServiceLog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace studio {

namespace {

// A variable set to an empty string counts as unset, so the fallbacks apply to both.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

std::string Home()
{
    std::string home = Env("HOME");
    return home.empty() ? std::string("/tmp") : home;
}

std::string FromEnvOr(const char* studioVar, const char* xdgVar, const std::string& xdgFallback)
{
    // The app's own variable names the whole folder and is used as it is; the XDG one names a
    // shared base, so the app's subfolder is added below.
    if (std::string v = Env(studioVar); !v.empty())
        return v;
    std::string base = Env(xdgVar);
    if (base.empty())
        base = CombinePath(Home(), xdgFallback);
    return CombinePath(base, "montage-studio");
}

} // namespace

pid_t Spawn(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions, int* error)
{
    if (argv.empty()) {
        if (error)
            *error = ENOENT;
        return -1;
    }
    // These pointers borrow the strings in argv, which must stay alive until the spawn call
    // returns. The list has to end in a null pointer.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ);
    // posix_spawnp returns its error number rather than setting errno.
    if (rc != 0) {
        if (error)
            *error = rc;
        return -1;
    }
    return pid;
}

bool WaitExitedZero(pid_t pid)
{
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR tries again. Success
    // also reaps the child, so each pid may be waited for only once.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // A child killed by a signal has no exit code and counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SpawnDetached(const std::vector<std::string>& argv, std::string* error)
{
    if (argv.empty()) {
        if (error)
            *error = "no program";
        return false;
    }
    int rc = 0;
    const pid_t pid = Spawn(argv, nullptr, &rc);
    if (pid < 0) {
        if (error)
            *error = std::strerror(rc);
        return false;
    }
    // Reaps the child whenever it ends, so no zombie is left.
    std::thread([pid] { WaitExitedZero(pid); }).detach();
    // True means the program started, not that it did its work.
    return true;
}

std::string XdgUserDir(const std::string& key, const std::string& fallback)
{
    if (std::string v = Env(("XDG_" + key + "_DIR").c_str()); !v.empty())
        return v;
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty())
        config = CombinePath(Home(), ".config");
    std::ifstream in(CombinePath(config, "user-dirs.dirs"));
    const std::string prefix = "XDG_" + key + "_DIR=\"";
    for (std::string line; std::getline(in, line);) {
        // The size test rejects a line whose only quote is the opening one, which would make the
        // length below wrap around.
        if (!line.starts_with(prefix) || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.starts_with("$HOME"))
            value = Home() + value.substr(5);
        // Relative or empty values are passed over and the search goes on.
        if (!value.empty() && value.front() == '/')
            return value;
    }
    return CombinePath(Home(), fallback);
}

bool MakeFolders(const std::string& path)
{
    if (path.empty())
        return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 steps over a leading slash: "/a/b" tries "/a", then the whole
        // path once no slash is left.
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty())
            continue;
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also what mkdir reports for a plain file, so the last check makes sure the path is
    // a folder.
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

NativeFiles::NativeFiles(NativeFilesSettings s)
    : settings(std::move(s))
{
    if (settings.cacheDir.empty())
        settings.cacheDir = FromEnvOr("STUDIO_CACHE_DIR", "XDG_CACHE_HOME", ".cache");
    if (settings.dataDir.empty())
        settings.dataDir = FromEnvOr("STUDIO_DATA_DIR", "XDG_DATA_HOME", ".local/share");
    if (settings.desktopDir.empty()) {
        settings.desktopDir = Env("STUDIO_DESKTOP_DIR");
        if (settings.desktopDir.empty())
            settings.desktopDir = XdgUserDir("DESKTOP", "Desktop");
    }
    if (!settings.launcher)
        settings.launcher = [](const std::vector<std::string>& argv) {
            std::string error;
            if (SpawnDetached(argv, &error))
                return true;
            Log::Warning("Couldn't start {}: {}", argv.front(), error);
            return false;
        };
}

std::string NativeFiles::Ensure(const std::string& path)
{
    if (!MakeFolders(path))
        Log::Error("Couldn't make the folder {}: {}", path, std::strerror(errno));
    // The path comes back even when the folder could not be made; callers learn of it only through
    // the log.
    return path;
}

std::string NativeFiles::TemporaryCachePath() { return Ensure(settings.cacheDir); }
std::string NativeFiles::PersistentDataPath() { return Ensure(settings.dataDir); }
std::string NativeFiles::DesktopPath() { return Ensure(settings.desktopDir); }

bool NativeFiles::WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes)
{
    return WriteAllBytesRecorded(path, bytes);
}

bool NativeFiles::OpenUrl(const std::string& url)
{
    // A refused address never reaches the launcher but is still recorded, with opened false.
    bool opened = AllowUrlToOpen(url);
    // A checked address starts with its scheme, so the opener never reads it as an option.
    if (opened)
        opened = settings.launcher({ "xdg-open", url });
    ServiceLog::Record("url", { { "url", url }, { "opened", opened } });
    return opened;
}

bool NativeFiles::OpenPath(const std::string& path)
{
    struct stat st { };
    // The leading slash also keeps the opener from reading the path as an option. A refusal
    // returns before anything is recorded.
    if (path.empty() || path.front() != '/' || ::stat(path.c_str(), &st) != 0) {
        Log::Warning("Refused to open \"{}\": not an existing absolute path.", path);
        return false;
    }
    const bool opened = settings.launcher({ "xdg-open", path });
    ServiceLog::Record("url", { { "url", "file://" + path }, { "opened", opened } });
    return opened;
}

} // namespace studio
