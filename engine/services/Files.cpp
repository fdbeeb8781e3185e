/*
 * Checks web addresses before they are opened, joins paths, reads a bounded file into memory and
 * replaces a file in one step. AllowUrlToOpen puts a log warning on top of the plain test in
 * IsOpenableUrl. Writes are layered the same way: WriteAllBytesRecorded calls WriteFileAtomically,
 * which does the work and hands back a reason, then logs a failure and records the outcome either
 * way. The functions keep no state between calls.
 */
#include "engine/services/Files.h"

#include "engine/core/Log.h"
#include "engine/services/ServiceLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fmt/format.h>

namespace studio {

bool IsOpenableUrl(std::string_view url)
{
    std::string lower(url.substr(0, std::min<size_t>(url.size(), 8)));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t hostStart = 0;
    if (lower.starts_with("https://"))
        hostStart = 8;
    else if (lower.starts_with("http://"))
        hostStart = 7;
    else
        return false;
    if (url.size() <= hostStart || url[hostStart] == '/')
        return false; // no host
    // Control characters and spaces could split the address into further arguments or headers.
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
        // character without this cast.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    struct stat info {};
    std::optional<std::string> bytes;
    // Only a regular file has a size to trust: a device such as /dev/zero has no end.
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && static_cast<uintmax_t>(info.st_size) <= maxBytes) {
        std::string read(static_cast<size_t>(info.st_size), '\0');
        // An empty file skips the read and gives an empty string, which is distinct from nullopt.
        const size_t n = read.empty() ? 0 : std::fread(read.data(), 1, read.size(), file);
        if (!std::ferror(file)) {
            // The file may have become shorter since fstat; the result then keeps only the bytes
            // that were read, without the zero padding.
            read.resize(n);
            bytes = std::move(read);
        }
    }
    std::fclose(file);
    return bytes;
}

bool AllowUrlToOpen(std::string_view url)
{
    if (IsOpenableUrl(url))
        return true;
    Log::Warning("Refused to open \"{}\": only http and https addresses are opened.", url);
    return false;
}

std::string CombinePath(const std::string& folder, const std::string& name)
{
    // Without this case a bare name would turn into "/name", a path from the root.
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string* error, int* errorNumber)
{
    // Takes the error number as an argument because the close and unlink calls that run before it
    // can change errno.
    const auto fail = [&](const char* what, int err) {
        if (errorNumber)
            *errorNumber = err;
        if (error)
            *error = fmt::format("{} ({})", what, std::strerror(err));
        return false;
    };
    const auto slash = path.rfind('/');
    // The folder keeps its slash, so "/a.txt" gives "/" and not an empty folder. "/data/x.png"
    // splits into "/data/" and "x.png", with "/data/.x.png.XXXXXX" as the temporary pattern.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return fail("no file name", EINVAL);

    // A temporary name in the same folder, so the rename stays on one file system.
    std::string temp = CombinePath(folder, "." + name + ".XXXXXX");
    // mkstemp replaces the six X's inside temp itself, so from here on temp is the name of the
    // real file.
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return fail("cannot create a file in the folder", errno);

    size_t written = 0;
    // One write call may take fewer bytes than asked for, so the loop goes on from the first byte
    // not yet written.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return fail("cannot write the file", err);
        }
        written += static_cast<size_t>(n);
    }
    // Has to happen before the rename, or a crash could leave the target's name on incomplete
    // data. EINVAL means the descriptor does not support syncing, which is not treated as a failed
    // write.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return fail("cannot flush the file to the disk", err);
    }
    // mkstemp makes the file private; a written file gets the usual permissions.
    (void)::fchmod(fd, 0644);
    // Closing can report a delayed write error. Returning here leaves the old target untouched,
    // since the rename has not happened yet.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail("cannot close the file", err);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail("cannot move the file into place", err);
    }
    return true;
}

bool WriteAllBytesRecorded(const std::string& path, std::span<const uint8_t> bytes)
{
    std::string error;
    const bool ok = WriteFileAtomically(path, bytes, &error);
    if (!ok)
        Log::Error("Couldn't write {}: {}", path, error);
    ServiceLog::Record("file", { { "op", "write" }, { "path", path }, { "bytes", bytes.size() }, { "ok", ok } });
    return ok;
}

} // namespace studio
