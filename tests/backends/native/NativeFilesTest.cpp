/*
 * Runs the native file backend inside a temporary folder and records the commands it would start
 * instead of starting them. The fixture builds a NativeFiles whose launcher appends the argument
 * list it receives to a vector, so a test can check both that a command was asked for and how its
 * arguments were split. The share sheet is built on the same object, so the folder it opens shows
 * up in that vector too. Refused addresses are read back from the log, and the share answer
 * arrives once the main-thread queue is drained.
 */
#include "backends/native/NativeFiles.h"
#include "NativeTestSupport.h"
#include "backends/native/NativeShareSheet.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace studio {
namespace {

using testing::TempFolder;

class NativeFilesTest : public ::testing::Test {
protected:
    NativeFilesTest()
    {
        Log::SetConsoleEnabled(false);
        // Runs whatever an earlier test left on the main-thread queue, so it cannot fire in the
        // middle of this one.
        MainThread::Drain();
    }
    ~NativeFilesTest() override { Log::SetConsoleEnabled(true); }

    NativeFiles Make()
    {
        NativeFilesSettings s;
        s.cacheDir = folder / "cache";
        s.dataDir = folder / "data/deeper";
        s.desktopDir = folder / "Desktop";
        // The launcher captures the fixture itself, so the NativeFiles made here must not be used
        // after the test object is gone. Returning true stands for a successful start.
        s.launcher = [this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        };
        return NativeFiles(s);
    }

    TempFolder folder;
    std::vector<std::vector<std::string>> launched;
};

TEST_F(NativeFilesTest, TheOpenerGetsOnlyHttpAndHttpsAddresses)
{
    NativeFiles files = Make();
    LogCapture log;
    EXPECT_FALSE(files.OpenUrl("javascript:alert(document.cookie)"));
    EXPECT_FALSE(files.OpenUrl("file:///etc/passwd"));
    EXPECT_FALSE(files.OpenUrl("--help"));
    EXPECT_FALSE(files.OpenUrl("https://example.com/a b")) << "a space could split the address";
    EXPECT_TRUE(launched.empty());
    // Four refused calls, four lines: a refusal that stays silent or logs twice fails here.
    EXPECT_EQ(log.Lines().size(), 4u);
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.level, LogLevel::Warning);

    // The address is one argument of the opener, never read by a shell.
    EXPECT_TRUE(files.OpenUrl("https://example.com/app?id=1;$(reboot)"));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string> { "xdg-open", "https://example.com/app?id=1;$(reboot)" }));
}

TEST_F(NativeFilesTest, FoldersAreMadeAndWritesReplaceWholeFiles)
{
    NativeFiles files = Make();
    const std::string data = files.PersistentDataPath();
    EXPECT_EQ(data, folder / "data/deeper");
    EXPECT_TRUE(std::filesystem::is_directory(data));
    const std::string path = CombinePath(files.TemporaryCachePath(), "shared img.png");
    // The second write is the shorter one. Overwriting in place without truncating would leave 97
    // old 'a' bytes behind "bbb".
    const std::vector<uint8_t> a(100, 'a'), b(3, 'b');
    ASSERT_TRUE(files.WriteAllBytes(path, a));
    ASSERT_TRUE(files.WriteAllBytes(path, b));
    EXPECT_EQ(testing::ReadAll(path), "bbb");
    EXPECT_EQ(TempFolder::List(files.TemporaryCachePath()), std::vector<std::string> { "shared img.png" });
    // Writing does not create parent folders; a missing one makes it fail.
    EXPECT_FALSE(files.WriteAllBytes(folder / "no/such/folder/x", a));
}

TEST_F(NativeFilesTest, XdgUserFoldersComeFromUserDirs)
{
    const std::string config = folder / "config";
    std::filesystem::create_directories(config);
    {
        std::ofstream out(config + "/user-dirs.dirs");
        out << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"/srv/pics\"\n";
    }
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = oldConfig ? oldConfig : "";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // Removes an inherited value, so the /srv/pics answer has to come from the file.
    unsetenv("XDG_PICTURES_DIR");
    EXPECT_EQ(XdgUserDir("PICTURES", "Pictures"), "/srv/pics");
    EXPECT_EQ(XdgUserDir("DESKTOP", "Desktop"), std::string(std::getenv("HOME")) + "/Schreibtisch");
    // The file has no entry for MUSIC, so the fallback name is joined to the home folder.
    EXPECT_EQ(XdgUserDir("MUSIC", "Music"), std::string(std::getenv("HOME")) + "/Music");
    if (oldConfig)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(NativeFilesTest, TheShareSheetKnowsNoPhoneAppsAndOpensTheFilesFolder)
{
    NativeFiles files = Make();
    NativeShareSheet share(files);
    EXPECT_FALSE(share.IsAppInstalled("com.whatsapp"));
    const std::string file = CombinePath(files.TemporaryCachePath(), "shared img.png");
    ASSERT_TRUE(files.WriteAllBytes(file, std::vector<uint8_t> { 1, 2, 3 }));

    std::optional<ShareResult> result;
    ShareRequest request;
    request.AddFile(file)
        .SetText("I just edited this photo with this app!")
        .SetCallback([&](ShareResult r, const std::string&) { result = r; });
    share.Share(std::move(request));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string> { "xdg-open", files.TemporaryCachePath() }));
    // The folder has been opened by now, but the answer is still queued: the callback runs from
    // Drain, not from inside Share.
    EXPECT_FALSE(result);
    MainThread::Drain();
    EXPECT_EQ(result, ShareResult::Unknown);
}

} // namespace
} // namespace studio
