// The catalogue in the editor, played end to end: the three menus at phone sizes, picks that
// reach the background and sticker layers with their analytics and the every-third
// interstitial, and the premium wall with a rewarded video closed early or watched through.
#include "ScenarioFixture.h"

#include "Scene/CatalogueLibrary.h"
#include "Scripts/ImageSelectMenu/CatalogueManifest.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace studio {
namespace {

using nlohmann::json;
using testing::Play;
using testing::Played;

constexpr const char* kScene = "";

using testing::F;

// The screen rectangle of a probe as (x, y, w, h).
struct Box {
    float x, y, w, h;
};
Box ScreenBox(const json& probe)
{
    const auto& r = probe["screenRect"];
    return {F(r[0]), F(r[1]), F(r[2]), F(r[3])};
}
bool Inside(const Box& inner, const Box& outer, float slack = 0.5f)
{
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.x + inner.w <= outer.x + outer.w + slack &&
           inner.y + inner.h <= outer.y + outer.h + slack;
}

std::vector<json> Events(const Played& played, const std::string& name)
{
    std::vector<json> out;
    for (const auto& r : played.OfKind("analytics"))
        if (r.value("event", "") == name)
            out.push_back(r);
    return out;
}
std::vector<json> AdOps(const Played& played, const std::string& op)
{
    std::vector<json> out;
    for (const auto& r : played.OfKind("ad"))
        if (r.value("op", "") == op)
            out.push_back(r);
    return out;
}

TEST(CatalogueScenario, EachMenuOpensAsASheetThatFitsPhoneScreens)
{
    for (const char* file : {"catalogue-menus-1080x1920.json", "catalogue-menus-360x640.json"}) {
        SCOPED_TRACE(file);
        auto played = Play(file, kScene);
        ASSERT_EQ(played.exitCode, 0);
        const bool small = std::string(file).find("360") != std::string::npos;
        const Box screen{0, 0, small ? 360.0f : 1080.0f, small ? 640.0f : 1920.0f};

        // The layers start on the catalogue's first pictures, at full size; the tool bar holds the
        // open buttons.
        const RenderSizes full = RenderSizesOf(CatalogueKind::Outfit);
        EXPECT_EQ(played.Probes("Foreground").at(0)["picture"], json::array({full.width, full.height}));
        EXPECT_EQ(played.Probes("Background").at(0)["picture"], json::array({full.width, full.height}));
        for (const char* button : {"ForegroundButton", "BackgroundsButton", "StickerButton"})
            EXPECT_TRUE(Inside(ScreenBox(played.Probes(button).at(0)), screen)) << button;

        const auto menu = played.Probes("ForegroundMenu");
        ASSERT_EQ(menu.size(), 2u);
        EXPECT_TRUE(menu[0]["active"]);
        EXPECT_FALSE(menu[1]["active"]) << "the close button hides the menu";
        const Box sheet = ScreenBox(played.Probes("ForegroundMenuSheet").at(0));
        EXPECT_TRUE(Inside(sheet, screen));
        // (The premium groups come last: their walls are further down the sheets.)
        for (const char* inside : {"ForegroundMenuGalleryButton", "ForegroundMenuCloseButton", "ForegroundSelectionItem_0_0",
                 "BackgroundsSelectionItem_0_2", "StickerSelectionItem_0_3"}) {
            const Box box = ScreenBox(played.Probes(inside).at(0));
            EXPECT_GT(box.w, 0) << inside;
            EXPECT_TRUE(Inside(box, {0, 0, screen.w, sheet.y + sheet.h})) << inside;
        }
        EXPECT_TRUE(played.Probes("BackgroundsMenu").at(0)["active"]);
        EXPECT_TRUE(played.Probes("StickerMenu").at(0)["active"]);
        // Each wall covers its group and carries its unlock button and caption.
        const Box wall = ScreenBox(played.Probes("StickerPremiumWall").at(0));
        EXPECT_TRUE(Inside(ScreenBox(played.Probes("StickerUnlockButton").at(0)), wall));
        EXPECT_TRUE(Inside(ScreenBox(played.Probes("StickerUnlockButtonCaption").at(0)), wall));
        EXPECT_EQ(played.Probes("StickerUnlockButtonCaption").at(0)["text"], "Watch to unlock");

        // The open menu is drawn: its sheet covers the lower part of the composition.
        auto editor = played.Capture("editor"), open = played.Capture("sticker-menu");
        ASSERT_TRUE(editor && open);
        const int x = static_cast<int>(screen.w * 0.05f), y = static_cast<int>(screen.h * 0.45f);
        const Color32 sheetColour = open->GetPixel(x, y), before = editor->GetPixel(x, y);
        EXPECT_NEAR(sheetColour.r, 30, 2);
        EXPECT_NEAR(sheetColour.b, 38, 2);
        EXPECT_GT(std::abs(int(before.r) - sheetColour.r) + std::abs(int(before.b) - sheetColour.b), 20);
    }
}

float Overlap(const Box& a, const Box& b)
{
    const float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// On phones, tablets and desktops alike, each sheet's wall covers its premium items and no free
// one, and what it says fits inside it at a size a person reads (11 CSS pixels and up).
TEST(CatalogueScenario, EachPremiumWallCoversItsItemsAndItsWordsFitInsideIt)
{
    // The group sizes come from the shipped catalogue; the scenarios probe the premium group's
    // items and the free group's before it.
    struct Sheet {
        const char* prefix;
        CatalogueKind kind;
        std::vector<int> groupSizes; // up to and with the premium group
        bool titled;                 // tall enough for a lock and "Premium" over the button
    };
    const auto shipped = ReadCatalogueFile(BundledCatalogueLocation());
    ASSERT_TRUE(shipped);
    std::vector<Sheet> sheets = {{"Foreground", CatalogueKind::Outfit, {}, true},
        {"Backgrounds", CatalogueKind::Backdrop, {}, true}, {"Sticker", CatalogueKind::Sticker, {}, true}};
    for (Sheet& sheet : sheets) {
        for (const CatalogueGroup* g : shipped->manifest.GroupsOf(sheet.kind)) {
            sheet.groupSizes.push_back(static_cast<int>(g->items.size()));
            if (g->premium)
                break;
        }
        // A single row of stickers is too short for the title.
        sheet.titled = !(sheet.kind == CatalogueKind::Sticker && sheet.groupSizes.back() <= 4);
    }
    for (const char* file : {"premium-wall-360x640.json", "premium-wall-412x915.json", "premium-wall-640x360.json",
             "premium-wall-1080x1920.json", "premium-wall-1600x2560.json", "premium-wall-1920x1080.json"}) {
        SCOPED_TRACE(file);
        auto played = Play(file, kScene);
        ASSERT_EQ(played.exitCode, 0);
        const float cssPixel = std::max(1.0f, std::string(file).find("1080x1920") != std::string::npos  ? 420 / 160.0f
                                              : std::string(file).find("1600x2560") != std::string::npos ? 2.0f
                                                                                                         : 1.0f);
        for (const Sheet& sheet : sheets) {
            SCOPED_TRACE(sheet.prefix);
            const std::string p = sheet.prefix;
            const Box wall = ScreenBox(played.Probes(p + "PremiumWall").at(0));
            const int premium = static_cast<int>(sheet.groupSizes.size()) - 1;
            float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
            for (int group = std::max(0, premium - 1); group <= premium; ++group)
                for (int i = 0; i < sheet.groupSizes[group]; ++i) {
                    const std::string name = p + "SelectionItem_" + std::to_string(group) + "_" + std::to_string(i);
                    const Box item = ScreenBox(played.Probes(name).at(0));
                    if (group < premium) {
                        EXPECT_LT(Overlap(item, wall), 1.0f) << name << " is free and under the wall";
                        continue;
                    }
                    minX = std::min(minX, item.x), minY = std::min(minY, item.y);
                    maxX = std::max(maxX, item.x + item.w), maxY = std::max(maxY, item.y + item.h);
                }
            // Exactly the premium items' box: no empty cells beside them, none of them left out.
            const float slack = 1.0f;
            EXPECT_NEAR(wall.x, minX, slack);
            EXPECT_NEAR(wall.y, minY, slack);
            EXPECT_NEAR(wall.x + wall.w, maxX, slack);
            EXPECT_NEAR(wall.y + wall.h, maxY, slack);

            const Box button = ScreenBox(played.Probes(p + "UnlockButton").at(0));
            EXPECT_TRUE(Inside(button, wall));
            EXPECT_GE(button.h, 44 * cssPixel - 0.5f) << "a fingertip's height";
            std::vector<std::string> words = {p + "UnlockButtonIcon", p + "UnlockButtonCaption"};
            if (sheet.titled)
                words.insert(words.end(), {p + "PremiumWallIcon", p + "PremiumWallText"});
            for (const std::string& name : words) {
                SCOPED_TRACE(name);
                const json probe = played.Probes(name).at(0);
                const Box label = ScreenBox(probe);
                EXPECT_TRUE(Inside(label, name.find("UnlockButton") != std::string::npos ? button : wall));
                // The text's own size, in screen pixels, fits its label.
                const float toScreen = label.w / F(probe["rect"][2]);
                EXPECT_LE(F(probe["textSize"][0]) * toScreen, label.w + 0.5f) << probe["text"];
                EXPECT_LE(F(probe["textSize"][1]) * toScreen, label.h + 0.5f) << probe["text"];
                EXPECT_GE(F(probe["fontSize"]) * toScreen, 11 * cssPixel) << "readable";
            }
            EXPECT_EQ(played.Probes(p + "UnlockButtonCaption").at(0)["text"], "Watch to unlock");
        }
    }
}

TEST(CatalogueScenario, PicksReachTheirLayersAreLoggedAndEveryThirdOfAKindAsksForAnInterstitial)
{
    auto played = Play("catalogue-picks.json", kScene);
    ASSERT_EQ(played.exitCode, 0);

    // A background pick closes the menu and shows the picture in the background layer.
    const auto menu = played.Probes("BackgroundsMenu");
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_TRUE(menu[0]["active"]);
    EXPECT_FALSE(menu[1]["active"]);
    const auto bg = Events(played, "select_bg");
    ASSERT_EQ(bg.size(), 3u);
    EXPECT_EQ(bg[0]["params"], json::parse(R"([{"name":"bg_group_name","type":"string","value":"City"},
        {"name":"bg_select_index","type":"string","value":"index_1"}])"));
    EXPECT_EQ(bg[1]["params"][1]["value"], "index_1");
    EXPECT_EQ(bg[2]["params"][0]["value"], "Studio");

    // The background shows the city at night now: dark blue sky at the top of the composition.
    auto picked = played.Capture("background-picked");
    ASSERT_TRUE(picked);
    const Color32 sky = picked->GetPixel(540, 1700);
    EXPECT_LT(int(sky.r) + sky.g, 120);
    EXPECT_GT(sky.b, sky.r);

    // A sticker pick adds one sticker with its handle shown, at the picture's native size.
    EXPECT_FALSE(played.Probes("StickerMenu").at(0)["active"]);
    EXPECT_EQ(played.Probes("StickersContainer").at(0)["children"], 1);
    const json sticker = played.Probes("Sticker").at(0);
    EXPECT_EQ(sticker["tag"], "Sticker");
    const RenderSizes size = RenderSizesOf(CatalogueKind::Sticker);
    EXPECT_EQ(sticker["texture"], json::array({size.width, size.height}));
    EXPECT_EQ(sticker["rect"][2], size.width);
    EXPECT_EQ(sticker["rect"][3], size.height);
    EXPECT_TRUE(played.Probes("StickerHandle").at(0)["active"]);
    EXPECT_TRUE(played.Probes("StickerGrab").at(0)["active"]);
    const auto stickers = Events(played, "select_sticker");
    ASSERT_EQ(stickers.size(), 1u);
    EXPECT_EQ(stickers[0]["params"][0]["value"], "Smileys");
    EXPECT_EQ(stickers[0]["params"][1]["value"], "index_0");
    EXPECT_EQ(Events(played, "select_fg").size(), 2u);

    // Two frames, one sticker and two backgrounds ask for nothing; the third background does.
    const auto interstitials = AdOps(played, "interstitial");
    ASSERT_EQ(interstitials.size(), 1u);
    EXPECT_EQ(interstitials[0]["frame"], bg[2]["frame"]);
}

TEST(CatalogueScenario, AVideoClosedEarlyKeepsThePremiumStickersLocked)
{
    auto played = Play("catalogue-premium-closed.json", kScene);
    ASSERT_EQ(played.exitCode, 0);
    // A tap on a premium item lands on the wall (the shipped premium stickers fill several rows,
    // and the item tapped is clear of the unlock button): no sticker, no selection, no video, the
    // menu stays.
    EXPECT_TRUE(played.Probes("StickerMenu").at(0)["active"]);
    EXPECT_EQ(played.Probes("StickersContainer").at(0)["children"], 0);
    EXPECT_TRUE(Events(played, "select_sticker").empty());

    const auto walls = played.Probes("StickerPremiumWall");
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_TRUE(walls[0]["active"]);
    EXPECT_TRUE(walls[1]["active"]);
    EXPECT_EQ(AdOps(played, "rewarded").size(), 2u) << "each press of the button asks for a new video";
    const auto toasts = played.OfKind("toast");
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0]["text"], "You did not watch complete video");
}

TEST(CatalogueScenario, AVideoWatchedToTheEndUnlocksThePremiumStickers)
{
    auto played = Play("catalogue-premium-complete.json", kScene);
    ASSERT_EQ(played.exitCode, 0);
    const auto walls = played.Probes("StickerPremiumWall");
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_TRUE(walls[0]["active"]);
    EXPECT_FALSE(walls[1]["active"]);
    EXPECT_TRUE(played.Probes("StickerMenu").at(0)["active"]) << "unlocking leaves the menu open";
    EXPECT_TRUE(played.OfKind("toast").empty());

    EXPECT_EQ(played.Probes("StickersContainer").at(0)["children"], 1);
    const auto stickers = Events(played, "select_sticker");
    ASSERT_EQ(stickers.size(), 1u);
    EXPECT_EQ(stickers[0]["params"][0]["value"], "Glam");
    EXPECT_EQ(stickers[0]["params"][1]["value"], "index_5");
}


// A catalogue with an item whose picture file is missing, one whose thumbnail is not a picture,
// one whose full picture is not, and one whose opening lies outside its picture: each is logged
// with the file and the item, left out of its sheet (when its picture turns out bad: then), and
// the rest of the catalogue is chosen and shown as usual.
TEST(CatalogueScenario, BadItemsAreLoggedAndLeftOutAndTheRestWorks)
{
    namespace fs = std::filesystem;
    const fs::path shipped = BundledCatalogueLocation();
    const auto source = ReadCatalogueFile(shipped.string());
    ASSERT_TRUE(source);
    const fs::path folder = fs::temp_directory_path() / ("studio-bad-catalogue-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto first = [&](CatalogueKind kind) { return source->manifest.GroupsOf(kind).at(0)->items.at(0); };
    const CatalogueItem outfit = first(CatalogueKind::Outfit), backdrop = first(CatalogueKind::Backdrop),
                        sticker = first(CatalogueKind::Sticker);
    for (const CatalogueItem* item : {&outfit, &backdrop, &sticker})
        for (const std::string* file : {&item->picture, &item->thumbnail})
            fs::copy_file(shipped / *file, folder / *file, fs::copy_options::overwrite_existing);
    std::ofstream(folder / "broken.png") << "not a picture at all";

    auto outfitJson = [&](const std::string& id, const std::string& picture, const std::string& thumbnail, float cx) {
        return json{{"id", id}, {"picture", picture}, {"thumbnail", thumbnail}, {"width", 1536}, {"height", 2048},
            {"face", {{"cx", cx}, {"cy", 700}, {"rx", 200}, {"ry", 260}}}, {"neck", {{"x0", 600}, {"x1", 900}, {"y", 1100}}}};
    };
    const json manifest = {{"format", "montage-catalogue"}, {"version", 1},
        {"groups",
            {{{"kind", "outfit"}, {"name", "Suits"},
                 {"items", {outfitJson("good", outfit.picture, outfit.thumbnail, 768),
                               outfitJson("missing", "nowhere.png", outfit.thumbnail, 768),
                               outfitJson("bad-thumbnail", outfit.picture, "broken.png", 768),
                               outfitJson("bad-picture", "broken.png", outfit.thumbnail, 768),
                               outfitJson("outside", outfit.picture, outfit.thumbnail, 1500)}}},
                {{"kind", "backdrop"}, {"name", "Studio"},
                    {"items", {{{"id", "plain"}, {"picture", backdrop.picture}, {"thumbnail", backdrop.thumbnail}}}}},
                {{"kind", "sticker"}, {"name", "Fun"},
                    {"items", {{{"id", "one"}, {"picture", sticker.picture}, {"thumbnail", sticker.thumbnail}}}}}}},
        {"credits", json::array()}};
    std::ofstream(folder / "catalogue.json") << manifest.dump(1);

    ::setenv("STUDIO_CATALOGUE", folder.c_str(), 1);
    auto played = Play("catalogue-broken.json", kScene);
    ::unsetenv("STUDIO_CATALOGUE");
    fs::remove_all(folder);
    ASSERT_EQ(played.exitCode, 0);

    const std::string manifestName = (folder / "catalogue.json").string();
    for (const char* id : {"missing", "bad-thumbnail", "bad-picture", "outside"}) {
        bool logged = false;
        for (const auto& r : played.OfKind("log")) {
            const std::string text = r.value("text", "");
            logged = logged || (r.value("level", "") == "warning" && text.find(manifestName) != std::string::npos &&
                                   text.find(std::string("item \"") + id + "\"") != std::string::npos);
        }
        EXPECT_TRUE(logged) << id;
    }
    // "missing" and "outside" never show; "bad-thumbnail" goes once its sheet opened; "bad-picture"
    // once chosen, which changes nothing else: the menu stays, the frame keeps its picture.
    const auto container = played.Probes("ForegroundContainer0");
    ASSERT_EQ(container.size(), 2u);
    EXPECT_EQ(container[0]["children"], 2);
    EXPECT_EQ(container[1]["children"], 1);
    const auto frame = played.Probes("Foreground");
    ASSERT_EQ(frame.size(), 3u);
    EXPECT_EQ(frame[0]["picture"], json::array({1536, 2048}));
    EXPECT_EQ(frame[1]["picture"], frame[0]["picture"]);
    const auto menu = played.Probes("ForegroundMenu");
    EXPECT_TRUE(menu.at(0)["active"]);
    EXPECT_FALSE(menu.at(1)["active"]) << "the good outfit is chosen as usual";
    EXPECT_EQ(Events(played, "select_fg").size(), 1u);
    EXPECT_EQ(played.Probes("StickersContainer").at(0)["children"], 1);
}


// A content pack named in the settings: its groups come after the bundled ones (the scenario's
// sheet numbers assume the bundled catalogue's group counts, checked first), a picture it lacks
// leaves its item out, a pack item is chosen like any other, and the copy is kept beside the
// settings.
TEST(CatalogueScenario, APackFromTheSettingsAddsItsGroupsAfterTheBundledOnes)
{
    const auto bundled = ReadCatalogueFile(BundledCatalogueLocation());
    ASSERT_TRUE(bundled);
    ASSERT_EQ(bundled->manifest.GroupsOf(CatalogueKind::Outfit).size(), 6u) << "catalogue-pack.json names group 6";
    ASSERT_EQ(bundled->manifest.GroupsOf(CatalogueKind::Backdrop).size(), 4u) << "catalogue-pack.json names group 4";

    auto played = Play("catalogue-pack.json", kScene);
    ASSERT_EQ(played.exitCode, 0);
    EXPECT_EQ(played.Probes("ForegroundGroupTitle6").at(0)["text"], "Pack Capes");
    // The sheet loaded the pack item's thumbnail from the kept copy when it opened.
    bool thumbnail = false;
    for (const auto& r : played.OfKind("gallery"))
        thumbnail = thumbnail || (r.value("path", "").ends_with("/cape.thumb.png") && r.value("loaded", false));
    EXPECT_TRUE(thumbnail);
    const auto chosen = Events(played, "select_fg");
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0]["params"][0]["value"], "Pack Capes");
    EXPECT_EQ(played.Probes("Foreground").at(0)["picture"], json::array({150, 200}));
    // "lost" has no picture: only "dunes" is in the pack's backdrop group.
    EXPECT_EQ(played.Probes("BackgroundsContainer4").at(0)["children"], 1);
    bool logged = false;
    for (const auto& r : played.OfKind("log"))
        logged = logged || r.value("text", "").find("item \"lost\"") != std::string::npos;
    EXPECT_TRUE(logged);
    // Kept for offline use in the app's data folder.
    size_t kept = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(played.outDir / "files"))
        kept += f.path().filename() == "catalogue.json" || f.path().filename() == "cape.png";
    EXPECT_EQ(kept, 2u);
}

} // namespace
} // namespace studio
