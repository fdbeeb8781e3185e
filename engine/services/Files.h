// Folders, whole-file writes and the system's URL opener.
//
// WriteAllBytes replaces the file so that a reader sees the old content or the new, never a
// part: the bytes go to a temporary file in the same folder, are flushed to the disk, and the
// temporary file is renamed over the target. OpenUrl opens http and https addresses only; any
// other scheme (javascript:, file:, intent:, ...) is refused with a warning.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace studio {

class Files {
public:
    virtual ~Files() = default;
    virtual std::string TemporaryCachePath() = 0;
    virtual std::string PersistentDataPath() = 0;
    virtual std::string DesktopPath() = 0;
    // False, with the reason logged, when the file could not be written.
    virtual bool WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes) = 0;
    // False when refused or the opener could not be started.
    virtual bool OpenUrl(const std::string& url) = 0;
};

// An absolute http:// or https:// address with a host, no control characters or spaces.
bool IsOpenableUrl(std::string_view url);
// IsOpenableUrl, with a warning in the log when the address is refused.
bool AllowUrlToOpen(std::string_view url);
// Joins a folder and a name with one '/'.
std::string CombinePath(const std::string& folder, const std::string& name);

// The whole content of a regular file of at most maxBytes, or nullopt (missing, unreadable, not
// a regular file, or larger). Plain stdio: the iostreams would bring the locale machinery into
// the browser's download.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes);

// Writes the file atomically as WriteAllBytes describes. On failure, false and the reason in
// *error (and its errno in *errorNumber: ENOSPC for a full disk); no temporary file is left behind.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string* error = nullptr,
    int* errorNumber = nullptr);
// WriteFileAtomically as a Files service does it: a failure logged with its reason, and the
// "file" record of the write.
bool WriteAllBytesRecorded(const std::string& path, std::span<const uint8_t> bytes);

} // namespace studio
