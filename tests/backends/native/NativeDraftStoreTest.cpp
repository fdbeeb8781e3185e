// The native draft store: a process killed at random points of saving leaves the old draft or
// the new one, whole; a full file system keeps the old draft and says so; unreadable drafts are
// put aside; raw deflate never inflates past its declared size.
#include "backends/native/DeflateCompressor.h"
#include "backends/native/DeflateInflater.h"
#include "backends/native/NativeDraftStore.h"
#include "engine/services/Files.h"
#include "tests/backends/native/NativeTestSupport.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <csignal>
#include <random>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace studio {
namespace {

using testing::ReadAll;
using testing::TempFolder;

// A distinct draft of about `size` bytes.
std::vector<uint8_t> Version(int n, size_t size)
{
    std::vector<uint8_t> bytes(size + static_cast<size_t>(n) * 4096);
    std::mt19937 rng(static_cast<unsigned>(n));
    for (auto& b : bytes)
        b = static_cast<uint8_t>(rng());
    return bytes;
}

std::string AsString(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }

DraftSaveResult SaveAndWait(NativeDraftStore& store, std::vector<uint8_t> bytes)
{
    std::optional<DraftSaveResult> result;
    store.Save([bytes](ZlibCompressor&) { return bytes; }, [&result](DraftSaveResult r, const std::string&) { result = r; });
    store.WaitIdle();
    MainThread::Drain();
    return result.value_or(DraftSaveResult::Failed);
}

TEST(NativeDraftStore, AProcessKilledWhileSavingLeavesTheOldDraftOrTheNewOne)
{
    TempFolder folder;
    constexpr int kVersions = 6;
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<std::string> versions;
    for (int n = 0; n < kVersions; ++n) {
        bytes.push_back(Version(n, 1 << 20));
        versions.push_back(AsString(bytes.back()));
    }
    {
        NativeDraftStore store(folder.path, folder.path);
        ASSERT_EQ(SaveAndWait(store, Version(0, 1 << 20)), DraftSaveResult::Saved);
    }
    const std::string draft = folder / "draft.montage";
    std::mt19937 rng(99);
    int changedAtLeastOnce = 0;
    std::string previous = versions[0];
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves one version after another, from a different one each round, until killed.
            NativeDraftStore store(folder.path, folder.path);
            for (int n = round % (kVersions - 1) + 1;; n = n % (kVersions - 1) + 1) {
                const std::vector<uint8_t>& next = bytes[static_cast<size_t>(n)];
                store.Save([&next](ZlibCompressor&) { return next; }, nullptr);
                store.WaitIdle();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        const std::string found = ReadAll(draft);
        ASSERT_TRUE(std::find(versions.begin(), versions.end(), found) != versions.end())
            << "a draft of " << found.size() << " bytes that was never saved";
        changedAtLeastOnce += found != previous ? 1 : 0;
        previous = found;
    }
    // The kills landed at different points: saves went through in many rounds, not in none.
    EXPECT_GT(changedAtLeastOnce, 20);
    // The temporary files of killed saves are cleared by the next store.
    NativeDraftStore store(folder.path, folder.path);
    EXPECT_EQ(TempFolder::List(folder.path), std::vector<std::string>{"draft.montage"});
}

// A tmpfs of 256 KiB when the test may mount one (root); otherwise the writer is told the disk
// is full once the bytes pass that size.
class SmallDisk {
public:
    SmallDisk()
    {
        mounted = ::mount("tmpfs", folder.path.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount(folder.path.c_str());
    }
    void Prepare(NativeDraftStore& store) const
    {
        if (mounted)
            return;
        store.SetWriter([](const std::string& path, std::span<const uint8_t> bytes, std::string* error, int* number) {
            if (bytes.size() > 200 * 1024) {
                *error = "cannot write the file (No space left on device)";
                *number = ENOSPC;
                return false;
            }
            return WriteFileAtomically(path, bytes, error, number);
        });
    }
    TempFolder folder;
    bool mounted = false;
};

TEST(NativeDraftStore, AFullDiskKeepsTheOldDraftAndAnswersNoSpace)
{
    SmallDisk disk;
    NativeDraftStore store(disk.folder.path, disk.folder.path);
    disk.Prepare(store);
    const std::vector<uint8_t> small = Version(1, 60 * 1024);
    ASSERT_EQ(SaveAndWait(store, small), DraftSaveResult::Saved);
    EXPECT_EQ(SaveAndWait(store, Version(2, 400 * 1024)), DraftSaveResult::NoSpace);
    EXPECT_EQ(ReadAll(store.DraftPath()), AsString(small)) << "the old draft stays";
    EXPECT_EQ(TempFolder::List(disk.folder.path), std::vector<std::string>{"draft.montage"}) << "no partial file left";
    // Space again: the next save goes through.
    EXPECT_EQ(SaveAndWait(store, Version(3, 50 * 1024)), DraftSaveResult::Saved);
}

TEST(NativeDraftStore, LoadFindsTheDraftAndPutAsideClearsTheWay)
{
    TempFolder folder;
    NativeDraftStore store(folder.path, folder.path);
    std::optional<std::optional<std::vector<uint8_t>>> loaded;
    store.Load([&](std::optional<std::vector<uint8_t>> b) { loaded = std::move(b); });
    MainThread::Drain();
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(*loaded) << "no draft yet";
    ASSERT_EQ(SaveAndWait(store, Version(1, 1000)), DraftSaveResult::Saved);
    store.PutAside();
    EXPECT_EQ(TempFolder::List(folder.path), std::vector<std::string>{"draft-unreadable-1.montage"});
    loaded.reset();
    store.Load([&](std::optional<std::vector<uint8_t>> b) { loaded = std::move(b); });
    MainThread::Drain();
    EXPECT_FALSE(loaded.value()) << "a clean start";
}

TEST(DeflateInflater, InflatesExactlyTheDeclaredSizeAndNoMore)
{
    std::vector<uint8_t> zeros(10 << 20, 0);
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    std::vector<uint8_t> packed(libdeflate_deflate_compress_bound(c, zeros.size()));
    packed.resize(libdeflate_deflate_compress(c, zeros.data(), zeros.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(c);
    ASSERT_LT(packed.size(), 20000u) << "a bomb: 10 MiB from a few KiB";
    DeflateInflater inflater;
    EXPECT_EQ(inflater.InflateRaw(packed, zeros.size()).value_or(std::vector<uint8_t>{}), zeros);
    EXPECT_FALSE(inflater.InflateRaw(packed, 1000)) << "declared small, inflates large";
    EXPECT_FALSE(inflater.InflateRaw(packed, zeros.size() + 1)) << "declared larger than it is";
    EXPECT_FALSE(inflater.InflateRaw(std::vector<uint8_t>{0xFF, 0xFF, 0xFF}, 10)) << "damaged";
}

} // namespace
} // namespace studio
