// Replays every input kept for a fuzz target (those that once failed, under tests/fuzz/<target>,
// and the seed corpus) through the same entry point the fuzzer drives; the sanitizers of the test
// build catch what the fuzzer once found.
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace studio::fuzz {
namespace {

namespace fs = std::filesystem;

size_t ReplayFolder(const Target& target, const fs::path& folder)
{
    size_t count = 0;
    if (!fs::is_directory(folder))
        return 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename().string().starts_with("."))
            continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(target.run(bytes.data(), bytes.size()), 0);
        ++count;
    }
    return count;
}

TEST(FuzzReplay, EveryKeptInputRunsCleanly)
{
    for (const Target& target : kTargets) {
        SCOPED_TRACE(std::string(target.name));
        const size_t found = ReplayFolder(target, fs::path(STUDIO_FUZZ_FOUND) / target.name);
        const size_t seeds = ReplayFolder(target, fs::path(STUDIO_FUZZ_CORPUS) / target.name);
        EXPECT_GT(found + seeds, 0u) << "no inputs kept for this target";
    }
}

} // namespace
} // namespace studio::fuzz
