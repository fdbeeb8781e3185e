/*
 * Builds zip archives in memory and reads them back under limits. The writer appends each entry's
 * header and bytes to one buffer and notes its offset, then finishes by appending the central
 * directory and end record that point back at them. The reader goes the other way: it finds the
 * end record from the back of the file, checks the whole directory, and only then unpacks the
 * entries. Writing stores data as it is, while reading also takes deflated entries. A failure
 * while reading yields an error text and no entries.
 */
#include "Scripts/Draft/ZipArchive.h"

#include "engine/gfx/PngDecoder.h"
#include "engine/gfx/PngEncoder.h"

#include <set>

namespace studio {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint16_t kUtf8Flag = 0x0800;
// 1 January 2026, 00:00 in MS-DOS form: a fixed time keeps archives of the same content equal.
constexpr uint16_t kDosTime = 0;
// The year since 1980 sits above four bits of month and five of day: 46 << 9 | 1 << 5 | 1 is
// 0x5C21.
constexpr uint16_t kDosDate = ((2026 - 1980) << 9) | (1 << 5) | 1;

// Zip fields are little-endian, so the low byte goes first whatever the machine's own order:
// 0x0800 is written as 00 08.
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}
// Neither getter checks bounds; callers must first make sure that the two or four bytes at this
// position exist.
uint16_t Get16(std::span<const uint8_t> d, size_t at) { return static_cast<uint16_t>(d[at] | d[at + 1] << 8); }
// The upper half is widened to unsigned before the shift, as a value of 0x8000 or more would
// overflow a signed int.
uint32_t Get32(std::span<const uint8_t> d, size_t at) { return Get16(d, at) | static_cast<uint32_t>(Get16(d, at + 2)) << 16; }

} // namespace

// Accepts relative paths with forward slashes only. Backslashes and colons are refused because
// Windows reads them as separators and drive marks.
bool IsSafeZipName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/')
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == ':' || c == 0x7F)
            return false;
    size_t start = 0;
    // Checks the name part by part: "photo/placed.png" gives "photo" and "placed.png", while
    // "a//b" fails on its empty middle part. After the last part, start is size + 1, which ends
    // the loop.
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

void ZipWriter::Add(const std::string& name, std::span<const uint8_t> data)
{
    // Offsets and sizes are 32-bit fields. An entry that would not fit is left out whole, and the
    // flag makes Finish return nothing rather than an archive with a gap.
    if (out.size() + data.size() + name.size() + 64 > 0xFFFFFFFFull || data.size() > 0xFFFFFFFFull) {
        tooLarge = true;
        return;
    }
    // The offset must be taken before the header is written. With a first entry of 12 name bytes
    // and 100 data bytes, the second starts at 30 + 12 + 100 = 142.
    Entry e{name, PngEncoder::Crc32(data), static_cast<uint32_t>(data.size()), static_cast<uint32_t>(out.size())};
    Put32(out, kLocalSignature);
    Put16(out, 20);
    Put16(out, kUtf8Flag);
    Put16(out, 0); // stored
    Put16(out, kDosTime);
    Put16(out, kDosDate);
    Put32(out, e.crc);
    // Packed and unpacked size are the same, since the data is stored.
    Put32(out, e.size);
    Put32(out, e.size);
    Put16(out, static_cast<uint16_t>(name.size()));
    Put16(out, 0);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), data.begin(), data.end());
    entries.push_back(std::move(e));
}

// Call once, after the last Add: the buffer is moved out to the caller. Empty bytes mean that an
// entry did not fit.
std::vector<uint8_t> ZipWriter::Finish()
{
    if (tooLarge)
        return {};
    // Taken before the loop, as the directory starts where the entries' data ends.
    const auto directory = static_cast<uint32_t>(out.size());
    for (const Entry& e : entries) {
        Put32(out, kCentralSignature);
        Put16(out, 20);
        Put16(out, 20);
        Put16(out, kUtf8Flag);
        Put16(out, 0);
        Put16(out, kDosTime);
        Put16(out, kDosDate);
        Put32(out, e.crc);
        Put32(out, e.size);
        Put32(out, e.size);
        Put16(out, static_cast<uint16_t>(e.name.size()));
        Put16(out, 0); // extra
        Put16(out, 0); // comment
        Put16(out, 0); // disk
        Put16(out, 0); // internal attributes
        Put32(out, 0); // external attributes
        Put32(out, e.offset);
        out.insert(out.end(), e.name.begin(), e.name.end());
    }
    const auto directorySize = static_cast<uint32_t>(out.size() - directory);
    Put32(out, kEndSignature);
    Put16(out, 0);
    Put16(out, 0);
    // Entries on this disk, then entries in all; ReadZip refuses an archive where the two differ.
    Put16(out, static_cast<uint16_t>(entries.size()));
    Put16(out, static_cast<uint16_t>(entries.size()));
    Put32(out, directorySize);
    Put32(out, directory);
    Put16(out, 0);
    return std::move(out);
}

ZipReadResult ReadZip(std::span<const uint8_t> d, const ZipLimits& limits)
{
    ZipReadResult result;
    // Drops entries already unpacked, so a caller never gets part of an archive along with an
    // error.
    auto fail = [&result](std::string why) {
        result.entries.clear();
        result.error = std::move(why);
        return std::move(result);
    };
    if (d.size() < 22)
        return fail("the file is too short to be a project archive");
    // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
    size_t end = d.size() - 22;
    // For a file of 100000 bytes the search runs from 99978 down to 34443; for a short file it
    // stops at 0, so end cannot wrap below zero.
    const size_t lowest = d.size() > 22 + 65535 ? d.size() - 22 - 65535 : 0;
    while (Get32(d, end) != kEndSignature) {
        if (end == lowest)
            return fail("the archive's end record is missing (cut short or not a zip file)");
        --end;
    }
    const size_t count = Get16(d, end + 10);
    const size_t directorySize = Get32(d, end + 12);
    const size_t directory = Get32(d, end + 16);
    if (Get16(d, end + 4) != 0 || Get16(d, end + 6) != 0 || Get16(d, end + 8) != count)
        return fail("the archive spans several disks");
    if (count > limits.maxEntries)
        return fail("the archive has " + std::to_string(count) + " entries, more than " +
                    std::to_string(limits.maxEntries));
    // The first test must come first: it keeps end - directory from wrapping.
    if (directory > end || directorySize > end - directory)
        return fail("the archive's directory lies outside the file");

    struct Item {
        std::string name;
        uint16_t method;
        uint32_t crc;
        size_t packed, size, offset;
    };
    std::vector<Item> items;
    std::set<std::string> names;
    size_t total = 0;
    size_t at = directory;
    // Checks every directory record before anything is unpacked, so a bad or oversized archive is
    // refused on its declared sizes alone.
    for (size_t i = 0; i < count; ++i) {
        if (at + 46 > directory + directorySize || Get32(d, at) != kCentralSignature)
            return fail("the archive's directory is damaged");
        Item item;
        const uint16_t flags = Get16(d, at + 8);
        item.method = Get16(d, at + 10);
        item.crc = Get32(d, at + 16);
        item.packed = Get32(d, at + 20);
        item.size = Get32(d, at + 24);
        const size_t nameLength = Get16(d, at + 28), extra = Get16(d, at + 30), comment = Get16(d, at + 32);
        item.offset = Get32(d, at + 42);
        // The three lengths come from the file, so the record is measured again with them before
        // the name is read.
        if (at + 46 + nameLength + extra + comment > directory + directorySize)
            return fail("the archive's directory is damaged");
        item.name.assign(reinterpret_cast<const char*>(&d[at + 46]), nameLength);
        at += 46 + nameLength + extra + comment;
        if (!IsSafeZipName(item.name))
            return fail("the entry \"" + item.name + "\" has a path that leaves the archive or is not allowed");
        if (!names.insert(item.name).second)
            return fail("the entry \"" + item.name + "\" appears twice");
        // Bit 0 marks encryption and bit 6 strong encryption.
        if (flags & 0x0041)
            return fail("the entry \"" + item.name + "\" is encrypted");
        if (item.method != 0 && item.method != 8)
            return fail("the entry \"" + item.name + "\" uses compression method " + std::to_string(item.method) +
                        ", which this version cannot read");
        // Zip64 archives put this value here and keep the real size in an extra field.
        if (item.packed == 0xFFFFFFFF || item.size == 0xFFFFFFFF)
            return fail("the entry \"" + item.name + "\" needs zip64, which this version cannot read");
        if (item.size > limits.maxEntrySize)
            return fail("the entry \"" + item.name + "\" is " + std::to_string(item.size) + " bytes, over its limit of " +
                        std::to_string(limits.maxEntrySize));
        if (item.method == 0 && item.packed != item.size)
            return fail("the entry \"" + item.name + "\" is damaged (sizes disagree)");
        total += item.size;
        if (total > limits.maxTotalSize)
            return fail("the archive unpacks to more than " + std::to_string(limits.maxTotalSize) + " bytes");
        items.push_back(std::move(item));
    }

    for (const Item& item : items) {
        const size_t h = item.offset;
        // Local headers and data must lie wholly before the directory.
        if (h + 30 > directory || Get32(d, h) != kLocalSignature)
            return fail("the entry \"" + item.name + "\" is damaged (no local header)");
        const size_t nameLength = Get16(d, h + 26), extra = Get16(d, h + 28);
        if (h + 30 + nameLength > directory ||
            std::string(reinterpret_cast<const char*>(&d[h + 30]), nameLength) != item.name ||
            Get16(d, h + 8) != item.method)
            return fail("the entry \"" + item.name + "\" is damaged (its headers disagree)");
        // The extra field's length is the local header's own, as it may differ from the
        // directory's. Sizes and checksum stay the directory's, since streaming writers leave them
        // zero here.
        const size_t data = h + 30 + nameLength + extra;
        // Compared by subtraction, once data is known not to exceed directory, so the difference
        // cannot wrap.
        if (data > directory || item.packed > directory - data)
            return fail("the entry \"" + item.name + "\" is cut short");
        const std::span<const uint8_t> packed = d.subspan(data, item.packed);
        std::vector<uint8_t> bytes;
        if (item.method == 0) {
            bytes.assign(packed.begin(), packed.end());
        } else {
            auto inflated = PlatformInflater()->InflateRaw(packed, item.size);
            if (!inflated)
                return fail("the entry \"" + item.name + "\" does not unpack to its declared " + std::to_string(item.size) +
                            " bytes");
            bytes = std::move(*inflated);
        }
        // The checksum covers the unpacked bytes, so one test serves both methods.
        if (PngEncoder::Crc32(bytes) != item.crc)
            return fail("the entry \"" + item.name + "\" is damaged (checksum)");
        result.entries.emplace(item.name, std::move(bytes));
    }
    return result;
}

} // namespace studio
