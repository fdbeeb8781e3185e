/*
 * Checks the promotion from its text format up to the running component. The first tests parse
 * file bodies and resolve picture addresses without an engine. The fixture then builds a scene
 * with two boxes and scripted web, ad and file services, and steps it frame by frame: the text is
 * requested, its arrival triggers the picture request, and the picture's arrival shows both boxes.
 * Results are kept in PromotionBox statics that survive a scene load, so the fixture resets them
 * around each test. The last part samples the looping shake by frame count.
 */
#include "Scripts/PromotionBox.h"

#include "Scripts/Ads/AdsManager.h"
#include "Scripts/FirebaseManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Tween.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/scripted/ScriptedServices.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace studio {
namespace {

// ---- The text file's format ----

TEST(PromotionFile, ParsesTheFirstFiveTrimmedLinesAndComparesTheFlagsExactly)
{
    // Rows for invalid bodies stop after valid; the remaining members are then value-initialised
    // and the loop skips them before they are compared.
    struct Case {
        const char* name;
        std::string body;
        bool valid;
        std::string text, image, url;
        bool animate, show;
    };
    const Case cases[] = {
        {"plain", "Hello\nhttp://s/p.png\nhttps://s/go\nyes\nshow ad", true, "Hello", "http://s/p.png", "https://s/go",
            true, true},
        {"CR LF and spaces", "  Hello there \r\n\thttp://s/p.png\r\nhttps://s/go \r\n yes\r\n  show ad  \r\n", true,
            "Hello there", "http://s/p.png", "https://s/go", true, true},
        {"later lines ignored", "T\nI\nU\nno\nshow ad\nsixth\n\nseventh", true, "T", "I", "U", false, true},
        {"capital in line 5", "T\nI\nU\nyes\nShow ad", true, "T", "I", "U", true, false},
        {"line 5 spelled otherwise", "T\nI\nU\nyes\nshow  ad", true, "T", "I", "U", true, false},
        {"capital in line 4", "T\nI\nU\nYes\nshow ad", true, "T", "I", "U", false, true},
        {"blank line shifts the rest", "T\n\nI\nU\nyes\nshow ad", true, "T", "", "I", false, false},
        {"byte-order mark", "\xEF\xBB\xBFT\nI\nU\nyes\nshow ad", true, "T", "I", "U", true, true},
        // Only line feeds separate lines, so a trailing one makes an empty fifth line.
        {"four lines and a line feed", "T\nI\nU\nyes\n", true, "T", "I", "U", true, false},
        {"four lines", "T\nI\nU\nyes", false},
        {"carriage returns only", "T\rI\rU\ryes\rshow ad", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = PromotionFile::Parse(c.body);
        // An ASSERT leaves the whole test, so a row with the wrong validity also stops the rows
        // after it; the EXPECTs below let the loop go on.
        ASSERT_EQ(file.has_value(), c.valid);
        if (!file)
            continue;
        EXPECT_EQ(file->buttonText, c.text);
        EXPECT_EQ(file->imageUrl, c.image);
        EXPECT_EQ(file->buttonUrl, c.url);
        EXPECT_EQ(file->shouldAnimate, c.animate);
        EXPECT_EQ(file->showAd, c.show);
    }
}

TEST(PromotionFile, TheBundledSampleIsAValidPromotion)
{
    const auto folder = std::filesystem::path(STUDIO_ASSETS) / "promotion";
    // Binary mode hands the parser the line endings exactly as stored, without platform
    // translation.
    std::ifstream in(folder / "promotion.txt", std::ios::binary);
    ASSERT_TRUE(in) << "assets/promotion/promotion.txt is missing";
    std::stringstream body;
    body << in.rdbuf();
    const auto file = PromotionFile::Parse(body.str());
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->showAd);
    EXPECT_FALSE(file->buttonText.empty());
    EXPECT_TRUE(IsOpenableUrl(file->buttonUrl)) << file->buttonUrl;
    // The picture it names sits beside it, as the site serves the folder.
    const std::string picture = ResolvePromotionAddress("/promotion/promotion.txt", file->imageUrl);
    EXPECT_EQ(picture, "/promotion/promotion.png");
    // The resolved address is rooted at the site, not the disk, so only its file name is joined to
    // the local folder.
    EXPECT_TRUE(std::filesystem::exists(folder / std::filesystem::path(picture).filename()));
}

TEST(PromotionFile, PictureAddressesResolveAgainstTheFilesAddress)
{
    struct Case {
        const char* file;
        const char* address;
        const char* resolved;
    };
    // A plain name replaces the last path segment, after a query such as "?v=2" is dropped. A
    // leading slash restarts at the host, a double slash borrows only the scheme, and an address
    // with its own scheme, data: included, passes unchanged. A bare host gains the missing slash,
    // and an empty address stays empty instead of turning into the folder's address.
    const Case cases[] = {
        {"http://127.0.0.1:8080/promotion/promotion.txt", "promotion.png",
            "http://127.0.0.1:8080/promotion/promotion.png"},
        {"http://127.0.0.1:8080/promotion/promotion.txt", "/img/p.png", "http://127.0.0.1:8080/img/p.png"},
        {"http://127.0.0.1:8080/promotion/promotion.txt?v=2", "p.png", "http://127.0.0.1:8080/promotion/p.png"},
        {"https://host", "p.png", "https://host/p.png"},
        {"https://host/a.txt", "//cdn.example/p.png", "https://cdn.example/p.png"},
        {"https://host/a.txt", "https://other/p.png", "https://other/p.png"},
        {"https://host/a.txt", "data:image/png;base64,AAAA", "data:image/png;base64,AAAA"},
        {"/promotion/promotion.txt", "promotion.png", "/promotion/promotion.png"},
        {"/promotion/promotion.txt", "/other.png", "/other.png"},
        {"https://host/a.txt", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " + " + c.address);
        EXPECT_EQ(ResolvePromotionAddress(c.file, c.address), c.resolved);
    }
}

// ---- The component ----

constexpr const char* kFileUrl = "http://promo.test/promotion.txt";
constexpr const char* kPictureUrl = "http://promo.test/promotion.png";

// A scene with the coordinators and the two boxes, as the app's scene holds them; the web
// double answers the file and a picture whose body "PICTURE" decodes to 6 x 4 pixels.
class PromotionBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log::SetConsoleEnabled(false);
        // A body other than "PICTURE" takes the failure path with its own error text, which the
        // broken-picture case expects to see in the log.
        services.web->decoder = [](std::span<const uint8_t> bytes, std::string& error) -> std::unique_ptr<PixelImage> {
            if (std::string(bytes.begin(), bytes.end()) != "PICTURE") {
                error = "not a picture";
                return nullptr;
            }
            return std::make_unique<PixelImage>(6, 4);
        };
        // The picture is served by default, while the text file is not: a test that wants a fetch
        // to succeed calls Serve first.
        services.web->responses[kPictureUrl] = {200, "PICTURE", ""};
        services.Install();
        AdsManager::Instance.Reset();
        FirebaseManager::Instance.Reset();
        // The cache is static, so without this a picture or a switched-off flag from an earlier
        // test would decide whether anything is fetched here.
        PromotionBox::ResetCache();
        // The scene is only registered, not loaded, which leaves tests room to set responses,
        // canShowAds and configure beforehand.
        engine.RegisterScene(0, "editor", [this](Scene& scene) { Build(scene); });
    }
    void TearDown() override
    {
        PromotionBox::ResetCache();
        Services::Reset();
        Log::SetConsoleEnabled(true);
    }

    void Build(Scene& scene)
    {
        scene.CreateObject("AdsManager").AddComponent<AdsManager>();
        scene.CreateObject("FirebaseManager").AddComponent<FirebaseManager>();
        SceneObject& canvas = scene.CreateObject("Canvas");
        // A null parent means the canvas.
        auto element = [&](const std::string& name, SceneObject* parent) -> SceneObject& {
            return scene.CreateObject(name, parent ? parent : &canvas);
        };
        SceneObject& box1 = element("Box1", nullptr);
        SceneObject& box2 = element("Box2", nullptr);
        // Both boxes start inactive, so Shown can become true only if something activates them
        // during the run.
        box1.SetActive(false);
        box2.SetActive(false);
        auto& p = scene.CreateObject("PromotionBox").AddComponent<PromotionBox>();
        p.textDisplay = &element("Text1", &box1).AddComponent<TextLabel>();
        p.textDisplay2 = &element("Text2", &box2).AddComponent<TextLabel>();
        p.imageDisplay = &element("Image1", &box1).AddComponent<Image>();
        p.imageDisplay2 = &element("Image2", &box2).AddComponent<Image>();
        p.actionButton1 = &element("Button1", &box1).AddComponent<Button>();
        p.actionButton2 = &element("Button2", &box1).AddComponent<Button>();
        p.actionButton3 = &element("Button3", &box2).AddComponent<Button>();
        p.actionButton4 = &element("Button4", &box2).AddComponent<Button>();
        p.box = &box1;
        p.box2 = &box2;
        // The shake moves the picture's own rectangle, not the box around it.
        p.targetRectTransform = &p.imageDisplay->Rect();
        p.targetRectTransform2 = &p.imageDisplay2->Rect();
        p.textFileUrl = kFileUrl;
        // Runs after the default wiring so that a test can override any of it; an empty function
        // is skipped.
        if (configure)
            configure(p);
    }
    void Load()
    {
        engine.LoadSceneNow(0);
        // A successful fetch needs three frames: request the text, receive it and request the
        // picture, receive the picture. The fourth is spare.
        Frames(4);
    }
    void Reload()
    {
        SceneManager::LoadScene(0);
        // LoadScene takes effect at the end of the next frame, so the first of these frames still
        // belongs to the old copy and three remain for the new one, just enough for a full fetch.
        Frames(4);
    }
    void Frames(int n)
    {
        // The step is fixed at 1/60 s, so tests can turn seconds into exact frame counts.
        for (int i = 0; i < n; ++i)
            engine.Frame(1.0f / 60);
    }
    void Serve(std::string body, int status = 200)
    {
        services.web->responses[kFileUrl] = {status, std::move(body), ""};
    }
    // Looked up on each call because a reload replaces the objects; inactive ones are included
    // since the boxes start hidden. A scene must be loaded first, as the result is dereferenced
    // directly.
    PromotionBox& Promotion() { return *engine.GetScene().FindObjectOfType<PromotionBox>(IncludeInactive::Yes); }
    SceneObject& Named(const char* name) { return *engine.GetScene().FindObject(name, IncludeInactive::Yes); }
    // Not the opposite of Hidden: with just one box active, both return false.
    bool Shown() { return Named("Box1").ActiveSelf() && Named("Box2").ActiveSelf(); }
    bool Hidden() { return !Named("Box1").ActiveSelf() && !Named("Box2").ActiveSelf(); }
    std::string Text(const char* name) { return Named(name).GetComponent<TextLabel>()->text; }
    std::shared_ptr<Picture> PictureOf(const char* name) { return Named(name).GetComponent<Image>()->picture; }
    size_t Requests(const char* op)
    {
        size_t n = 0;
        for (const auto& call : calls.OfKind("web"))
            n += call.fields.value("op", "") == op;
        return n;
    }
    void Press(const char* button) { Named(button).GetComponent<Button>()->Press(); }

    ScriptedServices services;
    ServiceCallCapture calls;
    LogCapture log;
    // Stays in force for later loads of the scene until it is replaced.
    std::function<void(PromotionBox&)> configure;
    // Declared last and therefore destroyed first, while the function its scene builder calls and
    // the captures still exist.
    Engine engine;
};

TEST_F(PromotionBoxTest, AFetchedPromotionFillsBothBoxesAndShowsThemOnceThePictureIsThere)
{
    Serve("Big sale\nhttp://promo.test/promotion.png\nhttps://shop.test/sale\nno\nshow ad\n");
    engine.LoadSceneNow(0);
    Frames(1); // first frame: the text request goes out
    EXPECT_EQ(Requests("getText"), 1u);
    Frames(1); // the text arrives: the picture request goes out, the boxes wait for it
    EXPECT_EQ(Text("Text1"), "Big sale");
    EXPECT_EQ(Text("Text2"), "Big sale");
    EXPECT_EQ(Requests("getImage"), 1u);
    EXPECT_TRUE(Hidden());
    Frames(1);
    EXPECT_TRUE(Shown());
    ASSERT_TRUE(PictureOf("Image1"));
    // Pointer equality: both images share one decoded picture, so a single image request serves
    // the two boxes.
    EXPECT_EQ(PictureOf("Image1"), PictureOf("Image2"));
    EXPECT_EQ(PictureOf("Image1")->region.width, 6);
    EXPECT_EQ(PictureOf("Image1")->region.height, 4);
    EXPECT_FLOAT_EQ(PictureOf("Image1")->pivot.x, 0.5f);
    // These statics are what a later scene load starts from instead of the network.
    EXPECT_EQ(PromotionBox::savedImage, PictureOf("Image1"));
    EXPECT_EQ(PromotionBox::savedButtonText, "Big sale");
    EXPECT_EQ(PromotionBox::savedButtonURL, "https://shop.test/sale");
    EXPECT_FALSE(PromotionBox::savedShouldAnimate);
    EXPECT_FALSE(Promotion().Vibration(0).IsActive()) << "line 4 was not yes";
}

TEST_F(PromotionBoxTest, EveryButtonLogsTheClickOnceAndThenOpensTheAddress)
{
    Serve("Sale\nhttp://promo.test/promotion.png\nhttps://shop.test/sale\nno\nshow ad");
    Load();
    for (const char* button : {"Button1", "Button2", "Button3", "Button4"}) {
        SCOPED_TRACE(button);
        // Cleared for each button, so a count of two means exactly one analytics call followed by
        // one opened address; the indexes below pin that order.
        calls.Clear();
        Press(button);
        ASSERT_EQ(calls.Calls().size(), 2u);
        EXPECT_EQ(calls.Calls()[0].kind, "analytics");
        EXPECT_EQ(calls.Calls()[0].fields.value("event", ""), "view_promotion");
        EXPECT_EQ(calls.Calls()[0].fields["params"][0]["value"], "https://shop.test/sale");
        EXPECT_EQ(calls.Calls()[1].kind, "url");
        EXPECT_EQ(calls.Calls()[1].fields.value("url", ""), "https://shop.test/sale");
    }
    // The list of opened addresses belongs to the file service and is not emptied by
    // calls.Clear(), so it holds one entry per button.
    EXPECT_EQ(services.files->OpenedUrls().size(), 4u);
}

TEST_F(PromotionBoxTest, AReloadWithTheCachedPictureShowsAtOnceWithoutAnyRequest)
{
    Serve("Sale\nhttp://promo.test/promotion.png\nhttps://shop.test/sale\nyes\nshow ad");
    Load();
    ASSERT_TRUE(Shown());
    const auto picture = PromotionBox::savedImage;
    // Drops the requests of the first load, so the zero below speaks for the reload alone.
    calls.Clear();

    SceneManager::LoadScene(0);
    Frames(1); // the reload happens at the end of this frame
    Frames(1); // the new copy's first frame
    EXPECT_TRUE(Shown()) << "at once, from the cache";
    EXPECT_EQ(Requests("getText") + Requests("getImage"), 0u);
    EXPECT_EQ(PictureOf("Image2"), picture);
    EXPECT_EQ(Text("Text1"), "Sale");
    EXPECT_TRUE(Promotion().Vibration(0).IsActive());
    EXPECT_TRUE(Promotion().Vibration(1).IsActive());

    // The buttons open the cached address as it is when pressed, and log once per press.
    PromotionBox::savedButtonURL = "https://shop.test/later";
    calls.Clear();
    Press("Button3");
    EXPECT_EQ(calls.OfKind("analytics").size(), 1u);
    ASSERT_EQ(services.files->OpenedUrls().size(), 1u);
    EXPECT_EQ(services.files->OpenedUrls().back(), "https://shop.test/later");
}

TEST_F(PromotionBoxTest, SwitchedOffByLineFiveForTheRestOfTheRun)
{
    Serve("Sale\nhttp://promo.test/promotion.png\nhttps://shop.test/sale\nyes\nShow ad");
    Load();
    EXPECT_FALSE(PromotionBox::shouldShowPromotionBox);
    EXPECT_EQ(Requests("getImage"), 0u);
    EXPECT_EQ(Text("Text1"), "") << "nothing is shown";
    EXPECT_TRUE(Hidden());
    // The served file would now allow the promotion, so the absence of a request shows that the
    // static flag stops the new copy before it fetches.
    Serve("Sale\nhttp://promo.test/promotion.png\nhttps://shop.test/sale\nyes\nshow ad");
    calls.Clear();
    Reload();
    EXPECT_EQ(Requests("getText"), 0u);
    EXPECT_TRUE(Hidden());
}

TEST_F(PromotionBoxTest, WithoutAdvertsNothingIsRequestedAndTheBoxesKeepTheirSceneVisibility)
{
    services.ads->canShowAds = false;
    Serve("Sale\nhttp://promo.test/promotion.png\nhttps://shop.test/sale\nyes\nshow ad");
    // One box is made visible and the other left hidden, so code that showed both or hid both
    // would fail; only leaving them alone passes.
    configure = [](PromotionBox& p) { p.box->SetActive(true); };
    Load();
    EXPECT_EQ(Requests("getText"), 0u);
    EXPECT_TRUE(Named("Box1").ActiveSelf());
    EXPECT_FALSE(Named("Box2").ActiveSelf());
}

TEST_F(PromotionBoxTest, FailuresAreLoggedExactlyAndLeaveTheBoxesHidden)
{
    struct Case {
        const char* name;
        // An empty optional registers no response at all, which the web double reports as a failed
        // connection, unlike a 404 answer.
        std::optional<ScriptedWebRequests::Response> file;
        std::optional<ScriptedWebRequests::Response> picture;
        std::string message;
        // True where the text arrived and only the picture failed: texts are applied and cached
        // before the picture is requested.
        bool textSet;
    };
    const std::string good = "Sale\nhttp://promo.test/promotion.png\nhttps://shop.test/sale\nyes\nshow ad";
    const Case cases[] = {
        {"no connection", std::nullopt, std::nullopt,
            "Failed to fetch text file: Cannot connect to destination host", false},
        {"not found", ScriptedWebRequests::Response{404, "", ""}, std::nullopt,
            "Failed to fetch text file: " + HttpErrorText(404), false},
        {"four lines", ScriptedWebRequests::Response{200, "Sale\npic\nhttps://shop.test\nyes", ""}, std::nullopt,
            "Invalid text file format. Make sure it contains text, an image URL, and a button URL.", false},
        {"picture missing", ScriptedWebRequests::Response{200, good, ""}, ScriptedWebRequests::Response{404, "", ""},
            "Failed to fetch image: " + HttpErrorText(404), true},
        {"picture broken", ScriptedWebRequests::Response{200, good, ""},
            ScriptedWebRequests::Response{200, "garbage", ""},
            "Failed to fetch image: not a picture", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PromotionBox::ResetCache();
        // Also removes the picture that SetUp registered, so each case serves only what its row
        // names.
        services.web->responses.clear();
        if (c.file)
            services.web->responses[kFileUrl] = *c.file;
        if (c.picture)
            services.web->responses[kPictureUrl] = *c.picture;
        log.Clear();
        calls.Clear();
        engine.LoadSceneNow(0);
        Frames(4);
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message));
        EXPECT_TRUE(Hidden());
        // The missing picture is what makes the next load fetch again; cached texts alone do not
        // count as a finished promotion.
        EXPECT_FALSE(PromotionBox::savedImage);
        EXPECT_TRUE(PromotionBox::shouldShowPromotionBox) << "a failure does not switch the promotion off";
        EXPECT_EQ(Text("Text1").empty(), !c.textSet);
        EXPECT_EQ(PromotionBox::savedButtonText.empty(), !c.textSet);
        if (c.textSet) {
            // Text only: the click actions are set, and the next first frame fetches the text again.
            for (const char* button : {"Button1", "Button2", "Button3", "Button4"})
                EXPECT_EQ(Named(button).GetComponent<Button>()->onClick.ListenerCount(), 1u) << button;
            calls.Clear();
            Reload();
            // The reload repeats the fetch from the text onwards, even though the texts were
            // already cached.
            EXPECT_EQ(Requests("getText"), 1u);
        }
    }
}

TEST_F(PromotionBoxTest, AReloadDuringTheFetchEndsItAndTheNewCopyFetchesAgain)
{
    Serve("Sale\nhttp://promo.test/promotion.png\nhttps://shop.test/sale\nno\nshow ad");
    engine.LoadSceneNow(0);
    Frames(1);
    SceneManager::LoadScene(0); // the text answer arrives while the first copy is being destroyed
    // In this frame the old copy receives the text and sends its picture request, and the scene is
    // replaced at the end. The three frames after it give the new copy time for a complete fetch.
    Frames(1);
    Frames(3);
    // The first copy's picture request was cut off: the cache held the texts only.
    EXPECT_EQ(Requests("getText"), 2u);
    // One picture request from each copy; the old one's answer never filled the cache.
    EXPECT_EQ(Requests("getImage"), 2u);
    EXPECT_TRUE(Shown());
}

// ---- The shake ----

// The target's horizontal offset from its rest position, sampled every frame for `seconds`.
std::vector<Vector2> Sample(Engine& engine, UiRect& rect, Vector2 rest, float seconds)
{
    std::vector<Vector2> out;
    // The small slack absorbs rounding in the summed t, which could otherwise add a sample: 4.5 s
    // gives 270 samples.
    for (float t = 0; t < seconds - 1e-4f; t += 1.0f / 60) {
        engine.Frame(1.0f / 60);
        // Read after the frame has run, so entry 0 is the position after the first step.
        out.push_back(rect.anchoredPosition - rest);
    }
    return out;
}

TEST_F(PromotionBoxTest, TheShakeIsHorizontalWithinItsStrengthThenStillForThePauseOverAndOver)
{
    struct Case {
        float intensity, cycle, delay;
        int frequency;
    };
    const Case cases[] = {{5, 0.5f, 1, 10}, {20, 0.25f, 0.5f, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "intensity " << c.intensity << ", cycle " << c.cycle);
        PromotionBox::ResetCache();
        services.ads->canShowAds = false; // the shake alone, no fetch
        // The case is captured by value because configure is a fixture member and outlives the
        // cases array.
        configure = [c](PromotionBox& p) {
            p.vibrationIntensity = c.intensity;
            p.cycleDuration = c.cycle;
            p.delayBetweenLoops = c.delay;
            p.vibrationFrequency = c.frequency;
        };
        engine.LoadSceneNow(0);
        Frames(1);
        // Fetched again for each case, since the load above replaced the component and its
        // rectangle.
        PromotionBox& p = Promotion();
        UiRect& rect = *p.targetRectTransform;
        // A rest position away from the origin separates returning to rest from returning to zero.
        // It is set before the shake starts because the offsets are measured from it.
        rect.anchoredPosition = {30, 40};
        const Vector2 rest = rect.anchoredPosition;
        p.StartVibration(&rect);
        ASSERT_TRUE(p.Vibration(0).IsActive());

        const int cycleFrames = static_cast<int>(std::lround(c.cycle * 60));
        // The first case has 30 shaking frames in a period of 90 and is sampled for 270; the
        // second has 15 in 45 and is sampled for 135.
        const int periodFrames = static_cast<int>(std::lround((c.cycle + c.delay) * 60));
        const auto offsets = Sample(engine, rect, rest, 3 * (c.cycle + c.delay));
        float largest = 0;
        for (size_t i = 0; i < offsets.size(); ++i) {
            EXPECT_FLOAT_EQ(offsets[i].y, 0) << "frame " << i;
            EXPECT_LE(std::abs(offsets[i].x), c.intensity + 1e-3f) << "frame " << i;
            const int inPeriod = static_cast<int>(i) % periodFrames;
            // One frame is left out at each edge of the pause, where rounding may place a step on
            // either side. For the first case, frames 31 to 88 of each period must be still.
            if (inPeriod >= cycleFrames + 1 && inPeriod < periodFrames - 1) {
                EXPECT_FLOAT_EQ(offsets[i].x, 0) << "still during the pause, frame " << i;
            }
            // Only the third period counts here, from frame 180 in the first case, so a shake that
            // ended after one or two rounds would leave largest at 0.
            if (i >= static_cast<size_t>(2 * periodFrames))
                largest = std::max(largest, std::abs(offsets[i].x));
        }
        // The peak may fall between samples, so 30 percent of the strength is enough: 1.5 for
        // intensity 5.
        EXPECT_GT(largest, c.intensity * 0.3f) << "the third shake still moves: the loop has no end";
        EXPECT_TRUE(p.Vibration(0).IsActive());

        // Starting it again stops the running one and puts the element back first.
        Frames(3);
        // Three whole periods were sampled, so three more frames land inside the fourth shake.
        // Taking that displaced position as the new rest would make the element settle away from x
        // = 30.
        p.StartVibration(&rect);
        // Ends halfway through the pause, where the element must be at rest: 0.5 s plus half of 1
        // s is 60 frames, between frame 30 and frame 90.
        Frames(static_cast<int>(std::lround((c.cycle + c.delay * 0.5f) * 60)));
        EXPECT_FLOAT_EQ(rect.anchoredPosition.x, rest.x);
    }
}

} // namespace
} // namespace studio
