// The app scene, played end to end: the roads from the main menu to a placed photo and back,
// the eraser, the delete area, the adverts around the gallery, and the layout at phone and
// tablet sizes against reference captures.
#include "ScenarioFixture.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace studio {
namespace {

using nlohmann::json;
using testing::Play;
using testing::Played;

bool HasRecord(const Played& played, const std::string& kind, const json& fields)
{
    for (const auto& r : played.OfKind(kind)) {
        bool all = true;
        for (const auto& [key, value] : fields.items())
            all = all && r.contains(key) && r[key] == value;
        if (all)
            return true;
    }
    return false;
}

size_t CountRecords(const Played& played, const std::string& kind, const json& fields)
{
    size_t n = 0;
    for (const auto& r : played.OfKind(kind)) {
        bool all = true;
        for (const auto& [key, value] : fields.items())
            all = all && r.contains(key) && r[key] == value;
        n += all ? 1 : 0;
    }
    return n;
}

using testing::F;

TEST(EditorScenario, MainMenuToAPlacedPhotoAndAReplacement)
{
    auto played = Play("editor-place-photo.json");
    ASSERT_EQ(played.exitCode, 0);
    EXPECT_TRUE(HasRecord(played, "gallery", {{"op", "pick"}, {"title", "Select an image"}, {"mimeType", "image/*"}}));
    EXPECT_TRUE(HasRecord(played, "gallery",
        {{"op", "load"}, {"maxSize", -1}, {"readable", false}, {"mipmaps", true}, {"linear", false}}));

    const auto menu = played.Probes("MainMenuCanvas");
    const auto photo = played.Probes("UserImageContainer");
    ASSERT_EQ(menu.size(), 2u);
    ASSERT_EQ(photo.size(), 3u);
    EXPECT_FALSE(menu[0]["activeSelf"]);

    // Placed: centred, unscaled, unrotated, at the 480 x 640 photo's ratio, with a working copy.
    auto expectPlaced = [](const json& p, float ratio) {
        EXPECT_FLOAT_EQ(F(p["anchoredPosition"][0]), 0);
        EXPECT_FLOAT_EQ(F(p["anchoredPosition"][1]), 0);
        EXPECT_FLOAT_EQ(F(p["localScale"][0]), 1);
        EXPECT_FLOAT_EQ(F(p["localScale"][1]), 1);
        EXPECT_NEAR(F(p["localEulerAngles"][2]), 0, 1e-3);
        EXPECT_NEAR(F(p["rect"][2]) / F(p["rect"][3]), ratio, 1e-3);
        ASSERT_TRUE(p["texture"].is_array());
        EXPECT_NEAR(F(p["texture"][0]) / F(p["texture"][1]), ratio, 0.01);
    };
    expectPlaced(photo[0], 0.75f);
    // The gestures moved, scaled and turned it...
    EXPECT_FLOAT_EQ(F(photo[1]["anchoredPosition"][0]), 100);
    EXPECT_GT(F(photo[1]["localScale"][0]), 1.2f);
    EXPECT_GT(F(photo[1]["localEulerAngles"][2]), 30);
    // ...and the replacement (1000 x 500) starts over, the menu staying hidden.
    expectPlaced(photo[2], 2.0f);
    EXPECT_FALSE(menu[1]["activeSelf"]);

    // The capture shows the photo's green wall where the frame leaves it visible.
    auto editor = played.Capture("editor");
    ASSERT_TRUE(editor);
    const float x = F(photo[0]["position"][0]), top = F(photo[0]["position"][1]) + F(photo[0]["rect"][3]) * 0.45f;
    const Color32 wall = editor->GetPixel(static_cast<int>(x) - 300, static_cast<int>(top));
    EXPECT_GT(wall.g, wall.r + 10);
    EXPECT_GT(wall.g, 150);
}

// A 17000 x 900 panorama is wider than the GPU's largest texture: it is placed scaled down to
// fit, its bands shown end to end, rather than as a blank layer.
TEST(EditorScenario, APictureWiderThanTheDeviceIsPlacedScaledDown)
{
    auto played = Play("editor-panorama.json");
    ASSERT_EQ(played.exitCode, 0);
    json load;
    for (const auto& r : played.OfKind("gallery"))
        if (r.value("op", "") == "load")
            load = r;
    ASSERT_EQ(load.value("loaded", false), true) << load.dump();
    const int w = load["width"], h = load["height"];
    EXPECT_LT(w, 17000);
    EXPECT_NEAR(double(w) / h, 17000.0 / 900.0, 0.05);
    for (const auto& line : played.OfKind("log"))
        EXPECT_EQ(line.value("text", "").find("largest texture"), std::string::npos) << line.dump();

    const auto photo = played.Probes("UserImageContainer");
    ASSERT_EQ(photo.size(), 1u);
    const json& r = photo[0]["screenRect"];
    auto shot = played.Capture("editor");
    ASSERT_TRUE(shot);
    const int y = static_cast<int>(F(r[1]) + F(r[3]) / 2);
    // Dragged above the costume, where all of it shows: red, green and blue bands.
    const int x0 = static_cast<int>(F(r[0])), width = static_cast<int>(F(r[2]));
    const Color32 left = shot->GetPixel(x0 + 3, y), middle = shot->GetPixel(x0 + width / 2, y),
                  right = shot->GetPixel(x0 + width - 3, y);
    EXPECT_TRUE(left.r > 150 && left.g < 100 && left.b < 100) << int(left.r) << "," << int(left.g) << "," << int(left.b);
    EXPECT_TRUE(middle.g > 150 && middle.r < 100) << int(middle.r) << "," << int(middle.g) << "," << int(middle.b);
    EXPECT_TRUE(right.b > 150 && right.r < 100) << int(right.r) << "," << int(right.g) << "," << int(right.b);
}

// A file dropped on the window (or pasted) is placed as a pick from the menu would place it;
// then the keyboard: Escape closes a sheet, the eraser, the crop and (answering no) a dialog,
// Enter crops and answers yes, Delete removes the selected sticker, Ctrl+Z / Ctrl+Shift+Z / Ctrl+Y undo and
// redo the eraser's strokes.
TEST(EditorScenario, DroppedPicturesAndTheKeyboard)
{
    auto played = Play("editor-keys.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto menu = played.Probes("MainMenuCanvas");
    ASSERT_EQ(menu.size(), 4u);
    // The broken file: the pick's messages, and the menu stays.
    EXPECT_TRUE(menu[0]["activeSelf"]);
    EXPECT_TRUE(HasRecord(played, "log", {{"level", "error"}, {"text", "Couldn't load texture from " +
                                                                      std::string(STUDIO_SCENARIOS) + "/photos/broken.jpg"}}));
    EXPECT_TRUE(HasRecord(played, "toast", {{"text", "Failed to load image"}}));
    // The portrait: placed, the menu hidden.
    EXPECT_FALSE(menu[1]["activeSelf"]);
    EXPECT_EQ(played.Probes("UserImageContainer").at(0)["texture"], json({480, 640}));

    const auto sheet = played.Probes("BackgroundsMenu");
    ASSERT_EQ(sheet.size(), 2u);
    EXPECT_TRUE(sheet[0]["activeSelf"]);
    EXPECT_FALSE(sheet[1]["activeSelf"]) << "Escape closes the sheet";
    const auto stickers = played.Probes("StickersContainer");
    ASSERT_EQ(stickers.size(), 2u);
    EXPECT_EQ(stickers[0]["children"], 1);
    EXPECT_EQ(stickers[1]["children"], 0) << "Delete removes the sticker last dragged";

    auto open = played.Capture("eraser-open"), erased = played.Capture("erased"), undone = played.Capture("undone"),
         redone = played.Capture("redone"), again = played.Capture("redone-again");
    ASSERT_TRUE(open && erased && undone && redone && again);
    for (int x : {450, 540, 620}) {
        SCOPED_TRACE(x);
        EXPECT_NE(open->GetPixel(x, 1250), erased->GetPixel(x, 1250));
        EXPECT_EQ(undone->GetPixel(x, 1250), open->GetPixel(x, 1250)) << "Ctrl+Z";
        EXPECT_EQ(redone->GetPixel(x, 1250), erased->GetPixel(x, 1250)) << "Ctrl+Shift+Z";
        EXPECT_EQ(again->GetPixel(x, 1250), erased->GetPixel(x, 1250)) << "Ctrl+Z, Ctrl+Y";
    }
    const auto eraser = played.Probes("EraserMenu");
    ASSERT_EQ(eraser.size(), 2u);
    EXPECT_TRUE(eraser[0]["activeSelf"]);
    EXPECT_FALSE(eraser[1]["activeSelf"]) << "Escape closes the eraser";

    // The crop sheet: Escape cancels it and leaves the photo; Enter crops it.
    const auto crop = played.Probes("CropMenu");
    ASSERT_EQ(crop.size(), 3u);
    EXPECT_TRUE(crop[0]["activeSelf"]);
    EXPECT_FALSE(crop[1]["activeSelf"]) << "Escape closes the crop";
    EXPECT_FALSE(crop[2]["activeSelf"]) << "Enter crops and closes the sheet";
    const auto photos = played.Probes("UserImageContainer");
    ASSERT_EQ(photos.size(), 3u);
    EXPECT_EQ(photos[1]["texture"], json({480, 640})) << "cancelled: the photo as it was";
    ASSERT_TRUE(photos[2]["texture"].is_array());
    EXPECT_LT(photos[2]["texture"][0].get<int>() * photos[2]["texture"][1].get<int>(), 480 * 640) << "Enter crops";

    // Escape answers the back dialog no (the editor stays), Enter answers yes (the menu again).
    EXPECT_TRUE(HasRecord(played, "dialog", {{"op", "reply"}, {"reply", "no"}}));
    EXPECT_FALSE(menu[2]["activeSelf"]);
    EXPECT_TRUE(HasRecord(played, "dialog", {{"op", "reply"}, {"reply", "yes"}}));
    EXPECT_TRUE(menu[3]["activeSelf"]);
}

// Tab on a desktop: the keyboard's focus goes from button to button in reading order (the about
// button at the top right, then the photo button, the project link...), Shift+Tab goes back, the
// focused button shows it, and Enter presses it.
TEST(EditorScenario, TabMovesTheFocusInReadingOrderAndEnterPresses)
{
    auto played = Play("keys-tab.json");
    ASSERT_EQ(played.exitCode, 0);
    auto focused = [&](const char* name, size_t i) { return played.Probes(name).at(i)["keyboardFocus"].get<bool>(); };
    EXPECT_TRUE(focused("AboutButton", 0)) << "the first Tab: the top row first";
    EXPECT_FALSE(focused("AboutButton", 1));
    EXPECT_TRUE(focused("GalleryButton", 0)) << "then the row under it";
    EXPECT_TRUE(focused("AboutButton", 2)) << "Shift+Tab goes back";
    EXPECT_FALSE(focused("GalleryButton", 1));
    const auto about = played.Probes("AboutPanel");
    ASSERT_EQ(about.size(), 2u);
    EXPECT_TRUE(about[0]["activeSelf"]) << "Enter pressed the about button";
    EXPECT_TRUE(focused("CloseAboutButton", 0)) << "over the about panel only its own button takes the focus";
    EXPECT_FALSE(about[1]["activeSelf"]) << "Enter pressed the close button";
    EXPECT_TRUE(focused("OpenProjectButton", 0)) << "about, photo, project";
    EXPECT_FALSE(played.Probes("MainMenuCanvas").at(0)["activeSelf"]) << "Enter on the photo button picked a photo";
}

// The ring's outer (dark) bottom edge encloses the control's rectangle from below and the sides.
bool RingAround(const json& edge, const json& control)
{
    if (!edge.value("active", false))
        return false;
    const auto& e = edge["screenRect"];
    const auto& c = control["screenRect"];
    // At the screen's edge the ring stays on the screen, flush with the control.
    return F(e[0]) <= F(c[0]) && F(e[0]) + F(e[2]) >= F(c[0]) + F(c[2]) && F(e[1]) <= F(c[1]) && F(e[3]) >= 2;
}

TEST(EditorScenario, TheKeyboardReachesAndWorksSlidersTheColourPickerAndTheTextField)
{
    auto played = Play("keys-controls.json");
    ASSERT_EQ(played.exitCode, 0);
    EXPECT_TRUE(played.Probes("AboutButton").at(0)["keyboardFocus"]);
    const auto about = played.Probes("AboutPanel");
    EXPECT_TRUE(about.at(0)["activeSelf"]) << "Space pressed the focused button";
    EXPECT_FALSE(about.at(1)["activeSelf"]) << "Escape closed the panel";

    // Each Tab is followed by Right: only the focused slider moves, by a twentieth of its range.
    const auto slider = played.Probes("BrushSizeSlider");
    const auto edges = played.Probes("KeyboardFocusRingEdge");
    ASSERT_EQ(slider.size(), 30u);
    int focusedAt = -1;
    for (size_t i = 0; i < slider.size(); ++i)
        if (slider[i]["keyboardFocus"].get<bool>() && focusedAt < 0)
            focusedAt = static_cast<int>(i);
    ASSERT_GE(focusedAt, 1) << "Tab reaches the brush slider";
    const float before = F(slider[static_cast<size_t>(focusedAt) - 1]["value"]);
    const float after = F(slider[static_cast<size_t>(focusedAt)]["value"]);
    EXPECT_GT(after, before) << "Right moved the focused slider";
    const auto& range = slider[0]["range"];
    EXPECT_NEAR(after - before, (F(range[1]) - F(range[0])) / 20, 0.5f);
    EXPECT_FLOAT_EQ(F(slider[0]["value"]), before) << "arrows on other controls leave the slider alone";
    EXPECT_TRUE(RingAround(edges.at(static_cast<size_t>(focusedAt)), slider[static_cast<size_t>(focusedAt)]))
        << "a ring shows the focused slider";

    // In the text menu with the colour picker open: Right adds saturation, Shift+Up turns the hue,
    // and the typed letter goes into the field only while it has the focus.
    const auto picker = played.Probes("TextColorPicker");
    const auto field = played.Probes("TextInputField");
    ASSERT_EQ(picker.size(), 30u);
    int pickerAt = -1, fieldAt = -1;
    for (size_t i = 0; i < picker.size(); ++i) {
        if (picker[i]["keyboardFocus"].get<bool>() && pickerAt < 0)
            pickerAt = static_cast<int>(i);
        if (field[i]["focused"].get<bool>() && fieldAt < 0)
            fieldAt = static_cast<int>(i);
    }
    ASSERT_GE(pickerAt, 1) << "Tab reaches the colour picker";
    ASSERT_GE(fieldAt, 0) << "Tab reaches the text field";
    const auto& was = picker[static_cast<size_t>(pickerAt) - 1]["hsv"];
    const auto& now = picker[static_cast<size_t>(pickerAt)]["hsv"];
    EXPECT_GT(F(now[0]), F(was[0])) << "Shift+Up turned the hue";
    EXPECT_GE(F(now[1]), F(was[1])) << "Right added saturation (up to full)";
    EXPECT_TRUE(RingAround(edges.at(30 + static_cast<size_t>(pickerAt)), picker[static_cast<size_t>(pickerAt)]));
    EXPECT_TRUE(RingAround(edges.at(30 + static_cast<size_t>(fieldAt)), field[static_cast<size_t>(fieldAt)]));
    // Typed once per Tab that landed on the field, and the field let Tab go on each time.
    const std::string text = played.Probes("TextInputText").at(0)["text"];
    EXPECT_FALSE(text.empty());
    EXPECT_LT(text.size(), 10u) << "Tab left the field: not every letter went into it";
}

TEST(EditorScenario, ACancelledPickKeepsTheMenu)
{
    auto played = Play("editor-cancel-pick.json");
    ASSERT_EQ(played.exitCode, 0);
    EXPECT_TRUE(HasRecord(played, "toast", {{"text", "No image selected"}, {"long", false}}));
    EXPECT_TRUE(played.Probes("MainMenuCanvas").at(0)["activeSelf"]);
    EXPECT_TRUE(played.Probes("UserImageContainer").at(0)["texture"].is_null());
    // The catalogue's own pictures load through the same decoder; no photo is loaded.
    size_t photoCalls = 0;
    for (const auto& r : played.OfKind("gallery"))
        photoCalls += r.value("path", "").find("/catalogue/") == std::string::npos;
    EXPECT_EQ(photoCalls, 1u) << "nothing to load";
}

TEST(EditorScenario, ABrokenFileIsReportedAndChangesNothing)
{
    auto played = Play("editor-broken-file.json");
    ASSERT_EQ(played.exitCode, 0);
    EXPECT_TRUE(HasRecord(played, "toast", {{"text", "Failed to load image"}}));
    bool exact = false;
    for (const auto& r : played.OfKind("log"))
        exact = exact
                || (r["level"] == "error" && r["text"].get<std::string>().rfind("Couldn't load texture from ", 0) == 0
                    && r["text"].get<std::string>().find("photos/broken.jpg") != std::string::npos);
    EXPECT_TRUE(exact);
    EXPECT_TRUE(played.Probes("MainMenuCanvas").at(0)["activeSelf"]);
    EXPECT_TRUE(played.Probes("UserImageContainer").at(0)["texture"].is_null());
}

TEST(EditorScenario, EraserOpensOnlyWithAPhotoDimsTheLayersAndErases)
{
    auto played = Play("editor-eraser.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto menu = played.Probes("EraserMenu");
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_FALSE(menu[0]["activeSelf"]) << "refused without a photo";
    EXPECT_EQ(CountRecords(played, "toast", {{"text", "You have not selected any image yet"}}), 1u);
    EXPECT_TRUE(menu[1]["activeSelf"]);
    EXPECT_FALSE(menu[2]["activeSelf"]);

    const auto bg = played.Probes("Background"), fg = played.Probes("Foreground");
    ASSERT_EQ(bg.size(), 2u);
    EXPECT_LT(F(bg[0]["color"][0]), 0.9f);
    EXPECT_EQ(bg[0]["color"], fg[0]["color"]);
    EXPECT_EQ(played.Probes("UserImageContainer").at(0)["color"], json::array({1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ(bg[1]["color"], json::array({1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ(fg[1]["color"], json::array({1.0, 1.0, 1.0, 1.0}));

    // The stroke along y = 1250 rubbed the photo out there: the dimmed backdrop shows through,
    // and undo brings the photo back.
    auto open = played.Capture("eraser-open"), erased = played.Capture("erased"), undone = played.Capture("undone");
    ASSERT_TRUE(open && erased && undone);
    for (int x : {450, 540, 620}) {
        SCOPED_TRACE(x);
        const Color32 before = open->GetPixel(x, 1250), after = erased->GetPixel(x, 1250),
                      back = undone->GetPixel(x, 1250);
        const int change = std::abs(before.r - after.r) + std::abs(before.g - after.g) + std::abs(before.b - after.b);
        EXPECT_GT(change, 60);
        EXPECT_EQ(back, before);
    }
    // Away from the stroke nothing changed.
    EXPECT_EQ(open->GetPixel(540, 1500), erased->GetPixel(540, 1500));
}

TEST(EditorScenario, DraggingThePhotoOntoTheBinEmptiesIt)
{
    auto played = Play("editor-delete-drag.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto area = played.Probes("DeleteArea");
    ASSERT_EQ(area.size(), 3u);
    EXPECT_FALSE(area[0]["activeSelf"]);
    EXPECT_TRUE(area[1]["activeSelf"]) << "shown while the drag goes on";
    EXPECT_FALSE(area[2]["activeSelf"]);
    EXPECT_EQ(CountRecords(played, "haptic", {{"type", "MediumImpact"}, {"defaultToRegularVibrate", false}}), 1u);
    const auto photo = played.Probes("UserImageContainer").at(0);
    EXPECT_TRUE(photo["texture"].is_null());
    EXPECT_TRUE(HasRecord(played, "toast", {{"text", "You have not selected any image yet"}}));
    EXPECT_FALSE(played.Probes("EraserMenu").at(0)["activeSelf"]);
}

TEST(EditorScenario, BackAsksAndYesReloadsToTheMenuKeepingTheSingletons)
{
    auto played = Play("editor-back.json");
    ASSERT_EQ(played.exitCode, 0);
    EXPECT_EQ(CountRecords(played, "dialog", {{"op", "yesNo"}, {"title", "Go Back"}, {"method", "GoToMainMenu"}}), 2u);
    const auto menu = played.Probes("MainMenuCanvas");
    const auto photo = played.Probes("UserImageContainer");
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_FALSE(menu[0]["activeSelf"]) << "\"no\" keeps the editor";
    EXPECT_TRUE(photo[0]["texture"].is_array());
    EXPECT_TRUE(menu[1]["activeSelf"]) << "\"yes\" brings the menu back";
    EXPECT_TRUE(photo[1]["texture"].is_null()) << "a fresh editor";
    // The ads coordinator and the analytics manager lived on: one start, one check; the social
    // SDK heard of one activation per load.
    EXPECT_EQ(CountRecords(played, "ad", {{"op", "start"}}), 1u);
    EXPECT_EQ(CountRecords(played, "analytics", {{"op", "checkDependencies"}}), 1u);
    EXPECT_EQ(CountRecords(played, "social", {{"op", "activateApp"}}), 2u);
    // Two text-tool selections before the reload and one after make the third: one interstitial.
    EXPECT_EQ(CountRecords(played, "ad", {{"op", "interstitial"}}), 1u);
}

TEST(EditorScenario, NoAppOpenAdvertOnTheReturnFromTheGalleryOnlyOnTheNext)
{
    auto played = Play("editor-app-open.json");
    ASSERT_EQ(played.exitCode, 0);
    std::vector<std::string> infos;
    for (const auto& r : played.OfKind("log"))
        if (r["level"] == "info")
            infos.push_back(r["text"]);
    const std::vector<std::string> expected = {"AppOpen should not display", "Showing AppOpen Ad"};
    std::vector<std::string> relevant;
    for (const auto& t : infos)
        if (t == expected[0] || t == expected[1])
            relevant.push_back(t);
    EXPECT_EQ(relevant, expected);
    EXPECT_EQ(CountRecords(played, "ad", {{"op", "appOpen"}}), 1u);
}

// Layout: at every supported screen the key elements are on screen, whole, apart from their
// neighbours, and their texts fit; at two sizes the captures match the reference pictures.
struct Box {
    float x, y, w, h;
    bool Inside(float W, float H) const { return x >= -0.5f && y >= -0.5f && x + w <= W + 0.5f && y + h <= H + 0.5f; }
    bool Contains(const Box& o) const
    {
        return o.x >= x - 0.5f && o.y >= y - 0.5f && o.x + o.w <= x + w + 0.5f && o.y + o.h <= y + h + 0.5f;
    }
    bool Overlaps(const Box& o) const
    {
        return x < o.x + o.w - 0.5f && o.x < x + w - 0.5f && y < o.y + o.h - 0.5f && o.y < y + h - 0.5f;
    }
};

json Scenario(const std::string& file)
{
    std::ifstream in(std::string(STUDIO_SCENARIOS) + "/" + file);
    return json::parse(in);
}

Box BoxOf(const json& probe)
{
    const auto& r = probe["screenRect"];
    return {F(r[0]), F(r[1]), F(r[2]), F(r[3])};
}

class EditorLayout : public ::testing::TestWithParam<const char*> {};

TEST_P(EditorLayout, KeyElementsStayOnScreenApartAndReadable)
{
    const std::string size = GetParam();
    auto played = Play("layout-" + size + ".json");
    ASSERT_EQ(played.exitCode, 0);
    const float W = std::stof(size.substr(0, size.find('x'))), H = std::stof(size.substr(size.find('x') + 1));
    std::map<std::string, json> probes;
    for (const auto& p : played.OfKind("probe"))
        probes[p["object"]] = p;
    auto box = [&](const std::string& name) {
        EXPECT_TRUE(probes.count(name)) << name;
        return probes.count(name) ? BoxOf(probes[name]) : Box{};
    };

    for (const auto& [name, p] : probes) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(p["active"]);
        const Box b = BoxOf(p);
        EXPECT_TRUE(b.Inside(W, H)) << b.x << "," << b.y << " " << b.w << "x" << b.h;
        EXPECT_GT(b.w, 1);
        EXPECT_GT(b.h, 1);
        // One-line texts fit their box (the credits wrap by design); the promotion's words wrap
        // and their lines fit its height.
        if (p.contains("textSize") && name == "PromotionText1") {
            const float scale = b.w / F(p["rect"][2]);
            EXPECT_LE(F(p["wrappedSize"][1]) * scale, b.h + 1) << "lines cut off: " << p["text"];
        } else if (p.contains("textSize") && name != "AboutCredits") {
            const float scale = b.w / F(p["rect"][2]);
            EXPECT_LE(F(p["textSize"][0]) * scale, b.w + 1) << "text too wide: " << p["text"];
            EXPECT_LE(F(p["textSize"][1]) * scale, b.h + 1) << "text too tall: " << p["text"];
        }
    }
    auto apart = [&](std::vector<std::string> names) {
        for (size_t i = 0; i < names.size(); ++i)
            for (size_t j = i + 1; j < names.size(); ++j)
                EXPECT_FALSE(box(names[i]).Overlaps(box(names[j]))) << names[i] << " overlaps " << names[j];
    };
    auto within = [&](const std::string& outer, std::vector<std::string> inner) {
        for (const auto& n : inner)
            EXPECT_TRUE(box(outer).Contains(box(n))) << n << " leaves " << outer;
    };
    const std::vector<std::string> menu = {"ProductTitle", "Tagline", "PreviewArea", "GalleryButton", "OpenProjectButton",
        "ShareAppButton", "RateButton", "WebsiteButton", "AboutButton"};
    apart(menu);
    within("GalleryButton", {"GalleryButtonCaption", "GalleryButtonIcon"});
    within("OpenProjectButton", {"OpenProjectButtonCaption"});
    // A finger's width (44 CSS pixels, which the density turns into screen pixels) to press.
    const float finger = 44 * std::max(1.0f, F(Scenario("layout-" + size + ".json")["screen"]["dpi"]) / 160);
    for (const char* control : {"GalleryButton", "OpenProjectButton", "ShareAppButton", "RateButton", "WebsiteButton",
             "AboutButton"})
        EXPECT_GE(std::min(box(control).w, box(control).h), finger - 0.5f) << control;
    within("ShareAppButton", {"ShareAppButtonCaption"});
    within("RateButton", {"RateButtonCaption"});
    within("WebsiteButton", {"WebsiteButtonCaption"});
    within("PreviewArea", {"Preview"});
    // The sample montage composed from the catalogue when it was built, loaded by now, and
    // large enough to show what the app makes (a square window stacked it under a third).
    within("Preview", {"PreviewPicture"});
    EXPECT_EQ(probes["PreviewPicture"]["picture"], json::array({960, 1280}));
    EXPECT_GE(box("PreviewPicture").h, 0.38f * H) << "the sample is " << box("PreviewPicture").h << " px tall";
    apart({"AboutTitle", "AboutCredits", "CloseAboutButton"});

    apart({"TopBar", "CompositionArea", "ToolBar"});
    const std::vector<std::string> topBar = {"BackButton", "HistoryUndoButton", "HistoryRedoButton", "ReplacePhotoButton",
        "ExportButton"};
    apart(topBar);
    within("TopBar", topBar);
    within("ReplacePhotoButton", {"ReplacePhotoButtonCaption"});
    within("ExportButton", {"ExportButtonCaption"});
    within("CompositionArea", {"Composition"});
    within("ToolBar", {"EraserButton"});
    within("EraserButton", {"EraserButtonCaption"});
    // The composition keeps its 3:4 shape and fills at least most of its area one way.
    const Box comp = box("Composition"), area = box("CompositionArea");
    EXPECT_NEAR(comp.w / comp.h, 0.75f, 0.01f);
    EXPECT_TRUE(std::abs(comp.w - area.w) < 1 || std::abs(comp.h - area.h) < 1);

    apart({"DeleteAreaCaption", "DeleteTarget"});
    within("DeleteArea", {"DeleteAreaCaption", "DeleteTarget"});
    EXPECT_FALSE(box("DeleteArea").Overlaps(comp)) << "the bin leaves the composition visible";

    apart({"EraserMenu", "Composition"});
    apart({"BrushSizeLabel", "BrushSizeSlider", "BrushSizeText"});
    apart({"UndoButton", "RedoButton", "ResetButton", "RestorePhotoButton", "CloseEraserButton", "BrushSizeSlider"});
    within("EraserMenu", {"BrushSizeLabel", "BrushSizeSlider", "BrushSizeText", "UndoButton", "RedoButton",
                             "ResetButton", "RestorePhotoButton", "CloseEraserButton"});
    for (const char* b : {"UndoButton", "RedoButton", "ResetButton", "RestorePhotoButton", "CloseEraserButton"})
        within(b, {std::string(b) + "Caption"});
    // The brush bar over the menu: its controls apart, and the edge slider long enough to drag
    // in the narrowest dock and on the narrower phones.
    const std::vector<std::string> brushBar = {"EraseModeButton", "RestoreModeButton", "HardnessLabel", "HardnessSlider",
        "HardnessText", "FitViewButton"};
    apart(brushBar);
    within("BrushBar", brushBar);
    EXPECT_GE(box("HardnessSlider").w, 2.2f * finger) << "the edge slider is " << box("HardnessSlider").w << " px long";

    // The sizes that also open the promotion, the catalogue and the export menu (each probe was
    // reached by a tap on the control before it, so those are reachable too).
    if (probes.count("PromotionBox1")) {
        apart({"PromotionBox1", "ProductTitle", "Tagline", "AboutButton", "PreviewArea", "GalleryButton",
            "OpenProjectButton"});
    }
    if (probes.count("TextColorPicker")) {
        // The open picker lies over the menu's lower rows, between its input and its buttons.
        apart({"TopBar", "TextMenu"});
        within("TextMenu", {"TextInputField", "TextCancelButton", "TextColorPicker"});
        apart({"TextColorPicker", "TextInputField", "TextCancelButton"});
    }
    if (probes.count("ForegroundMenuSheet")) {
        within("ForegroundMenuSheet", {"ForegroundMenuTitle", "ForegroundMenuGalleryButton",
                                          "ForegroundMenuCloseButton", "ForegroundSelectionItem_0_0"});
        apart({"ForegroundMenuTitle", "ForegroundMenuGalleryButton", "ForegroundMenuCloseButton",
            "ForegroundSelectionItem_0_0"});
        within("StickerMenuSheet", {"StickerMenuCloseButton", "StickerSelectionItem_0_3"});
    }
    if (probes.count("ExportTopBar")) {
        within("ExportTopBar", {"ExportBackButton", "DoneButton", "SaveProjectButton"});
        within("SaveProjectButton", {"SaveProjectButtonCaption"});
        apart({"ExportBackButton", "ExportTitle", "SaveProjectButton", "DoneButton"});
        // The preview's box is the picture's own 3:4 shape, so the box is what is drawn.
        const std::vector<std::string> shares = {"ShareWhatsAppButton", "ShareFacebookButton", "ShareInstagramButton",
            "ShareXButton", "ShareTiktokButton", "ShareOtherButton"};
        std::vector<std::string> exportMenu = {"ExportTopBar", "ExportSavedText", "ShareToText", "ExportedImage"};
        exportMenu.insert(exportMenu.end(), shares.begin(), shares.end());
        apart(exportMenu);
        const Box preview = box("ExportedImage");
        EXPECT_NEAR(preview.w / preview.h, 0.75f, 0.01f);
        // Tall screens give the picture the room the tiles leave (a tablet's showed it a fifth of
        // the height), wide ones most of the height.
        EXPECT_GE(preview.h, (W > H ? 0.7f : 0.33f) * H) << "the exported picture is shown " << preview.w << " x " << preview.h;
        // "Picture saved in gallery" is up for its seconds, and hides none of the buttons.
        std::vector<std::string> pressable = shares;
        pressable.insert(pressable.end(), {"ExportBackButton", "DoneButton", "SaveProjectButton"});
        for (const auto& control : pressable)
            EXPECT_FALSE(box("Toast").Overlaps(box(control))) << "the toast lies over " << control;
    }

    // Wide screens: the composition takes nearly the whole height, the tools beside it.
    if (W > H) {
        // Nearer square, the dock's least width takes a little of the height.
        EXPECT_GE(comp.h, (W >= 1.5f * H ? 0.9f : 0.85f) * H) << "the composition is " << comp.w << " x " << comp.h;
        for (const char* beside : {"TopBar", "ToolBar", "EraserMenu", "DeleteArea", "TextMenu", "TextColorPicker",
                 "ForegroundMenuSheet", "StickerMenuSheet"}) {
            EXPECT_FALSE(box(beside).Overlaps(comp)) << beside;
            EXPECT_GE(box(beside).x, comp.x + comp.w) << beside << " is not beside the composition";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, EditorLayout,
    ::testing::Values("360x640", "1080x1920", "1080x2400", "820x1180", "1600x2560", "1000x1000", "640x360", "844x390",
        "800x600", "1180x820", "1280x800", "1440x900", "1920x1080", "2560x1600"));

// A montage kept from the last visit takes the sample's place on the start screen: its thumbnail
// large enough to know it again, Continue just under it and the delete button on its corner, all
// a finger wide and apart from the menu's buttons, and the toast that tells of it over none of
// them. One scenario, played at each size.
TEST(StartScreenLayout, AKeptMontageIsShownLargeWithItsButtonsOnIt)
{
    const PlayOptions::Screen screens[] = {
        {360, 640, 160}, {820, 1180, 132}, {1000, 1000, 96}, {844, 390, 160}, {1920, 1080, 96}};
    for (const auto& screen : screens) {
        const float W = static_cast<float>(screen.width), H = static_cast<float>(screen.height);
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        auto played = Play("start-kept-montage.json", {}, screen);
        ASSERT_EQ(played.exitCode, 0);
        auto box = [&](const std::string& name) {
            const auto probes = played.Probes(name);
            EXPECT_EQ(probes.size(), 1u) << name;
            EXPECT_TRUE(!probes.empty() && probes[0]["active"].get<bool>()) << name;
            return probes.empty() ? Box{} : BoxOf(probes[0]);
        };
        const Box thumbnail = box("ContinueThumbnail"), resume = box("ContinueButton"), remove = box("DeleteDraftButton");
        EXPECT_GE(thumbnail.h, 0.3f * H) << "the kept montage is shown " << thumbnail.h << " px tall";
        EXPECT_TRUE(thumbnail.Contains(remove)) << "the delete button leaves the thumbnail";
        // Screen rectangles go up from the bottom edge: Continue's top is a small gap under the
        // thumbnail's foot, centred under it.
        const float gap = thumbnail.y - (resume.y + resume.h);
        EXPECT_GE(gap, -0.5f);
        EXPECT_LE(gap, 0.05f * H);
        EXPECT_NEAR(resume.x + resume.w * 0.5f, thumbnail.x + thumbnail.w * 0.5f, 1.0f);

        const float finger = 44 * std::max(1.0f, screen.dpi / 160);
        const std::vector<std::string> controls = {"ContinueButton", "GalleryButton", "OpenProjectButton",
            "ShareAppButton", "RateButton", "WebsiteButton", "DeleteDraftButton"};
        const Box toast = box("Toast");
        EXPECT_TRUE(toast.Inside(W, H));
        // And clear of the montage itself, the face a person looks at.
        EXPECT_FALSE(toast.Overlaps(thumbnail)) << "the toast lies over the kept montage";
        for (size_t i = 0; i < controls.size(); ++i) {
            const Box b = box(controls[i]);
            EXPECT_TRUE(b.Inside(W, H)) << controls[i];
            EXPECT_GE(std::min(b.w, b.h), finger - 0.5f) << controls[i];
            EXPECT_FALSE(toast.Overlaps(b)) << "the toast lies over " << controls[i];
            for (size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(b.Overlaps(box(controls[j]))) << controls[i] << " overlaps " << controls[j];
        }
    }
}

// A toast in the editor keeps clear of the face opening as well as of the buttons: on a wide
// screen it goes to the side of the dock or the composition when the middle is taken.
TEST(EditorLayout, AToastKeepsClearOfTheFace)
{
    const PlayOptions::Screen screens[] = {
        {360, 640, 160}, {844, 390, 160}, {1024, 768, 160}, {1280, 800, 96}, {1440, 900, 96}, {2560, 1440, 96}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        auto played = Play("toast-face.json", {}, screen);
        ASSERT_EQ(played.exitCode, 0);
        const json toast = played.Probes("Toast").at(0);
        const json face = played.Probes("FaceFit").at(0);
        ASSERT_TRUE(toast["active"].get<bool>());
        ASSERT_TRUE(face["keepClear"].is_array());
        const Box t = BoxOf(toast);
        const Box f{F(face["keepClear"][0]), F(face["keepClear"][1]), F(face["keepClear"][2]), F(face["keepClear"][3])};
        EXPECT_TRUE(t.Inside(static_cast<float>(screen.width), static_cast<float>(screen.height)));
        EXPECT_FALSE(t.Overlaps(f)) << "the toast lies over the face";
        for (const char* control : {"ReplacePhotoButton", "ExportButton", "BackButton", "EraserButton", "CropButton"})
            if (const auto c = played.Probes(control); !c.empty() && c[0]["active"].get<bool>()) {
                EXPECT_FALSE(t.Overlaps(BoxOf(c[0]))) << "the toast lies over " << control;
            }
    }
}

// On wide screens the dock has room for every tool at once: none is cut off at the screen's edge
// waiting for a swipe, none covers another, and the eraser's menu hides them all when it opens.
// In the dock's grid and in the phone's row alike, every tool's caption is written whole inside its
// button.
TEST(EditorToolBar, ShowsEveryToolWholeWithItsCaption)
{
    const char* tools[] = {"EraserButton", "CropButton", "ForegroundButton", "BackgroundsButton", "StickerButton",
        "FlipHorizontalButton", "FlipVerticalButton", "TextButton", "FitFaceButton"};
    for (const std::string scenario : {"tools-wide-1920x1080", "tools-wide-1440x900", "tools-row-360x640"}) {
        SCOPED_TRACE(scenario);
        auto played = Play(scenario + ".json");
        ASSERT_EQ(played.exitCode, 0);
        const std::string size = scenario.substr(scenario.rfind('-') + 1);
        const float W = std::stof(size.substr(0, size.find('x'))), H = std::stof(size.substr(size.find('x') + 1));
        std::vector<std::pair<std::string, Box>> boxes;
        for (const char* name : tools) {
            const auto probes = played.Probes(name);
            ASSERT_GE(probes.size(), 1u) << name;
            EXPECT_TRUE(probes[0]["active"].get<bool>()) << name;
            const Box b = BoxOf(probes[0]);
            EXPECT_GT(b.w, 0) << name;
            if (W > H) {
                EXPECT_TRUE(b.Inside(W, H)) << name << " at " << b.x << ", " << b.y << " (" << b.w << " x " << b.h << ")";
            }
            boxes.emplace_back(name, b);

            const auto captions = played.Probes(std::string(name) + "Caption");
            ASSERT_EQ(captions.size(), 1u) << name;
            const json& c = captions[0];
            const Box cb = BoxOf(c);
            EXPECT_TRUE(b.Contains(cb)) << name << "'s caption leaves its button";
            const float scale = cb.w / F(c["rect"][2]);
            EXPECT_LE(F(c["textSize"][0]) * scale, cb.w + 0.5f) << c["text"] << " is wider than its " << cb.w << " px";
            EXPECT_LE(F(c["textSize"][1]) * scale, cb.h + 0.5f) << c["text"] << " is taller than its " << cb.h << " px";
        }
        // One look for every tool: the grid and the row show them at one size.
        // A menu opened over the tools hides every one of them: none peeks out above it.
        if (W > H) {
            const Box menu = BoxOf(played.Probes("EraserMenu").at(0)), bar = BoxOf(played.Probes("BrushBar").at(0));
            for (const char* name : tools) {
                const auto probes = played.Probes(name);
                ASSERT_EQ(probes.size(), 2u) << name;
                const Box b = BoxOf(probes[1]);
                EXPECT_TRUE(!probes[1]["active"].get<bool>() || menu.Contains(b) || bar.Contains(b))
                    << name << " shows beside the open eraser at " << b.x << ", " << b.y;
            }
        }
        for (const auto& [name, b] : boxes) {
            EXPECT_NEAR(b.w, boxes[0].second.w, 0.5f) << name;
            EXPECT_NEAR(b.h, boxes[0].second.h, 0.5f) << name;
        }
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].second.Overlaps(boxes[j].second)) << boxes[i].first << " and " << boxes[j].first;
    }
}

// The crop sheet shows the picture as large as the screen allows beside or under its controls,
// every control whole and apart; a wide screen puts the controls in a column, so the picture
// keeps most of the height.
TEST(EditorCropSheet, ThePictureTakesTheRoomTheControlsLeave)
{
    const char* controls[] = {"CropCancelButton", "CropMirrorHorizontalButton", "CropMirrorVerticalButton",
        "CropSoftEraseButton", "CropApplyButton"};
    for (const std::string size : {"360x640", "844x390", "1920x1080"}) {
        SCOPED_TRACE(size);
        auto played = Play("crop-layout-" + size + ".json");
        ASSERT_EQ(played.exitCode, 0);
        const float W = std::stof(size.substr(0, size.find('x'))), H = std::stof(size.substr(size.find('x') + 1));
        auto box = [&](const std::string& name) {
            const auto probes = played.Probes(name);
            EXPECT_EQ(probes.size(), 1u) << name;
            return probes.empty() ? Box{} : BoxOf(probes[0]);
        };
        const Box picture = box("CropPreviewFrame"), panel = box("CropControls"), title = box("CropTitleBar");
        EXPECT_TRUE(picture.Contains(box("CropBox")));
        EXPECT_FALSE(picture.Overlaps(panel));
        EXPECT_FALSE(picture.Overlaps(title));
        for (size_t i = 0; i < std::size(controls); ++i) {
            const Box b = box(controls[i]);
            EXPECT_TRUE(b.Inside(W, H)) << controls[i];
            EXPECT_TRUE(panel.Contains(b)) << controls[i] << " leaves the controls";
            for (size_t j = i + 1; j < std::size(controls); ++j)
                EXPECT_FALSE(b.Overlaps(box(controls[j]))) << controls[i] << " overlaps " << controls[j];
        }
        if (W > H) {
            EXPECT_GE(picture.h, 0.75f * H) << "the picture is " << picture.w << " x " << picture.h;
        }
    }
}

// Compares a capture with its reference picture in tests/scenarios/reference: the same size,
// and at most 1% of pixels off by more than 24 in a channel (a moved or missing element shows
// as far more). STUDIO_UPDATE_REFERENCES=1 writes the captures as the new references instead.
void ExpectLikeReference(const Played& played, const std::string& capture, const std::string& reference)
{
    auto shot = played.Capture(capture);
    ASSERT_TRUE(shot) << capture;
    const std::string path = std::string(STUDIO_SCENARIOS) + "/reference/" + reference + ".png";
    if (const char* update = std::getenv("STUDIO_UPDATE_REFERENCES"); update && std::string(update) == "1") {
        std::filesystem::create_directories(std::string(STUDIO_SCENARIOS) + "/reference");
        std::filesystem::copy_file(played.outDir / (capture + ".png"), path,
            std::filesystem::copy_options::overwrite_existing);
        return;
    }
    auto decoded = ImageDecoder::DecodeFile(path);
    ASSERT_TRUE(decoded.image) << "missing reference " << path << " (run with STUDIO_UPDATE_REFERENCES=1)";
    const PixelImage& ref = *decoded.image;
    ASSERT_EQ(ref.Width(), shot->Width());
    ASSERT_EQ(ref.Height(), shot->Height());
    size_t off = 0;
    for (int y = 0; y < ref.Height(); ++y)
        for (int x = 0; x < ref.Width(); ++x) {
            const Color32 a = ref.GetPixel(x, y), b = shot->GetPixel(x, y);
            const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            off += d > 24 ? 1 : 0;
        }
    const double fraction = static_cast<double>(off) / (static_cast<double>(ref.Width()) * ref.Height());
    EXPECT_LT(fraction, 0.01) << reference << ": " << fraction * 100 << "% of pixels differ";
}

TEST(EditorLayoutReference, MenuAndEditorLookAsTheReferences)
{
    for (const char* size : {"1080x1920", "360x640"}) {
        SCOPED_TRACE(size);
        auto played = Play(std::string("layout-") + size + ".json");
        ASSERT_EQ(played.exitCode, 0);
        ExpectLikeReference(played, "menu", std::string("menu-") + size);
        ExpectLikeReference(played, "editor", std::string("editor-") + size);
    }
}

} // namespace
} // namespace studio
