/*
 * Drives the service interfaces through scripted doubles and checks the helpers for sharing, file
 * names, URLs and file access. The fixture installs the doubles into Services before each test
 * body and resets Services afterwards, so calls through the global accessors reach them. Picker,
 * web and share answers come back when an engine frame runs, so a test asks, calls Frame and then
 * looks at the result. The other tests need no engine; those that write files make a folder with
 * mkdtemp and remove it at the end.
 */
#include "engine/services/scripted/ScriptedServices.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/services/Files.h"
#include "engine/services/ServiceLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace studio {
namespace {

class ScriptedServicesTest : public ::testing::Test {
protected:
    ScriptedServicesTest()
    {
        // Drained first, so main-thread work left over from an earlier test is dealt with before
        // the doubles are in place.
        MainThread::Drain();
        doubles.Install();
    }
    // A destructor body runs before the members are destroyed, so Services is reset while the
    // doubles still exist.
    ~ScriptedServicesTest() override { Services::Reset(); }
    void Frame() { engine.Frame(1.0f / 60); }

    // Members are built in this order and destroyed in reverse, so the engine is there for the
    // whole life of the doubles.
    Engine engine;
    ScriptedServices doubles;
};

TEST_F(ScriptedServicesTest, ScenarioSettingsDriveTheAnswers)
{
    // The second argument is the folder that relative paths start from: "photos/a.jpg" reaches the
    // caller as "/base/photos/a.jpg".
    doubles.Configure(nlohmann::json::parse(R"({
        "prefs": {"complete_edits": 4},
        "gallery": ["photos/a.jpg", null],
        "ads": {"ready": true, "rewarded": "closed", "interstitial": false},
        "web": {"http://127.0.0.1:1/promo.txt": {"status": 200, "body": "hello"},
                "http://127.0.0.1:1/missing": {"status": 404}},
        "apps": ["com.whatsapp"]
    })"),
        "/base");

    EXPECT_EQ(Services::Prefs().GetInt("complete_edits", 0), 4);
    EXPECT_TRUE(Services::Share().IsAppInstalled("com.whatsapp"));
    EXPECT_FALSE(Services::Share().IsAppInstalled("com.facebook.katana"));

    // The callback writes here by reference during Frame, so the vector must outlive the frame. An
    // empty optional stands for a cancelled pick.
    std::vector<std::optional<std::string>> picks;
    const auto pick = [&] {
        Services::Gallery().PickImage(
            [&](std::optional<std::string> p) { picks.push_back(p); }, "Select an image", "image/*");
    };
    pick();
    pick();
    pick(); // past the script: cancelled
    // PickImage must not call back from inside the call; one frame then delivers all three answers
    // in the order asked.
    EXPECT_TRUE(picks.empty());
    Frame();
    ASSERT_EQ(picks.size(), 3u);
    EXPECT_EQ(picks[0], std::optional<std::string>("/base/photos/a.jpg"));
    EXPECT_EQ(picks[1], std::nullopt);
    EXPECT_EQ(picks[2], std::nullopt);

    Services::Ads().Start();
    // Starts empty, so the comparison with false below also fails if the callback is never called.
    std::optional<bool> earned;
    Services::Ads().ShowRewardedVideo([&](bool e) { earned = e; });
    Frame();
    EXPECT_EQ(earned, false);

    auto text = Services::Web().GetText("http://127.0.0.1:1/promo.txt");
    auto missing = Services::Web().GetText("http://127.0.0.1:1/missing");
    // This address is not in the settings. It must still finish, as a failure with some error
    // text, rather than stay pending.
    auto unknown = Services::Web().GetText("http://127.0.0.1:1/other");
    EXPECT_FALSE(text.IsReady());
    Frame();
    ASSERT_TRUE(text.IsReady() && missing.IsReady() && unknown.IsReady());
    EXPECT_TRUE(text.Value().success);
    EXPECT_EQ(text.Value().body, "hello");
    EXPECT_FALSE(missing.Value().success);
    // The settings give only the number 404; the status line is built from it.
    EXPECT_EQ(missing.Value().error, "HTTP/1.1 404 Not Found");
    EXPECT_FALSE(unknown.Value().success);
    EXPECT_FALSE(unknown.Value().error.empty());
}

TEST_F(ScriptedServicesTest, AnalyticsRecordsParametersInOrderWithTheirTypes)
{
    // The capture has to exist before the calls it is meant to record.
    ServiceCallCapture calls;
    Services::Analytics().LogEvent(AnalyticsNames::kEventShare, { { AnalyticsNames::kParameterContent, "Tiktok" } });
    // The explicit int64_t selects the integer kind of parameter, which the record then names
    // "int64".
    Services::Analytics().LogEvent("picture_export", { { AnalyticsNames::kParameterQuantity, int64_t { 5 } } });
    Services::Analytics().LogEvent("select_bg", { { "bg_group_name", "City" }, { "bg_select_index", "index_3" } });
    const auto events = calls.OfKind("analytics");
    ASSERT_EQ(events.size(), 3u);
    // Comparing the whole dump, not single fields, also rejects any extra field.
    EXPECT_EQ(
        events[0].fields.dump(), R"({"event":"share","params":[{"name":"content","type":"string","value":"Tiktok"}]})");
    EXPECT_EQ(events[1].fields["params"][0]["type"], "int64");
    EXPECT_EQ(events[1].fields["params"][0]["value"], 5);
    EXPECT_EQ(events[2].fields["params"][0]["name"], "bg_group_name");
    EXPECT_EQ(events[2].fields["params"][1]["name"], "bg_select_index");
}

TEST_F(ScriptedServicesTest, ShareResultComesLaterWithTheJoinedText)
{
    ServiceCallCapture calls;
    std::optional<ShareResult> result;
    ShareRequest()
        .SetText("Download Now!")
        .SetUrl("https://store.example/app")
        .SetCallback([&](ShareResult r, const std::string&) { result = r; })
        .Share();
    EXPECT_FALSE(result);
    Frame();
    // No share outcome is configured in this test, so this is the answer the double gives by
    // default.
    EXPECT_EQ(result, ShareResult::Shared);
    EXPECT_EQ(calls.OfKind("share")[0].fields["sharedText"], "Download Now! https://store.example/app");
}

TEST(ShareRequestTest, TextAndLinkAreJoinedWithOneSpaceUnlessTheTextHoldsTheLink)
{
    // The link is added after one space unless the text already contains it, and an empty text or
    // link brings no stray space: "Hello" with no link stays "Hello".
    struct Case {
        const char* text;
        const char* link;
        const char* shared;
    } cases[] = {
        { "I just edited this photo with this app!", "https://s/app",
            "I just edited this photo with this app! https://s/app" },
        { "see https://s/app now", "https://s/app", "see https://s/app now" },
        { "Hello", "", "Hello" },
        { "", "https://s/app", "https://s/app" },
    };
    for (const auto& c : cases) {
        ShareRequest r;
        r.SetText(c.text).SetUrl(c.link);
        EXPECT_EQ(r.SharedText(), c.shared) << c.text;
    }
}

TEST(FileNamesTest, OnlyPlainNamesAndPictureExtensionsAreAccepted)
{
    // Dots inside or at the end, spaces and non-ASCII bytes are fine, and no extension is
    // required.
    for (const char* ok : { "PhotoEditor_20240131_142501.png", "a.JPG", "MyAppGallery", "x y.jpeg", "my..photo.png",
             "x..png", "photo..", "caf\xc3\xa9.png" })
        EXPECT_TRUE(IsPlainFileName(ok)) << ok;
    // Refused are the empty name, a leading dot, both kinds of path separator and control
    // characters, including 0x7f. So "x..png" passes above while "..png" fails here.
    for (const char* bad : { "", ".", "..", "../x.png", "a/b.png", "a\\b.png", "/abs.png", ".hidden.png", "..png",
             "two\nlines.png", "tab\t.png", "bell\x07.png", "del\x7f.png", "cr\r.png" })
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
    // The length is given because a plain literal would end at the NUL and test only "nul".
    EXPECT_FALSE(IsPlainFileName(std::string("nul\0.png", 8)));
    // The limit is 255 bytes with the extension: 252 + 4 = 256 is refused, 251 + 4 = 255 is
    // accepted.
    EXPECT_FALSE(IsPlainFileName(std::string(252, 'a') + ".png"));
    EXPECT_TRUE(IsPlainFileName(std::string(251, 'a') + ".png"));
    EXPECT_EQ(PictureFileTypeOf("a.PnG"), PictureFileType::Png);
    EXPECT_EQ(PictureFileTypeOf("a.JPEG"), PictureFileType::Jpeg);
    EXPECT_EQ(PictureFileTypeOf("a.jpg"), PictureFileType::Jpeg);
    EXPECT_EQ(PictureFileTypeOf("a.webp"), PictureFileType::Unknown);
    // Without a dot there is no extension, even if the whole name spells one.
    EXPECT_EQ(PictureFileTypeOf("png"), PictureFileType::Unknown);
    // The number goes in front of the extension, or at the end if there is none.
    EXPECT_EQ(NumberedFileName("shot.png", 2), "shot_2.png");
    EXPECT_EQ(NumberedFileName("shot", 1), "shot_1");
}

TEST(UrlTest, OnlyHttpAndHttpsAddressesOpen)
{
    // The scheme is matched without regard to case.
    for (const char* ok : { "http://example.com", "https://example.com/a?b=c", "HTTPS://example.com" })
        EXPECT_TRUE(IsOpenableUrl(ok)) << ok;
    for (const char* bad : { "javascript:alert(1)", "file:///etc/passwd", "ftp://example.com", "intent://x", "https://",
             "http:///path", "https://exa mple.com", "https://example.com\n-x", "example.com", "" })
        EXPECT_FALSE(IsOpenableUrl(bad)) << bad;

    // The refusal below is expected to log a warning, so the console is kept quiet while
    // LogCapture still receives it.
    Log::SetConsoleEnabled(false);
    LogCapture log;
    RecordingFiles files("/tmp");
    EXPECT_FALSE(files.OpenUrl("javascript:alert(1)"));
    EXPECT_TRUE(files.OpenUrl("https://example.com"));
    // A refused address is not recorded as opened; it leaves exactly one warning instead.
    EXPECT_EQ(files.OpenedUrls(), std::vector<std::string> { "https://example.com" });
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    Log::SetConsoleEnabled(true);
}

TEST(AtomicWriteTest, ReplacesWholeFilesAndLeavesNothingOnFailure)
{
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char folder[] = "/tmp/studio-atomic-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/shared img.png";
    // The second content is shorter on purpose: writing 10 bytes over 1000 without replacing the
    // file would leave 990 old bytes and fail the comparison.
    const std::vector<uint8_t> first(1000, 1), second(10, 2);
    ASSERT_TRUE(WriteFileAtomically(path, first));
    ASSERT_TRUE(WriteFileAtomically(path, second));
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), std::string(10, '\2'));

    std::string error;
    // The parent folder does not exist, so the write has to fail and fill in the error.
    EXPECT_FALSE(WriteFileAtomically(std::string(folder) + "/missing/x.png", first, &error));
    EXPECT_FALSE(error.empty());
    std::remove(path.c_str());
    // rmdir removes only an empty folder, so its success proves that neither the good writes nor
    // the failed one left anything behind.
    EXPECT_EQ(rmdir(folder), 0) << "no temporary file may be left in the folder";
}

TEST(FilesTest, ReadWholeFileReadsOnlyARegularFileWithinItsBound)
{
    char folder[] = "/tmp/studio-read-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/a.bin";
    // The explicit length keeps the bytes after the NUL; the control bytes and 0xff would show up
    // any text conversion.
    const std::string content("PNG\0\r\n\x1a\xff", 8);
    ASSERT_TRUE(WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size())));
    EXPECT_EQ(ReadWholeFile(path, 8), content); // binary, whole, at exactly the bound
    // One byte over the bound gives no result at all, not the first 7 bytes.
    EXPECT_FALSE(ReadWholeFile(path, 7)) << "larger than the bound";
    EXPECT_FALSE(ReadWholeFile(std::string(folder) + "/missing", 100));
    EXPECT_FALSE(ReadWholeFile(folder, 100)) << "a folder";
    EXPECT_FALSE(ReadWholeFile("/dev/zero", 100)) << "a device has no end";
    ASSERT_TRUE(WriteFileAtomically(path, {}));
    // An empty file yields an empty string, which differs from the empty optional returned on
    // failure.
    EXPECT_EQ(ReadWholeFile(path, 0), std::string());
    std::filesystem::remove_all(folder);
}

TEST(RecordingFilesTest, ItsOwnTemporaryFolderGoesWithItAndAChosenOneStays)
{
    char chosen[] = "/tmp/studio-chosen-XXXXXX";
    ASSERT_NE(mkdtemp(chosen), nullptr);
    std::string made;
    {
        // Both objects are destroyed at the end of this inner block, so the checks after it see
        // what their destructors left on disk.
        RecordingFiles own, given(chosen);
        made = own.Root();
        ASSERT_TRUE(made.empty()) << "made on first use only";
        ASSERT_TRUE(own.WriteAllBytes(own.PersistentDataPath() + "/a.png", std::vector<uint8_t>(10, 1)));
        own.TemporaryCachePath();
        // Read again, because the root was still empty the first time. The existence check that
        // follows keeps the later "is gone" check from passing on a folder that never was.
        made = own.Root();
        ASSERT_TRUE(std::filesystem::exists(made + "/data/a.png"));
        ASSERT_TRUE(given.WriteAllBytes(given.DesktopPath() + "/b.png", std::vector<uint8_t>(10, 2)));
    }
    EXPECT_FALSE(std::filesystem::exists(made)) << made << " is left behind";
    EXPECT_TRUE(std::filesystem::exists(std::string(chosen) + "/desktop/b.png"));
    std::filesystem::remove_all(chosen);
}

} // namespace
} // namespace studio
