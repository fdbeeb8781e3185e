// The promotion cards in the app's scene, played end to end: the bundled sample served by the
// scenario's web answers fills both cards, the buttons log the click and open the address, a
// reload restores the cards from the cache without a download, and a failed download shows
// no card.
#include "ScenarioFixture.h"

#include "Scripts/PromotionBox.h"

#include <cmath>

namespace studio {
namespace {

using nlohmann::json;
using testing::Played;

constexpr const char* kTextUrl = "http://127.0.0.1:8080/promotion/promotion.txt";
constexpr const char* kPictureUrl = "http://127.0.0.1:8080/promotion/promotion.png";

// Each scenario is one run of the app, so the promotion cache starts fresh and is left fresh
// for the scenarios that run after these in the same process.
class PromotionScenario : public ::testing::Test {
protected:
    void SetUp() override { PromotionBox::ResetCache(); }
    void TearDown() override { PromotionBox::ResetCache(); }
    static Played Play(const std::string& file) { return testing::Play(file, "promotion"); }
};

size_t CountWeb(const Played& played, const std::string& op, const std::string& url)
{
    size_t n = 0;
    for (const auto& r : played.OfKind("web"))
        n += r.value("op", "") == op && r.value("url", "") == url;
    return n;
}

bool LoggedError(const Played& played, const std::string& text)
{
    for (const auto& r : played.OfKind("log"))
        if (r.value("level", "") == "error" && r.value("text", "") == text)
            return true;
    return false;
}

// Screen rectangles [x, y, w, h] that share some area.
bool Overlap(const json& a, const json& b)
{
    const float ax = a[0], ay = a[1], aw = a[2], ah = a[3];
    const float bx = b[0], by = b[1], bw = b[2], bh = b[3];
    return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

bool Inside(const json& inner, const json& outer)
{
    const float e = 0.5f;
    return inner[0].get<float>() >= outer[0].get<float>() - e && inner[1].get<float>() >= outer[1].get<float>() - e
           && inner[0].get<float>() + inner[2].get<float>() <= outer[0].get<float>() + outer[2].get<float>() + e
           && inner[1].get<float>() + inner[3].get<float>() <= outer[1].get<float>() + outer[3].get<float>() + e;
}

// The clicks of a run in order: each "view_promotion" event and the "url" record after it.
std::vector<std::pair<std::string, std::string>> Clicks(const Played& played)
{
    std::vector<std::pair<std::string, std::string>> clicks;
    for (const auto& r : played.records) {
        if (r.value("kind", "") == "analytics" && r.value("event", "") == "view_promotion") {
            EXPECT_EQ(r["params"].size(), 1u);
            EXPECT_EQ(r["params"][0]["name"], "promoted_item");
            EXPECT_EQ(r["params"][0]["type"], "string");
            clicks.emplace_back(r["params"][0]["value"].get<std::string>(), "");
        } else if (r.value("kind", "") == "url") {
            if (clicks.empty()) {
                ADD_FAILURE() << "an address opened before its click was logged";
                continue;
            }
            EXPECT_TRUE(clicks.back().second.empty()) << "one address per click";
            clicks.back().second = r["url"].get<std::string>();
            EXPECT_TRUE(r["opened"].get<bool>());
        }
    }
    return clicks;
}

void ExpectShownSample(const Played& played, const std::string& capture)
{
    ASSERT_EQ(played.exitCode, 0);
    EXPECT_EQ(CountWeb(played, "getText", kTextUrl), 1u);
    EXPECT_EQ(CountWeb(played, "getImage", kPictureUrl), 1u) << "the sample's picture, relative to its file";

    const std::string text = "New costume frames every week - tap to see them!";
    for (const char* box : {"PromotionBox1", "PromotionBox2"})
        EXPECT_TRUE(played.Probes(box).at(0)["activeSelf"]) << box;
    EXPECT_TRUE(played.Probes("PromotionBox1").at(0)["active"]);
    EXPECT_TRUE(played.Probes("PromotionBox2").back()["active"]) << "inside the open about screen";
    EXPECT_EQ(played.Probes("PromotionText1").at(0)["text"], text);
    EXPECT_EQ(played.Probes("PromotionText2").at(0)["text"], text);
    for (const char* picture : {"PromotionImage1", "PromotionImage2"})
        EXPECT_EQ(played.Probes(picture).at(0)["picture"], json::array({384, 384})) << picture;

    // The menu's card keeps clear of the about button and the title, on the screen.
    const json title = played.Probes("ProductTitle").at(0)["screenRect"];
    const json card = played.Probes("PromotionBox1").at(0)["screenRect"];
    EXPECT_FALSE(Overlap(card, played.Probes("AboutButton").at(0)["screenRect"]));
    EXPECT_FALSE(Overlap(card, title));
    EXPECT_TRUE(Inside(played.Probes("PromotionOpenButton1").at(0)["screenRect"], card));
    // The about screen's card sits under the credits' box.
    EXPECT_FALSE(Overlap(played.Probes("PromotionBox2").back()["screenRect"],
        played.Probes("AboutCredits").at(0)["screenRect"]));

    // The sample asks for the shake: the picture moves sideways only, by at most 5 units.
    const auto shakes = played.Probes("PromotionImage1");
    ASSERT_GE(shakes.size(), 5u);
    const float restX = shakes[0]["anchoredPosition"][0], restY = shakes[0]["anchoredPosition"][1];
    bool moved = false;
    for (const auto& p : shakes) {
        const float dx = p["anchoredPosition"][0].get<float>() - restX;
        EXPECT_FLOAT_EQ(p["anchoredPosition"][1].get<float>(), restY);
        EXPECT_LE(std::abs(dx), 5.0f + 1e-3f);
        moved = moved || std::abs(dx) > 0.01f;
    }
    EXPECT_TRUE(moved);

    // Both cards' buttons: the click is logged with the address, then the address opens.
    const auto clicks = Clicks(played);
    ASSERT_EQ(clicks.size(), 2u);
    for (const auto& [logged, opened] : clicks) {
        EXPECT_EQ(logged, "https://montage.studio/");
        EXPECT_EQ(opened, logged);
    }
    EXPECT_TRUE(played.Capture(capture + "menu"));
    EXPECT_TRUE(played.Capture(capture + "about"));
}

TEST_F(PromotionScenario, TheServedSampleFillsBothCardsAndItsButtonsOpenTheAddress)
{
    ExpectShownSample(Play("promo-shown.json"), "");
}

TEST_F(PromotionScenario, TheCardsFitASmallPhone)
{
    ExpectShownSample(Play("promo-small.json"), "");
}

TEST_F(PromotionScenario, AReloadRestoresTheCardsFromTheCacheWithoutADownload)
{
    auto played = Play("promo-reload.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto boxes = played.Probes("PromotionBox1");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0]["activeSelf"]);
    EXPECT_TRUE(boxes[1]["activeSelf"]) << "shown again right after the reload";
    EXPECT_EQ(played.Probes("PromotionText1").at(0)["text"], "Fresh frames");
    EXPECT_EQ(played.Probes("PromotionImage2").at(0)["picture"], json::array({384, 384}));
    EXPECT_EQ(CountWeb(played, "getText", kTextUrl), 1u) << "one download for the whole run";
    EXPECT_EQ(CountWeb(played, "getImage", kPictureUrl), 1u);
    const auto clicks = Clicks(played);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].first, "https://montage.studio/frames");
    EXPECT_EQ(clicks[0].second, "https://montage.studio/frames");
}

TEST_F(PromotionScenario, AMissingFileShowsNoCard)
{
    auto played = Play("promo-404.json");
    ASSERT_EQ(played.exitCode, 0);
    EXPECT_TRUE(LoggedError(played, "Failed to fetch text file: HTTP/1.1 404 Not Found"));
    EXPECT_FALSE(played.Probes("PromotionBox1").at(0)["activeSelf"]);
    EXPECT_FALSE(played.Probes("PromotionBox2").at(0)["activeSelf"]);
    EXPECT_EQ(CountWeb(played, "getText", kTextUrl), 1u);
    EXPECT_EQ(CountWeb(played, "getImage", kPictureUrl), 0u) << "no picture without a file";
    EXPECT_TRUE(played.OfKind("url").empty());
}

TEST_F(PromotionScenario, AMissingPictureKeepsTheCardsHiddenAndTheNextLoadFetchesAgain)
{
    auto played = Play("promo-no-picture.json");
    ASSERT_EQ(played.exitCode, 0);
    EXPECT_TRUE(LoggedError(played, "Failed to fetch image: HTTP/1.1 404 Not Found"));
    EXPECT_EQ(played.Probes("PromotionText1").at(0)["text"], "Frames") << "the texts are set";
    for (const auto& p : played.Probes("PromotionBox1"))
        EXPECT_FALSE(p["activeSelf"]);
    EXPECT_FALSE(played.Probes("PromotionBox2").at(0)["activeSelf"]);
    EXPECT_EQ(CountWeb(played, "getText", kTextUrl), 2u) << "the reload fetches the text again";
}

} // namespace
} // namespace studio

namespace studio {
namespace {

// A real run ends with the promotion picture still in the static cache: this test leaves it
// there, so the process exits the way the app does and the sanitizers see static destruction
// (the cache goes after the engine's own statics and must not touch them).
TEST(PromotionCacheAtExit, ThePictureStaysCachedUntilTheProcessEnds)
{
    PromotionBox::ResetCache();
    const auto played = testing::Play("promo-shown.json", "promotion");
    ASSERT_EQ(played.exitCode, 0);
    EXPECT_TRUE(PromotionBox::savedImage);
}

} // namespace
} // namespace studio
