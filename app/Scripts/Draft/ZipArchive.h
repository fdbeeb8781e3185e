// A minimal zip archive (PKWARE APPNOTE 6.3, without zip64, encryption or spanning): written with
// stored entries, read with stored or deflate entries. No Debian zip library builds for the web
// target without its own port of zlib, so this is ours, over the platform inflater.
//
// Reading treats the archive as untrusted. Everything is checked before anything is returned:
// the end record and the central directory lie inside the file, the number of entries and each
// entry's declared size are within ZipLimits, the sum of the sizes too, every name is a plain
// relative path (no "..", no leading '/', no '\', no drive letter, no control characters, no
// duplicates), every local header agrees with its central entry, every entry's data lies inside
// the file and inflates to exactly its declared size (so a zip bomb stops at its declared size)
// and matches its CRC-32. Any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace studio {

struct ZipLimits {
    size_t maxEntries = 256;
    size_t maxEntrySize = size_t{256} << 20;
    size_t maxTotalSize = size_t{512} << 20;
};

class ZipWriter {
public:
    // Entries keep the order they are added in. Names are relative paths with '/'.
    void Add(const std::string& name, std::span<const uint8_t> data);
    std::vector<uint8_t> Finish();

private:
    struct Entry {
        std::string name;
        uint32_t crc = 0;
        uint32_t size = 0;
        uint32_t offset = 0;
    };
    std::vector<uint8_t> out;
    std::vector<Entry> entries;
    bool tooLarge = false;
};

struct ZipReadResult {
    std::map<std::string, std::vector<uint8_t>> entries;
    std::string error; // empty on success
    bool ok() const { return error.empty(); }
};

// Every entry of the archive, or an error naming what is wrong (and no entries).
ZipReadResult ReadZip(std::span<const uint8_t> archive, const ZipLimits& limits = {});

// Whether a name is a plain relative path inside an archive.
bool IsSafeZipName(const std::string& name);

} // namespace studio
