// The catalogue manifest: what a good file gives, what each kind of bad item or group does (logged
// with the file and the item named, left out, the rest kept), and files that are no catalogue.
#include "Scripts/ImageSelectMenu/CatalogueManifest.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace studio {
namespace {

using nlohmann::json;

// An outfit that passes each check, for the tests to spoil. Its numbers are pixels of a 1536 x
// 2048 picture: the face spans 578 to 958 across and 370 to 870 down, and the neck line at 900
// lies below the face's centre at 620. No width or height is given, so the parser has to supply
// them.
json Outfit(const std::string& id)
{
    return {{"id", id}, {"source", "outfits/" + id + ".svg"}, {"premium", false},
        {"face", {{"cx", 768}, {"cy", 620}, {"rx", 190}, {"ry", 250}}}, {"neck", {{"x0", 640}, {"x1", 896}, {"y", 900}}}};
}

// Wraps the groups in a header the parser accepts, so that a test which uses it fails or passes on
// its groups alone.
json Manifest(json groups)
{
    return {{"format", "montage-catalogue"}, {"version", 1}, {"groups", std::move(groups)}};
}

// Records what the parser logs.
struct LogLines {
    // The sink keeps a pointer to this object, so it must stay where it was built and take the
    // sink out again when it goes; otherwise later log lines would be written to a dead object.
    LogLines()
    {
        sink = Log::AddSink([this](LogLevel level, std::string_view text) {
            lines.push_back({level, std::string(text)});
        });
    }
    ~LogLines() { Log::RemoveSink(sink); }
    struct Line {
        LogLevel level;
        std::string text;
    };
    std::vector<Line> lines;
    int sink;
};

TEST(CatalogueManifest, AGoodFileGivesItsGroupsItemsOpeningsAndCredits)
{
    // In nlohmann's braces a list becomes an object only when each element is a pair that starts
    // with a string. The two outfits are objects themselves, so "items" becomes an array.
    json m = Manifest({{{"kind", "outfit"}, {"name", "Suits"}, {"items", {Outfit("suit-navy"), Outfit("tuxedo")}}},
        {{"kind", "sticker"}, {"name", "Premium"},
            {"items", {{{"id", "crown"}, {"source", "stickers/crown.svg"}, {"premium", true}}}}}});
    m["credits"] = {{{"name", "Openclipart"}, {"licence", "Public domain (CC0)"}, {"items", "figures"}}};
    LogLines log;
    const auto parsed = ParseCatalogueManifest(m.dump(), "catalogue.json", ManifestStage::Source);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(log.lines.empty());
    ASSERT_EQ(parsed->groups.size(), 2u);
    const CatalogueGroup& suits = parsed->groups[0];
    EXPECT_EQ(suits.kind, CatalogueKind::Outfit);
    // Neither group carries a premium member of its own in the JSON; the parser works the flag out
    // from the rest of the group.
    EXPECT_FALSE(suits.premium);
    ASSERT_EQ(suits.items.size(), 2u);
    const CatalogueItem& navy = suits.items[0];
    EXPECT_EQ(navy.source, "outfits/suit-navy.svg");
    // The file names no size, so these are the outfit's default; the sticker below gets 300 in the
    // same way.
    EXPECT_EQ(navy.width, 1536);
    EXPECT_EQ(navy.height, 2048);
    // Fractions of the picture, y down as in the file.
    EXPECT_FLOAT_EQ(navy.face.cx, 0.5f);
    // Heights are divided by 2048 and widths by 1536, so 620 becomes about 0.303 while the radius
    // of 190 across becomes about 0.124.
    EXPECT_FLOAT_EQ(navy.face.cy, 620.0f / 2048);
    EXPECT_FLOAT_EQ(navy.face.rx, 190.0f / 1536);
    EXPECT_FLOAT_EQ(navy.neck.x1, 896.0f / 1536);
    EXPECT_FLOAT_EQ(navy.neck.y, 900.0f / 2048);
    EXPECT_TRUE(parsed->groups[1].premium);
    EXPECT_EQ(parsed->groups[1].items[0].width, 300);
    EXPECT_EQ(parsed->GroupsOf(CatalogueKind::Sticker).size(), 1u);
    EXPECT_EQ(CatalogueCreditsText(parsed->credits), "figures: Openclipart (Public domain (CC0)).");
}

// Each case spoils one member of the second of three outfits: that item alone is left out, and
// the log names the file, the item and the reason.
TEST(CatalogueManifest, ABadItemIsLoggedWithFileAndItemAndLeftOutTheRestKept)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*spoil)(json& item);
        const char* reason;
    };
    // The opening must fit with its radii, not just its centre: cx 1400 plus rx 190 reaches 1590,
    // past 1536, and cy 100 less ry 250 gives -150, above the top. A neck at 500 lies above the
    // centre at 620, and an x0 of 900 passes the x1 of 896. The duplicate row takes the first
    // item's id, and it is the later of the two that is dropped.
    const Case cases[] = {
        {"opening past the right edge", [](json& i) { i["face"]["cx"] = 1400; }, "not inside the 1536 x 2048 picture"},
        {"opening above the top", [](json& i) { i["face"]["cy"] = 100; }, "not inside"},
        {"zero radius", [](json& i) { i["face"]["rx"] = 0; }, "not inside"},
        {"no face", [](json& i) { i.erase("face"); }, "needs its face opening"},
        {"face not numbers", [](json& i) { i["face"]["cx"] = "middle"; }, "needs the numbers"},
        {"no neck", [](json& i) { i.erase("neck"); }, "needs its neck line"},
        {"neck above the face centre", [](json& i) { i["neck"]["y"] = 500; }, "below the face's centre"},
        {"neck reversed", [](json& i) { i["neck"]["x0"] = 900; }, "neck line"},
        {"capital in id", [](json& i) { i["id"] = "Suit-2"; }, "a-z, 0-9"},
        {"no id", [](json& i) { i.erase("id"); }, "no \"id\""},
        {"duplicate id", [](json& i) { i["id"] = "suit-1"; }, "another item has this id"},
        {"source outside the folder", [](json& i) { i["source"] = "../secret.svg"; }, "not a file inside"},
        {"absolute source", [](json& i) { i["source"] = "/etc/passwd"; }, "not a file inside"},
        {"source with a scheme", [](json& i) { i["source"] = "http://127.0.0.1/a.svg"; }, "not a file inside"},
        {"premium not a flag", [](json& i) { i["premium"] = "yes"; }, "true or false"},
        {"premium in a free group", [](json& i) { i["premium"] = true; }, "the group is free"},
        {"odd size", [](json& i) { i["width"] = 10.5; }, "whole numbers"},
        {"not an object", [](json& i) { i = 7; }, "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json items = {Outfit("suit-1"), Outfit("suit-2"), Outfit("suit-3")};
        // Only the middle item is spoiled, so finding the first and third in order shows that the
        // parser went on after the bad one. The array is copied into the manifest, so it still
        // holds the spoiled item for the check at the end of the loop.
        c.spoil(items[1]);
        LogLines log;
        const auto parsed = ParseCatalogueManifest(
            Manifest({{{"kind", "outfit"}, {"name", "Suits"}, {"items", items}}}).dump(), "packs/x/catalogue.json",
            ManifestStage::Source);
        ASSERT_TRUE(parsed);
        ASSERT_EQ(parsed->groups.size(), 1u);
        const auto& kept = parsed->groups[0].items;
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[0].id, "suit-1");
        EXPECT_EQ(kept[1].id, "suit-3");
        // One bad item gives exactly one line, so a second message about the same item would fail
        // here.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].level, LogLevel::Warning);
        const std::string& text = log.lines[0].text;
        EXPECT_NE(text.find("packs/x/catalogue.json"), std::string::npos) << text;
        EXPECT_NE(text.find("in group \"Suits\""), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        // The order of these conditions matters: indexing the number 7 by a key would throw, and
        // indexing an object by a missing key would insert a null. The duplicate row is passed
        // over because its id is also that of the item that was kept.
        if (items[1].is_object() && items[1].contains("id") && items[1]["id"] != "suit-1") {
            EXPECT_NE(text.find(items[1]["id"].get<std::string>()), std::string::npos) << text;
        }
    }
}

TEST(CatalogueManifest, ABadGroupIsLeftOutAndTheOthersKept)
{
    const json good = {{"kind", "sticker"}, {"name", "Fun"},
        {"items", {{{"id", "smiley"}, {"source", "s/smiley.svg"}}}}};
    // In order: an unknown kind, a kind and name already used by the good group, an empty name, no
    // items, a single item without a source, which leaves the group with nothing, and an items
    // member that is not a list.
    const json bad[] = {
        {{"kind", "hat"}, {"name", "Hats"}, {"items", json::array()}},
        {{"kind", "sticker"}, {"name", "Fun"}, {"items", {{{"id", "heart"}, {"source", "s/heart.svg"}}}}},
        {{"kind", "sticker"}, {"name", ""}, {"items", {{{"id", "heart"}, {"source", "s/heart.svg"}}}}},
        {{"kind", "sticker"}, {"name", "Empty"}, {"items", json::array()}},
        {{"kind", "sticker"}, {"name", "Broken"}, {"items", {{{"id", "heart"}}}}},
        {{"kind", "sticker"}, {"name", "NoList"}, {"items", "heart"}},
    };
    for (const json& group : bad) {
        SCOPED_TRACE(group.dump());
        LogLines log;
        // The good group comes first, so in the row that repeats its name the second group is the
        // one to go, and "smiley" rather than "heart" must remain.
        const auto parsed = ParseCatalogueManifest(Manifest({good, group}).dump(), "catalogue.json", ManifestStage::Source);
        ASSERT_TRUE(parsed);
        ASSERT_EQ(parsed->groups.size(), 1u);
        EXPECT_EQ(parsed->groups[0].items.at(0).id, "smiley");
        // The number of lines is left open here, unlike in the test of bad items.
        EXPECT_FALSE(log.lines.empty());
    }
}

TEST(CatalogueManifest, AFileThatIsNoCatalogueGivesNoneAndSaysWhy)
{
    // Ten thousand arrays opened and never closed. A parser that recursed once per level without a
    // bound could run out of stack here; the text must be refused with an ordinary error like the
    // other cases.
    std::string deep = R"({"format":"montage-catalogue","version":1,"groups":)";
    for (int i = 0; i < 10000; ++i)
        deep += '[';
    const std::string cases[] = {
        "",
        "not json {",
        "[1, 2]",
        R"({"format":"something-else","version":1,"groups":[]})",
        R"({"format":"montage-catalogue","version":2,"groups":[]})",
        R"({"format":"montage-catalogue","version":"1","groups":[]})",
        R"({"format":"montage-catalogue","version":1,"groups":{}})",
        deep,
    };
    for (const std::string& text : cases) {
        // Cut short because the deep case is over ten thousand characters long.
        SCOPED_TRACE(text.substr(0, 80));
        LogLines log;
        EXPECT_FALSE(ParseCatalogueManifest(text, "catalogue.json", ManifestStage::Built));
        ASSERT_EQ(log.lines.size(), 1u);
        // A file refused as a whole is logged as an error, where a single dropped item is only a
        // warning.
        EXPECT_EQ(log.lines[0].level, LogLevel::Error);
        EXPECT_NE(log.lines[0].text.find("catalogue.json"), std::string::npos);
    }
}

TEST(CatalogueManifest, ABuiltManifestNamesItsPicturesAndThumbnails)
{
    json item = Outfit("suit-navy");
    // At the built stage an item is found by its picture and thumbnail instead of its source. The
    // first parse below has neither, so its only item is dropped and the emptied group goes with
    // it, though the file itself is still accepted.
    item.erase("source");
    LogLines log;
    // Without picture and thumbnail a built item is no use; with them it is.
    EXPECT_TRUE(ParseCatalogueManifest(Manifest({{{"kind", "outfit"}, {"name", "Suits"}, {"items", {item}}}}).dump(),
        "built.json", ManifestStage::Built)
                    ->groups.empty());
    item["picture"] = "suit-navy.png";
    item["thumbnail"] = "suit-navy.thumb.png";
    // The size and each coordinate are half of those Outfit gives, so the fractions stay the same:
    // 384 / 768 is 0.5. Measured against the default width of 1536 it would come out as 0.25.
    item["width"] = 768;
    item["height"] = 1024;
    item["face"] = {{"cx", 384}, {"cy", 310}, {"rx", 95}, {"ry", 125}};
    item["neck"] = {{"x0", 320}, {"x1", 448}, {"y", 450}};
    const auto parsed = ParseCatalogueManifest(
        Manifest({{{"kind", "outfit"}, {"name", "Suits"}, {"items", {item}}}}).dump(), "built.json", ManifestStage::Built);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->groups.size(), 1u);
    const CatalogueItem& built = parsed->groups[0].items[0];
    EXPECT_EQ(built.picture, "suit-navy.png");
    EXPECT_EQ(built.thumbnail, "suit-navy.thumb.png");
    EXPECT_EQ(built.width, 768);
    // The opening is checked and kept against the file's own size.
    EXPECT_FLOAT_EQ(built.face.cx, 0.5f);
}

TEST(CatalogueManifest, PathsStayInsideTheCataloguesFolder)
{
    // Dots, dashes, underscores and capitals are fine within a name. What is refused is an empty
    // path or segment, a segment that is only dots, a leading or trailing slash, a backslash, a
    // colon, a space or a control character.
    for (const char* good : {"a.png", "outfits/suit-navy.svg", "A_b-c.1.png"})
        EXPECT_TRUE(IsCataloguePath(good)) << good;
    for (const char* bad : {"", "/a.png", "../a.png", "a/../../b.png", "a//b.png", "./a.png", "a/", "a\\b.png",
             "http://127.0.0.1/a.png", "a b.png", "a\n.png", "..", "C:/a.png"})
        EXPECT_FALSE(IsCataloguePath(bad)) << bad;
}

#if defined(STUDIO_CATALOGUE_SOURCE)
// The manifest the app ships checks out whole: nothing in it is left out.
TEST(CatalogueManifest, TheShippedManifestHasNoBadItem)
{
    std::ifstream in(STUDIO_CATALOGUE_SOURCE "/catalogue.json", std::ios::binary);
    // Reads the bytes as they are, without skipping white space. If the file can't be opened the
    // text is empty, which the parser refuses, so the assertion below fails instead of passing on
    // nothing.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> problems;
    // The last argument collects the problems, so the first one can be printed when the test
    // fails.
    const auto parsed = ParseCatalogueManifest(text, "catalogue.json", ManifestStage::Source, &problems);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
    for (CatalogueKind kind : {CatalogueKind::Outfit, CatalogueKind::Backdrop, CatalogueKind::Sticker}) {
        // One premium group among those of a kind is enough, but each of the three kinds needs its
        // own.
        bool premium = false;
        for (const CatalogueGroup* g : parsed->GroupsOf(kind))
            premium = premium || g->premium;
        EXPECT_TRUE(premium) << CatalogueKindName(kind) << " has a premium group for its wall";
    }
    EXPECT_FALSE(parsed->credits.empty());
}
#endif

#if defined(STUDIO_CATALOGUE_DIR)
// Width and height from a PNG file's header, or zeros.
std::pair<int, int> PngSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and its type,
    // "IHDR", at 12 to 15. The width follows at 16 and the height at 20, so 24 bytes are enough.
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // A missing or short file ends here too, as fewer than 24 bytes were read. The zeros then
    // differ from the expected size, and the caller's check fails with the item named.
    if (in.gcount() != 24 || header[1] != 'P' || header[12] != 'I' || header[15] != 'R')
        return {0, 0};
    // PNG numbers have their highest byte first: 0, 0, 6, 0 is 6 * 256 = 1536.
    auto be = [&](int at) { return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3]; };
    return {be(16), be(20)};
}

// The build rendered every item of the shipped manifest, at the sizes its kind is shown at, and
// the built manifest names those files.
TEST(CatalogueManifest, TheBuildRendersEveryPictureAndThumbnailAtItsKindsSize)
{
    std::ifstream in(STUDIO_CATALOGUE_DIR "/catalogue.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> problems;
    const auto built = ParseCatalogueManifest(text, "built catalogue.json", ManifestStage::Built, &problems);
    ASSERT_TRUE(built);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
    size_t items = 0;
    for (const CatalogueGroup& group : built->groups)
        for (const CatalogueItem& item : group.items) {
            SCOPED_TRACE(item.id);
            // The expected size comes from the group's kind, not from the width and height in the
            // manifest, so the files are measured against the size table itself.
            const RenderSizes sizes = RenderSizesOf(group.kind);
            EXPECT_EQ(PngSize(STUDIO_CATALOGUE_DIR "/" + item.picture), std::make_pair(sizes.width, sizes.height));
            EXPECT_EQ(PngSize(STUDIO_CATALOGUE_DIR "/" + item.thumbnail), std::make_pair(sizes.thumbWidth, sizes.thumbHeight));
            ++items;
        }
    // Without this a manifest with no groups would pass, since the loops would check nothing.
    EXPECT_GT(items, 0u);
}
#endif

} // namespace
} // namespace studio
