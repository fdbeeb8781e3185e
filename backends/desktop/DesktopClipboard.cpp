/*
 * Finds the picture file a paste refers to. The clipboard text is first read as a local path or
 * file URI, and an existing regular file is used where it lies. Otherwise a clipboard tool is run
 * as a child process with its output sent to a file in the given folder, and the first tool that
 * succeeds decides the result.
 */
#include "backends/desktop/DesktopClipboard.h"

#include "backends/native/NativeFiles.h"
#include "engine/core/Log.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace studio {

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for other characters, so callers can test
// and convert with the same function.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Runs argv with its output into the file; true when it exited with 0 and wrote something.
bool RunInto(const std::vector<std::string>& argv, const std::string& path)
{
    // Truncating drops what an earlier tool or paste left, so the size check below sees only this
    // run's output. The descriptor closes on exec, and the child keeps just the copy made as its
    // standard output.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const pid_t pid = Spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    if (pid < 0)
        return false;
    struct stat st {};
    // The wait comes first: until the child has exited, the size may still be growing.
    return WaitExitedZero(pid) && ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

} // namespace

std::optional<std::string> PathFromClipboardText(std::string_view text)
{
    // A file manager may list several files, one per line; only the first counts.
    text = text.substr(0, text.find_first_of("\r\n"));
    if (text.starts_with("file://")) {
        text.remove_prefix(7);
        // Nine characters are removed, not ten, so the slash that starts the path stays:
        // "localhost/tmp/a.png" becomes "/tmp/a.png".
        if (text.starts_with("localhost/"))
            text.remove_prefix(9);
        if (!text.starts_with('/'))
            return std::nullopt; // another machine's file
        std::string path;
        for (size_t i = 0; i < text.size(); ++i) {
            // Two hex digits make one byte: in "a%20b", 2 * 16 + 0 = 32, a space. A percent sign
            // without two hex digits after it is kept as it is.
            if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
                path += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
                i += 2;
            } else {
                path += text[i];
            }
        }
        // An escaped zero byte would end the path early in C file calls, so such a path is
        // refused.
        return path.find('\0') == std::string::npos ? std::optional(path) : std::nullopt;
    }
    if (text.starts_with('/'))
        return std::string(text);
    return std::nullopt;
}

std::optional<std::string> PastedPictureFile(std::string_view clipboardText, const std::string& folder)
{
    if (auto path = PathFromClipboardText(clipboardText)) {
        // With an error code the check reports trouble as false instead of throwing, and the paste
        // goes on to the image data.
        std::error_code ec;
        if (std::filesystem::is_regular_file(*path, ec))
            return path;
    }
    // The name is fixed, so a new paste overwrites the file of the previous one.
    const std::string file = (std::filesystem::path(folder) / "pasted-picture").string();
    // The session's own tool first; each gives nothing (and fails) when no image is offered.
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    const std::vector<std::vector<std::string>> tools = wayland
        ? std::vector<std::vector<std::string>> {{"wl-paste", "--no-newline", "--type", "image/png"},
              {"xclip", "-selection", "clipboard", "-target", "image/png", "-out"}}
        : std::vector<std::vector<std::string>> {{"xclip", "-selection", "clipboard", "-target", "image/png", "-out"}};
    for (const auto& tool : tools)
        if (RunInto(tool, file))
            return file;
    std::error_code ec;
    // A failed tool leaves an empty or partial file behind, which is removed here.
    std::filesystem::remove(file, ec);
    Log::Info("Nothing to paste: the clipboard holds no picture.");
    return std::nullopt;
}

} // namespace studio
