// The photo export on the real editor: a placed photo exported to the gallery album, the
// export menu with the picture, the share to WhatsApp, the rating prompt on the second export
// and the way back to the main menu; the menu's layout on a small phone.
#include "ScenarioFixture.h"

#include <regex>
#include <set>

namespace studio {
namespace {

using nlohmann::json;
using testing::Play;
using testing::Played;

// The first record of a kind whose fields include all of `fields`; null when there is none.
json Find(const Played& played, const std::string& kind, const json& fields)
{
    for (const auto& r : played.OfKind(kind)) {
        bool all = true;
        for (const auto& [key, value] : fields.items())
            all = all && r.contains(key) && r[key] == value;
        if (all)
            return r;
    }
    return nullptr;
}

using testing::F;

TEST(ExportScenario, APlacedPhotoIsSavedShownAndSharedToWhatsApp)
{
    auto played = Play("export-share.json");
    ASSERT_EQ(played.exitCode, 0);

    // Saved into the album under the time-stamped name, at the markers' rectangle in pixels.
    const json save = Find(played, "gallery", { { "op", "save" } });
    ASSERT_FALSE(save.is_null());
    EXPECT_EQ(save["album"], "MyAppGallery");
    EXPECT_EQ(save["permission"], "Granted");
    const std::string name = save["fileName"];
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(PhotoEditor_\d{8}_\d{6}\.png)"))) << name;
    const json tl = played.Probes("TopLeftMarker").at(0)["position"];
    const json tr = played.Probes("TopRightMarker").at(0)["position"];
    const json bl = played.Probes("BottomLeftMarker").at(0)["position"];
    const int width = static_cast<int>(F(tr[0]) - F(tl[0])), height = static_cast<int>(F(tl[1]) - F(bl[1]));
    EXPECT_GT(width, 500);
    EXPECT_EQ(save["width"], width);
    EXPECT_EQ(save["height"], height);

    // The indicator while saving, then the menu with the picture.
    const auto saving = played.Probes("SavingText");
    ASSERT_EQ(saving.size(), 2u);
    EXPECT_TRUE(saving[0]["activeSelf"]);
    EXPECT_FALSE(saving[1]["activeSelf"]);
    EXPECT_TRUE(played.Probes("ExportMenu").at(0)["activeSelf"]);
    EXPECT_EQ(played.Probes("ExportedImage").at(0)["picture"], json::array({ width, height }));

    EXPECT_FALSE(Find(played, "prefs", { { "op", "set" }, { "key", "complete_edits" }, { "value", 1 } }).is_null());
    const json exported = Find(played, "analytics", { { "event", "picture_export" } });
    ASSERT_FALSE(exported.is_null());
    EXPECT_EQ(exported["params"][0], json({ { "name", "quantity" }, { "type", "int64" }, { "value", 1 } }));
    EXPECT_FALSE(Find(played, "toast", { { "text", "Picture saved in gallery" }, { "long", false } }).is_null());
    EXPECT_FALSE(Find(played, "ad", { { "op", "interstitial" } }).is_null());
    EXPECT_TRUE(Find(played, "dialog", json::object()).is_null()) << "no rating after the first export";

    // WhatsApp is installed and gets the picture, as the smaller JPEG it takes; Instagram is not,
    // and says so.
    const json share = Find(played, "share", { { "op", "share" } });
    ASSERT_FALSE(share.is_null());
    EXPECT_EQ(share["target"], "com.whatsapp");
    EXPECT_EQ(share["text"], "I just edited this photo with this app!");
    const std::string file = share["file"];
    EXPECT_TRUE(file.ends_with("/shared img.jpg")) << file;
    EXPECT_FALSE(Find(played, "analytics",
        { { "event", "share" },
            { "params", { { { "name", "content" }, { "type", "string" }, { "value", "WhatsApp" } } } } })
                     .is_null());
    EXPECT_FALSE(Find(played, "toast", { { "text", "Instagram is not installed" } }).is_null());
    EXPECT_FALSE(Find(played, "analytics",
        { { "event", "share" },
            { "params", { { { "name", "content" }, { "type", "string" }, { "value", "Instagram" } } } } })
                     .is_null());

    // The saved picture holds exactly what the editor showed between the markers.
    auto editor = played.Capture("editor");
    auto saved = ImageDecoder::DecodeFile(played.outDir / "gallery" / name).image;
    ASSERT_TRUE(editor && saved);
    ASSERT_EQ(saved->Width(), width);
    ASSERT_EQ(saved->Height(), height);
    const int x0 = static_cast<int>(F(tl[0])), y0 = static_cast<int>(F(bl[1]));
    // The picture is drawn off the screen, so this compares two ways of drawing the composition;
    // the sampled pixels span the photo, the frame and the backdrop, not one flat colour.
    int differing = 0;
    std::set<uint32_t> colours;
    for (int y = 0; y < height; y += 7)
        for (int x = 0; x < width; x += 7) {
            const Color32 c = saved->GetPixel(x, y);
            differing += c == editor->GetPixel(x0 + x, y0 + y) ? 0 : 1;
            colours.insert(static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(colours.size(), 50u);

    // The shared JPEG is that picture, within what JPEG keeps, and smaller than its PNG.
    auto shared = ImageDecoder::DecodeFile(file);
    ASSERT_TRUE(shared.image) << shared.error;
    EXPECT_EQ(shared.format, ImageFormat::Jpeg);
    ASSERT_EQ(shared.image->Width(), width);
    ASSERT_EQ(shared.image->Height(), height);
    double difference = 0;
    int samples = 0;
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < width; x += 3) {
            const Color32 a = shared.image->GetPixel(x, y), b = saved->GetPixel(x, y);
            difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            samples += 3;
        }
    EXPECT_LT(difference / samples, 4.0);
    EXPECT_LT(std::filesystem::file_size(file), std::filesystem::file_size(played.outDir / "gallery" / name));

    // Back: the editor again, the picture released.
    const auto menu = played.Probes("ExportMenu");
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_FALSE(menu[1]["activeSelf"]);
    EXPECT_TRUE(played.Probes("ExportedImage").at(1)["picture"].is_null());
}

TEST(ExportScenario, TheSecondExportAsksForStarsAndDoneStartsOver)
{
    auto played = Play("export-rating.json");
    ASSERT_EQ(played.exitCode, 0);
    const json dialog = Find(played, "dialog", { { "op", "choice" } });
    ASSERT_FALSE(dialog.is_null());
    EXPECT_EQ(dialog["title"], "Rate Us 5 Star :)");
    EXPECT_EQ(dialog["object"], "RateUsPrompt");
    EXPECT_EQ(dialog["method"], "RateCallback");
    // The prompt follows the count of the second export and comes before the toast.
    const json second = Find(played, "analytics", { { "event", "picture_export" } });
    EXPECT_EQ(second["params"][0]["value"], 2);
    const json toast = Find(played, "toast", { { "text", "Picture saved in gallery" } });
    EXPECT_LE(dialog["frame"].get<int>(), toast["frame"].get<int>());

    // Five stars: logged, the review launched, never asked again.
    const json stars = Find(played, "analytics", { { "event", "rate_stars" } });
    ASSERT_FALSE(stars.is_null());
    EXPECT_EQ(stars["params"][0]["value"], 5);
    EXPECT_FALSE(Find(played, "review", { { "op", "launched" }, { "error", "NoError" } }).is_null());
    EXPECT_FALSE(
        Find(played, "prefs", { { "op", "set" }, { "key", "user_has_given_review" }, { "value", 1 } }).is_null());

    // Done reloads the scene: the main menu is back and the export menu closed.
    EXPECT_TRUE(played.Probes("MainMenuCanvas").at(0)["activeSelf"]);
    EXPECT_FALSE(played.Probes("ExportMenu").at(0)["activeSelf"]);
}

TEST(ExportScenario, TheMenuFitsASmallPhoneAndCancelAsksNothingMore)
{
    auto played = Play("export-360x640.json");
    ASSERT_EQ(played.exitCode, 0);
    auto rect = [&](const std::string& object) { return played.Probes(object).at(0)["screenRect"]; };
    auto inside = [](const json& r) {
        return F(r[0]) >= 0 && F(r[1]) >= 0 && F(r[0]) + F(r[2]) <= 360 && F(r[1]) + F(r[3]) <= 640;
    };
    for (const char* object :
        { "ExportedImage", "ShareToText", "ShareWhatsAppButton", "ShareOtherButton", "DoneButton" }) {
        SCOPED_TRACE(object);
        EXPECT_TRUE(inside(rect(object))) << rect(object);
    }
    // The preview sits above the share caption, which sits above the first row of buttons.
    EXPECT_GT(F(rect("ExportedImage")[1]), F(rect("ShareToText")[1]) + F(rect("ShareToText")[3]));
    EXPECT_GT(F(rect("ShareToText")[1]), F(rect("ShareWhatsAppButton")[1]) + F(rect("ShareWhatsAppButton")[3]));
    EXPECT_GT(F(rect("ShareWhatsAppButton")[1]), F(rect("ShareTiktokButton")[1]) + F(rect("ShareTiktokButton")[3]));

    // Two exports: the second asks; cancelling logs no stars and leaves the menu open.
    size_t saves = 0;
    for (const auto& r : played.OfKind("gallery"))
        saves += r["op"] == "save" ? 1 : 0;
    EXPECT_EQ(saves, 2u);
    EXPECT_FALSE(Find(played, "dialog", { { "op", "choice" } }).is_null());
    EXPECT_TRUE(Find(played, "analytics", { { "event", "rate_stars" } }).is_null());
    EXPECT_TRUE(played.Probes("ExportMenu").at(0)["activeSelf"]);
}

} // namespace
} // namespace studio
