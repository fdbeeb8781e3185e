// The photo export and its menu: the captured rectangle, the file name, the save and what the
// menu does when it opens, shares and closes; the tablet rule of the preview.
#include "Scripts/PhotoExport.h"
#include "Scripts/Ads/AdsManager.h"
#include "Scripts/DeviceChecker.h"
#include "Scripts/FirebaseManager.h"
#include "Scripts/MainMenu.h"
#include "Scripts/PhotoExportMenu.h"
#include "Scripts/RateUs/RateUs.h"
#include "Scripts/RateUs/RateUsPrompt.h"

#include "engine/gfx/BackgroundPngEncoder.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/scripted/ScriptedServices.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

namespace studio {
namespace {

using test::UiFixture;

// The markers come as top left, top right, bottom left. The left edge and the width come from the
// first two, 980.25 - 100.5 = 879.75, and the lower edge and the height from the third, 1500 - 320
// = 1180. Y grows upwards, and fractions are kept at this stage.
TEST(PhotoExport, RectangleSpansTheThreeMarkers)
{
    const Rect r = ExportRectangle({ 100.5f, 1500 }, { 980.25f, 1500 }, { 100.5f, 320 });
    EXPECT_FLOAT_EQ(r.x, 100.5f);
    EXPECT_FLOAT_EQ(r.y, 320);
    EXPECT_FLOAT_EQ(r.width, 879.75f);
    EXPECT_FLOAT_EQ(r.height, 1180);
}

TEST(PhotoExport, FileNameIsTheLocalTimeZeroPaddedOnTheTwentyFourHourClock)
{
    struct Case {
        int year, month, day, hour, minute, second;
        const char* name;
    };
    // The rows cover an afternoon hour that a 12-hour clock would write as 02, single digits that
    // need a leading zero, and midnight as 000000.
    const Case cases[] = {
        { 2024, 1, 31, 14, 25, 1, "PhotoEditor_20240131_142501.png" },
        { 2024, 3, 2, 21, 5, 7, "PhotoEditor_20240302_210507.png" },
        { 1999, 12, 9, 0, 0, 0, "PhotoEditor_19991209_000000.png" },
    };
    for (const Case& c : cases) {
        // std::tm counts years from 1900 and months from 0, so January 2024 is stored as 124 and
        // 0. A file name built from the raw fields would be wrong in both places.
        std::tm t {};
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        EXPECT_EQ(ExportFileName(t), c.name);
    }
}

TEST(ChangeSizeOfExportedImageIfTablet, LongSideAndDiagonalDecide)
{
    struct Case {
        int w, h;
        float dpi;
        bool tablet;
    };
    // A tablet needs a longer side of at least 800 pixels and a large enough diagonal. For 800 x
    // 480 the diagonal is about 933 pixels: 933 / 143 is 6.52 inches and passes, 933 / 144 is 6.48
    // and does not. With 799 pixels the answer stays no, even at 10 dpi, where the diagonal would
    // be some 93 inches.
    const Case cases[] = {
        { 1080, 1920, 420, false }, // about 5.2 inches
        { 1600, 2560, 320, true }, // about 9.4 inches
        { 2560, 1600, 320, true }, // either way round
        { 600, 799, 0, false }, // short screens are phones whatever the density
        { 799, 480, 10, false }, { 800, 480, 0, true }, // no density: an infinite diagonal
        { 800, 480, 143, true }, // 6.52 inches
        { 800, 480, 144, false }, // 6.48 inches
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " @" << c.dpi);
        EXPECT_EQ(ChangeSizeOfExportedImageIfTablet::IsTablet(c.w, c.h, c.dpi), c.tablet);
    }
}

TEST(ChangeSizeOfExportedImageIfTablet, TabletsGetTheLargerPreviewOnTheFirstFrame)
{
    // The phone round matters as much as the tablet one: there the size and position set below
    // must come through untouched.
    for (const bool tablet : { false, true }) {
        UiFixture ui(tablet ? Vector2 { 1600, 2560 } : Vector2 { 1080, 1920 }, tablet ? 320.0f : 420.0f);
        LogCapture log;
        // These are the phone's values. On a tablet both the size and the position are replaced,
        // so the larger preview also moves down, from -650 to -717.
        SceneObject& preview = ui.CreateElement("ExportedImage", { 250, 444 }, { 0, -650 });
        ui.scene().CreateObject("DeviceChecker").AddComponent<ChangeSizeOfExportedImageIfTablet>().exportedImageRect
            = &preview.Rect();
        ui.StepFrames(1);
        EXPECT_EQ(preview.Rect().sizeDelta, tablet ? Vector2(300, 532) : Vector2(250, 444));
        EXPECT_EQ(preview.Rect().anchoredPosition, tablet ? Vector2(0, -717) : Vector2(0, -650));
        EXPECT_TRUE(log.Contains(LogLevel::Info, tablet ? "This is a tablet" : "This is a phone"));
    }
}

// An editor in miniature: markers on a pixel canvas, the saving indicator, the export menu with
// its preview (inactive, as in the scene), the rating prompt and the two singletons.
class ExportTest : public ::testing::Test {
protected:
    // Builds the scene in the order the references need: the prompt before the menu that points to
    // it, and the menu before the exporter that opens it. The services go in first, so the
    // components find the scripted ones from the start.
    void SetUp() override
    {
        // The screen capture, the export size "Screen"; the Best export has its scenario tests.
        services.prefs->values["export_resolution"] = 1;
        services.Install();
        // The two instances belong to the program, not to a scene, so what an earlier test left
        // there is cleared before new managers are added.
        FirebaseManager::Instance.Reset();
        AdsManager::Instance.Reset();
        Scene& scene = ui.scene();
        Scene::BuildScope build(scene);
        SceneObject& managers = scene.CreateObject("Managers");
        managers.AddComponent<FirebaseManager>();
        managers.AddComponent<AdsManager>();
        SceneObject& rate = scene.CreateObject("RateUsPrompt");
        prompt = &rate.AddComponent<RateUsPrompt>();
        rate.AddComponent<RateUs>();

        // The canvas has no scaler: its units are screen pixels, origin at the screen's centre.
        topLeft = &Marker("TopLeftMarker", { -300, 400 });
        // The fractions are deliberate: 300.75 + 300 gives a width of 600.75 and 400 + 399.5 a
        // height of 799.5, so a test can tell truncation from rounding.
        topRight = &Marker("TopRightMarker", { 300.75f, 400 });
        bottomLeft = &Marker("BottomLeftMarker", { -300, -399.5f });
        saving = &ui.CreateElement("SavingText", { 1080, 300 }, { 0, -810 });
        saving->SetActive(false);

        menuObject = &scene.CreateObject("ExportMenu", ui.canvasObject);
        preview = ui.CreateElement("ExportedImage", { 270, 480 }, { 0, 0 }, menuObject).GetComponent<Image>();
        menu = &menuObject->AddComponent<PhotoExportMenu>();
        menu->image = preview;
        menu->rateUsPrompt = prompt;
        // Closed only once its references are set. From here a successful export, or Open() in a
        // test, makes it active.
        menuObject->SetActive(false);

        exporter = &scene.CreateObject("PhotoExport").AddComponent<PhotoExport>();
        exporter->topLeft = topLeft;
        exporter->topRight = topRight;
        exporter->bottomLeft = bottomLeft;
        exporter->photoExportMenu = menu;
        exporter->savingText = saving;
    }
    void TearDown() override
    {
        // The encoder is a setting of the whole program. Left in place, the fake one would make
        // later tests share a JPEG where they expect the PNG.
        SetPlatformJpegEncoder({});
        Services::Reset();
    }

    // A marker has no size, so its corners and its centre are one point and its position alone
    // fixes the export rectangle.
    SceneObject& Marker(const char* name, Vector2 at)
    {
        SceneObject& o = ui.scene().CreateObject(name, ui.canvasObject);
        o.Rect().sizeDelta = { 0, 0 };
        o.Rect().anchoredPosition = at;
        return o;
    }
    // Exports and runs the frames the capture routine waits for.
    void Export()
    {
        exporter->OnExportButtonPressed();
        // 0.1 s is more than the routine's 0.05 s wait, so on return the export has either opened
        // the menu or given up.
        ui.AdvanceSeconds(0.1f);
    }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (const auto& call : calls.OfKind("toast"))
            out.push_back(call.fields["text"]);
        return out;
    }
    // Returns copies of the fields, so a result stays usable after calls.Clear().
    std::vector<ServiceFields> Events(const std::string& name) const
    {
        std::vector<ServiceFields> out;
        for (const auto& call : calls.OfKind("analytics"))
            if (call.fields.value("event", "") == name)
                out.push_back(call.fields);
        return out;
    }
    // One kind can hold several operations, for example "isInstalled" and "share" under "share",
    // so they are counted apart. A record without an operation counts only if the empty string is
    // asked for.
    size_t Count(const std::string& kind, const std::string& op) const
    {
        size_t n = 0;
        for (const auto& call : calls.OfKind(kind))
            n += call.fields.value("op", "") == op ? 1 : 0;
        return n;
    }
    // Opens the menu with a picture, as a successful export does.
    void Open(int w = 8, int h = 6)
    {
        // The menu is made active first and given its picture second. Nothing is captured or saved
        // to the gallery here, but the opening still counts as an export and asks for the
        // interstitial, which the rating and back button tests rely on.
        menuObject->SetActive(true);
        auto picture = std::make_shared<PixelImage>(w, h, PixelFormat::RGB24);
        // Needs a picture of at least 2 x 3 pixels, which matters when a test passes its own size.
        picture->SetPixel(1, 2, { 200, 100, 50, 255 });
        menu->Set(std::move(picture));
    }

    UiFixture ui;
    ScriptedServices services;
    ServiceCallCapture calls;
    // The scene in ui owns everything these point to. SetUp fills them in, and they are good for
    // one test.
    RateUsPrompt* prompt = nullptr;
    SceneObject* topLeft = nullptr;
    SceneObject* topRight = nullptr;
    SceneObject* bottomLeft = nullptr;
    SceneObject* saving = nullptr;
    SceneObject* menuObject = nullptr;
    Image* preview = nullptr;
    PhotoExportMenu* menu = nullptr;
    PhotoExport* exporter = nullptr;
};

TEST_F(ExportTest, ASavedCaptureOpensTheMenuWithThePictureOfTheMarkerRectangle)
{
    LogCapture log;
    exporter->OnExportButtonPressed();
    EXPECT_TRUE(saving->ActiveSelf()) << "shown from the first step";
    // A single frame is shorter than the wait, so the indicator must still be up and nothing may
    // have reached the gallery.
    ui.StepFrames(1);
    EXPECT_TRUE(saving->ActiveSelf()) << "still waiting for the 0.05 s";
    EXPECT_EQ(Count("gallery", "save"), 0u);
    ui.AdvanceSeconds(0.1f);
    EXPECT_FALSE(saving->ActiveSelf());

    const auto saves = calls.OfKind("gallery");
    ASSERT_EQ(saves.size(), 1u);
    const ServiceFields& save = saves[0].fields;
    EXPECT_EQ(save["album"], "MyAppGallery");
    const std::string name = save["fileName"];
    // The name holds the time of the run, so only its shape can be checked here: eight digits for
    // the date and six for the time. The digits themselves are covered by the file name test
    // above.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(PhotoEditor_\d{8}_\d{6}\.png)"))) << name;
    // 600.75 x 799.5 screen pixels, truncated to whole pixels.
    EXPECT_EQ(save["width"], 600);
    EXPECT_EQ(save["height"], 799);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Photo saved to gallery successfully with name: " + name));

    EXPECT_TRUE(menuObject->ActiveSelf());
    ASSERT_TRUE(menu->Screenshot());
    EXPECT_EQ(menu->Screenshot()->Width(), 600);
    EXPECT_EQ(menu->Screenshot()->Height(), 799);
    // The capture has no alpha channel, and the files shared from it later are RGB for the same
    // reason.
    EXPECT_EQ(menu->Screenshot()->Format(), PixelFormat::RGB24);
    EXPECT_FALSE(menu->Screenshot()->HasMipChain());
    ASSERT_TRUE(preview->picture);
    // The preview shows the very picture the menu holds, not a copy, so closing the menu has to
    // let go of both references to free it.
    EXPECT_EQ(preview->picture->image.get(), menu->Screenshot());
    // The region covers the whole picture, in the truncated size.
    EXPECT_EQ(preview->picture->region, Rect(0, 0, 600, 799));
    EXPECT_EQ(preview->picture->pivot, Vector2(0.5f, 0.5f));
}

TEST_F(ExportTest, TheMenuSaysWhereThePictureWentWhenItWasNotTheGallery)
{
    TextLabel& line = ui.scene().CreateObject("ExportSavedText", menuObject).AddComponent<TextLabel>();
    line.text = "Saved to your gallery";
    // The label is optional: the fixture leaves it unset, and the other tests open the menu
    // without it.
    menu->savedText = &line;
    // The order of the two answers matters. The first replaces the label's text, and the empty one
    // then has to bring back the original wording, not leave the earlier message standing.
    for (const char* where : { "Downloaded as PhotoEditor_x.png", "" }) {
        services.gallery->saveWhere = where;
        Export();
        ASSERT_TRUE(menuObject->ActiveSelf());
        EXPECT_EQ(line.text, *where ? where : "Saved to your gallery");
        // Closes the menu so that the next export opens it anew and sets the line again.
        menu->BackButton();
    }
}

TEST_F(ExportTest, OpeningCountsLogsAndAsksBeforeTheToastAndTheInterstitial)
{
    // One export is already on record, so this one is the second, the first at which the rating
    // prompt is due.
    services.prefs->values["complete_edits"] = 1;
    Export();
    EXPECT_EQ(services.prefs->Saved().at("complete_edits"), 2);
    // The order of the calls that matter: the count is saved, the export event carries it, the
    // rating dialog (the 2nd export) comes, then the toast and the interstitial request.
    std::vector<std::string> order;
    // Calls of other kinds are skipped, so the comparison pins the order of these four without
    // forbidding anything between them.
    for (const auto& call : calls.Calls()) {
        if (call.kind == "analytics" && call.fields.value("event", "") == "picture_export")
            order.push_back("event");
        else if (call.kind == "dialog")
            order.push_back("rating");
        else if (call.kind == "toast")
            order.push_back(call.fields["text"]);
        else if (call.kind == "ad" && call.fields.value("op", "") == "interstitial")
            order.push_back("interstitial");
    }
    EXPECT_EQ(order, (std::vector<std::string> { "event", "rating", "Picture saved in gallery", "interstitial" }));
    const auto events = Events("picture_export");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["params"][0]["name"], "quantity");
    EXPECT_EQ(events[0]["params"][0]["type"], "int64");
    // The event carries the count after this export, 1 + 1 = 2, so the count has to be raised
    // before the event is logged.
    EXPECT_EQ(events[0]["params"][0]["value"], 2);
}

TEST_F(ExportTest, ARefusedSaveLeavesTheEditorAsItWas)
{
    // Both answers count as a failed save. Running them one after the other also shows that a
    // refusal leaves the exporter ready for another press.
    for (const GalleryPermission answer : { GalleryPermission::Denied, GalleryPermission::ShouldAsk }) {
        services.gallery->saveAnswer = answer;
        LogCapture log;
        Export();
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "Failed to save photo to gallery."));
        EXPECT_FALSE(menuObject->ActiveSelf());
        EXPECT_FALSE(menu->Screenshot());
        EXPECT_FALSE(saving->ActiveSelf());
    }
    EXPECT_TRUE(Toasts().empty());
    EXPECT_EQ(Count("ad", "interstitial"), 0u);
    // A refused save must not move the count, since the rating schedule depends on it.
    EXPECT_EQ(services.prefs->GetInt("complete_edits", 0), 0);
}

TEST_F(ExportTest, TwoExportsInOneSecondKeepBothPictures)
{
    Export();
    // The menu has to be closed first, so the second export starts from the editor as the first
    // one did.
    menu->BackButton();
    Export();
    const auto saves = calls.OfKind("gallery");
    ASSERT_EQ(saves.size(), 2u);
    // The gallery stores a taken name under a numbered one; nothing is overwritten.
    const auto& album = services.gallery->Albums().at("MyAppGallery");
    // File names are exact to the second, so two quick exports usually ask for the same one. Two
    // entries are expected whether or not the clock moved on between them.
    EXPECT_EQ(album.size(), 2u);
    EXPECT_EQ(services.prefs->GetInt("complete_edits", 0), 2);
}

TEST_F(ExportTest, MarkersOfNoAreaExportNothing)
{
    // Lifts the lower marker to the height of the upper two: the rectangle is still 600.75 wide,
    // but 400 - 400 = 0 high. One empty side is enough to stop the export.
    bottomLeft->Rect().anchoredPosition = { -300, 400 };
    LogCapture log;
    Export();
    EXPECT_EQ(Count("gallery", "save"), 0u);
    EXPECT_FALSE(menuObject->ActiveSelf());
    EXPECT_FALSE(saving->ActiveSelf());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Nothing was exported: the composition has no area on the screen."));
}

TEST_F(ExportTest, BackReleasesThePictureAndANewExportShowsTheNewOne)
{
    Open(8, 6);
    // A weak pointer does not keep the picture alive, and Open() moves its own reference into the
    // menu. The picture can therefore expire only when the menu and the preview have both released
    // it.
    std::weak_ptr<PixelImage> first = preview->picture->image;
    menu->BackButton();
    EXPECT_FALSE(menuObject->ActiveSelf());
    EXPECT_FALSE(preview->picture);
    EXPECT_TRUE(first.expired());
    Open(4, 4);
    EXPECT_EQ(preview->picture->image->Width(), 4);
    EXPECT_EQ(Count("ad", "interstitial"), 2u) << "one per opening; the back button asks for none";
}

// The PNG's size and colour type from its header.
struct PngHeader {
    // Stays false for a file that is missing, too short or without the PNG signature; the other
    // fields then keep their defaults.
    bool valid = false;
    uint32_t width = 0, height = 0;
    int colourType = -1;
};
// Relies on the fixed start of a PNG: 8 bytes of signature, then the IHDR chunk with 4 bytes of
// length and 4 of type. That puts the width at byte 16, the height at 20, the bit depth at 24 and
// the colour type at 25.
PngHeader ReadPngHeader(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    PngHeader h;
    const unsigned char signature[] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    // 33 bytes are the signature and the complete IHDR chunk: 8 + 4 + 4 + 13 + 4. The length is
    // tested first, so the comparison and the reads below stay inside the buffer.
    if (b.size() < 33 || !std::equal(std::begin(signature), std::end(signature), b.begin()))
        return h;
    auto u32 = [&](size_t at) {
        // PNG numbers are big-endian. The bytes are widened before the shift, because a plain byte
        // becomes a signed int and a value of 0x80 or more would run into its sign bit at 24
        // places.
        return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
    };
    h.valid = true;
    h.width = u32(16);
    h.height = u32(20);
    h.colourType = b[25];
    return h;
}

TEST_F(ExportTest, EachTargetSharesTheFreshFileToItsPackage)
{
    // Both TikTok packages are present here, and the table expects the first of them, so this also
    // fixes which one is preferred.
    services.share->installed = { "com.whatsapp", "com.facebook.katana", "com.instagram.android", "com.twitter.android",
        "com.ss.android.ugc.trill", "com.zhiliaoapp.musically" };
    // Opened without an export, so there is no JPEG to hand over and each target gets the PNG.
    Open(8, 6);
    struct Case {
        const char* target;
        const char* package;
    };
    const Case cases[] = { { "WhatsApp", "com.whatsapp" }, { "Facebook", "com.facebook.katana" },
        { "Instagram", "com.instagram.android" }, { "X", "com.twitter.android" },
        { "Tiktok", "com.ss.android.ugc.trill" }, { "Other", "" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        calls.Clear();
        menu->Share(c.target);
        const auto files = calls.OfKind("file");
        ASSERT_EQ(files.size(), 1u) << "every press writes the file again";
        const std::string path = files[0].fields["path"];
        EXPECT_EQ(path, CombinePath(services.files->TemporaryCachePath(), "shared img.png"));
        const PngHeader png = ReadPngHeader(path);
        EXPECT_TRUE(png.valid);
        EXPECT_EQ(png.width, 8u);
        EXPECT_EQ(png.height, 6u);
        EXPECT_EQ(png.colourType, 2) << "RGB, no alpha";

        // Stays null until a share is found. The install checks are recorded under the same kind,
        // so the operation has to be compared as well.
        ServiceFields share;
        for (const auto& call : calls.OfKind("share"))
            if (call.fields["op"] == "share")
                share = call.fields;
        ASSERT_FALSE(share.is_null());
        EXPECT_EQ(share["file"], path);
        // An empty target stands for the system's share sheet, which is what "Other" opens. It
        // names no app, so there is no installation to check either.
        EXPECT_EQ(share["target"], c.package);
        EXPECT_EQ(share["text"], "I just edited this photo with this app!");
        EXPECT_EQ(share["link"], StorePageUrl);
        EXPECT_EQ(share["sharedText"], "I just edited this photo with this app! " + StorePageUrl);
        if (std::string(c.target) == "Other") {
            EXPECT_EQ(Count("share", "isInstalled"), 0u);
        }
        const auto events = Events("share");
        ASSERT_EQ(events.size(), 1u);
        // The event names the button that was pressed, not the package behind it.
        EXPECT_EQ(events[0]["params"][0]["value"], c.target);
    }
    // The result only goes to the log.
    LogCapture log;
    // No frame ran during the loop, so the results of the shares arrive in this one, after the log
    // capture has begun.
    ui.StepFrames(1);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Share result: Shared, selected app: "));
}

// A file that cannot be opened gives an empty vector, which matches none of the expected contents.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

// A platform JPEG encoder that says what it was given; the real one has its own tests.
std::vector<uint8_t> FakeJpeg(const PixelImage& image, int quality)
{
    // Just enough bytes to recognise the input, not a picture that could be decoded. The sides are
    // cut to their low byte: 600 becomes 88 and 799 becomes 31, and the expected value in the test
    // is cut the same way.
    return { 0xFF, 0xD8, static_cast<uint8_t>(image.Width()), static_cast<uint8_t>(image.Height()),
        static_cast<uint8_t>(quality) };
}

TEST_F(ExportTest, AppsGetTheExportAsAJpegAndTheSystemSheetAsThePng)
{
    services.share->installed = { "com.whatsapp", "com.facebook.katana", "com.instagram.android", "com.twitter.android",
        "com.ss.android.ugc.trill" };
    // Has to be set before the export, because the JPEG is made from the exported picture and not
    // at the press of a share button.
    SetPlatformJpegEncoder(&FakeJpeg);
    Export();
    ASSERT_TRUE(menuObject->ActiveSelf());
    const std::string cache = services.files->TemporaryCachePath();
    // The whole 600 x 799 picture, at quality 90.
    const std::vector<uint8_t> jpeg = { 0xFF, 0xD8, static_cast<uint8_t>(600), static_cast<uint8_t>(799), 90 };
    // The last row is a name the menu does not know. It still gets a PNG file, but no share
    // follows.
    const struct {
        const char* target;
        bool jpeg;
    } cases[] = { { "WhatsApp", true }, { "Facebook", true }, { "Instagram", true }, { "X", true }, { "Tiktok", true },
        { "Other", false }, { "no such app", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        calls.Clear();
        menu->Share(c.target);
        const auto files = calls.OfKind("file");
        ASSERT_EQ(files.size(), 1u);
        const std::string path = files[0].fields["path"];
        EXPECT_EQ(path, CombinePath(cache, c.jpeg ? "shared img.jpg" : "shared img.png"));
        if (c.jpeg) {
            EXPECT_EQ(ReadBytes(path), jpeg);
        } else {
            EXPECT_TRUE(ReadPngHeader(path).valid);
        }
        // For the unknown name this loop finds no share and checks nothing; the path and contents
        // above are what that row tests.
        for (const auto& call : calls.OfKind("share")) {
            if (call.fields["op"] == "share") {
                EXPECT_EQ(call.fields["file"], path);
            }
        }
    }
}

TEST_F(ExportTest, WithoutAJpegAtHandAppsGetThePng)
{
    services.share->installed = { "com.whatsapp" };
    const std::string png = CombinePath(services.files->TemporaryCachePath(), "shared img.png");
    const std::string jpg = CombinePath(services.files->TemporaryCachePath(), "shared img.jpg");
    // Presses the button once and returns the path of the file it wrote. With no file, or more
    // than one, the result is empty and equals neither expected path.
    const auto sharedFile = [&] {
        calls.Clear();
        menu->Share("WhatsApp");
        const auto files = calls.OfKind("file");
        return files.size() == 1 ? files[0].fields["path"].get<std::string>() : std::string();
    };
    // The platform has no JPEG encoder.
    Export();
    EXPECT_EQ(sharedFile(), png);

    // The export's JPEG is still being made: the PNG now, the JPEG once it is there.
    auto job = std::make_shared<EncodeJob>();
    // The job is left unfinished and no encoder runs behind it, so the test decides when the JPEG
    // is there. The first argument stays empty; the JPEG comes from the second.
    menu->SetEncoded({}, job);
    EXPECT_EQ(sharedFile(), png);
    // The menu is not told again. It looks at the same job at the next press, which is why the
    // answer changes from PNG to JPEG.
    job->Finish(std::nullopt, std::vector<uint8_t> { 0xFF, 0xD8, 1 });
    EXPECT_EQ(sharedFile(), jpg);
    EXPECT_EQ(ReadBytes(jpg), (std::vector<uint8_t> { 0xFF, 0xD8, 1 }));

    // A job that made none: the PNG.
    Open();
    auto failed = std::make_shared<EncodeJob>();
    // Finished but without any bytes, which is not the same as still running: the menu must not
    // take it for a JPEG and write an empty file.
    failed->Finish(std::nullopt, std::nullopt);
    menu->SetEncoded({}, failed);
    EXPECT_EQ(sharedFile(), png);
}

TEST_F(ExportTest, AMissingAppShowsItsToastAndTheShareIsStillLogged)
{
    // No package is marked as installed, so the check fails for all five apps.
    Open();
    struct Case {
        const char* target;
        const char* toast;
    };
    const Case cases[] = { { "WhatsApp", "WhatsApp is not installed" }, { "Facebook", "Facebook is not installed" },
        { "Instagram", "Instagram is not installed" }, { "X", "X (Twitter) is not installed" },
        { "Tiktok", "Tiktok is not installed" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        calls.Clear();
        menu->Share(c.target);
        // Compares the whole list, so TikTok, which has two packages to try, must still show a
        // single toast.
        EXPECT_EQ(Toasts(), std::vector<std::string> { c.toast });
        EXPECT_EQ(Count("share", "share"), 0u);
        // The event records the press, whether or not the app could be opened.
        EXPECT_EQ(Events("share").size(), 1u);
    }
    // TikTok falls back to its second package.
    services.share->installed = { "com.zhiliaoapp.musically" };
    // Drops the record of the failed attempts, so the share found below comes from this press.
    calls.Clear();
    menu->Share("Tiktok");
    ServiceFields share;
    for (const auto& call : calls.OfKind("share"))
        if (call.fields["op"] == "share")
            share = call.fields;
    EXPECT_EQ(share["target"], "com.zhiliaoapp.musically");
}

TEST_F(ExportTest, AnUnknownTargetOnlyWritesTheFile)
{
    Open();
    services.share->installed = { "com.whatsapp" };
    // Names must match exactly: "whatsapp" differs from the known target in case alone, and
    // "Twitter" is known to the menu as "X".
    for (const char* target : { "whatsapp", "Twitter", "" }) {
        calls.Clear();
        menu->Share(target);
        // The file is written whatever the target is; the name decides only what happens after
        // that.
        EXPECT_EQ(calls.OfKind("file").size(), 1u);
        EXPECT_TRUE(calls.OfKind("share").empty());
        EXPECT_TRUE(calls.OfKind("analytics").empty());
        EXPECT_TRUE(Toasts().empty());
    }
}

TEST_F(ExportTest, NoPictureNoShare)
{
    services.share->installed = { "com.whatsapp" };
    // The menu is active but was given no picture. Clearing the calls next removes anything the
    // activation itself recorded, so the checks see the press alone.
    menuObject->SetActive(true);
    calls.Clear();
    menu->Share("WhatsApp");
    EXPECT_TRUE(calls.OfKind("file").empty());
    EXPECT_TRUE(calls.OfKind("share").empty());
    EXPECT_TRUE(calls.OfKind("analytics").empty());
}

TEST_F(ExportTest, RatingScheduleFollowsTheExportCount)
{
    // The prompt comes on the 2nd, 5th, 10th and 15th export, never on the others.
    std::vector<int> prompted;
    for (int n = 1; n <= 16; ++n) {
        // Cleared before each opening, so a dialog found afterwards belongs to export n. Closing
        // the menu in between makes the next Open() a new opening that raises the count by one.
        calls.Clear();
        Open();
        menu->BackButton();
        if (!calls.OfKind("dialog").empty())
            prompted.push_back(n);
    }
    EXPECT_EQ(prompted, (std::vector<int> { 2, 5, 10, 15 }));

    services.prefs->values["user_has_given_review"] = 1;
    // Cleared once, ahead of the loop, so the single check after it covers all nine openings from
    // 17 to 25.
    calls.Clear();
    for (int n = 17; n <= 25; ++n) {
        Open();
        menu->BackButton();
    }
    EXPECT_TRUE(calls.OfKind("dialog").empty()) << "a launched review stops the prompt for good";
}

} // namespace
} // namespace studio
