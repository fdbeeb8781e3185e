// What the editor draws over the composition, on the shipped editor scene: the magnifier's box
// shows only while a finger erases, never over the bars' buttons, and is gone once the eraser
// closes.
#include "ScenarioFixture.h"

#include <cstdlib>

namespace studio {
namespace {

using nlohmann::json;
using testing::Play;
using testing::Played;
using testing::F;

bool Overlap(const json& a, const json& b)
{
    return F(a[0]) < F(b[0]) + F(b[2]) && F(b[0]) < F(a[0]) + F(a[2]) && F(a[1]) < F(b[1]) + F(b[3]) &&
           F(b[1]) < F(a[1]) + F(a[3]);
}

TEST(OverlayScenario, TheMagnifierShowsOnlyWhileErasingAndKeepsOffTheButtons)
{
    auto played = Play("overlays-magnifier.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto box = played.Probes("ZoomBox");
    ASSERT_EQ(box.size(), 7u);

    // A finger in the lower half puts the box at the top; in the upper half at the bottom.
    // Either way it covers none of the bars' buttons, nor the eraser's brush bar, which stands
    // over the editing area's lower edge.
    ASSERT_TRUE(box[0]["active"]);
    ASSERT_TRUE(box[2]["active"]);
    EXPECT_GT(F(box[0]["screenRect"][1]), F(box[2]["screenRect"][1]));
    for (const char* button : {"ExportButton", "ReplacePhotoButton", "BackButton", "CloseEraserButton", "UndoButton",
             "BrushBar"}) {
        SCOPED_TRACE(button);
        const json rect = played.Probes(button).at(0)["screenRect"];
        EXPECT_FALSE(Overlap(box[0]["screenRect"], rect)) << box[0]["screenRect"] << " " << rect;
        EXPECT_FALSE(Overlap(box[2]["screenRect"], rect)) << box[2]["screenRect"] << " " << rect;
    }
    EXPECT_TRUE(played.Probes("ExportButton").at(0)["active"]);

    EXPECT_FALSE(box[1]["active"]) << "hidden when the finger lifts";
    EXPECT_FALSE(box[3]["active"]) << "hidden when the eraser closes under a resting finger";
    EXPECT_FALSE(box[4]["active"]) << "and it stays hidden after the finger lifts";
    EXPECT_FALSE(box[5]["active"]) << "a tap on Close leaves no box behind";
    EXPECT_FALSE(box[6]["active"]) << "a press on the eraser menu shows no box";
}


// A toast shown while a dialog opens stays in front of it without hiding its buttons: on a phone
// on its side the dialog reaches down to where toasts usually sit.
TEST(OverlayScenario, AToastKeepsClearOfAnOpenDialogsButtons)
{
    for (const char* size : {"360x640", "640x360", "844x390"}) {
        SCOPED_TRACE(size);
        auto played = Play(std::string("toast-dialog-") + size + ".json");
        ASSERT_EQ(played.exitCode, 0);
        const json toast = played.Probes("Toast").at(0);
        ASSERT_TRUE(toast["active"]) << "the export's toast is still up";
        ASSERT_TRUE(played.Probes("DialogPanel").at(0)["active"]);
        const std::string text = size;
        const float height = std::stof(text.substr(text.find('x') + 1));
        const json& t = toast["screenRect"];
        EXPECT_GE(F(t[1]), 0.0f);
        EXPECT_LE(F(t[1]) + F(t[3]), height);
        for (const char* part : {"DialogPanel", "NegativeButton", "PositiveButton"})
            EXPECT_FALSE(Overlap(t, played.Probes(part).at(0)["screenRect"])) << part;
    }
}

// The rating prompt's five rows make a dialog taller than a phone on its side: it shrinks to fit
// the screen, its buttons still a fingertip wide, and the export's toast, with no room beside it,
// waits behind it instead of covering a row.
TEST(OverlayScenario, ATallDialogFitsAPhoneOnItsSide)
{
    for (const char* size : {"640x360", "844x390"}) {
        SCOPED_TRACE(size);
        auto played = Play(std::string("rate-dialog-") + size + ".json");
        ASSERT_EQ(played.exitCode, 0);
        const std::string text = size;
        const float width = std::stof(text.substr(0, text.find('x'))), height = std::stof(text.substr(text.find('x') + 1));
        for (const char* part : {"DialogPanel", "DialogTitle", "Choice0", "Choice4", "OkButton", "CancelButton"}) {
            SCOPED_TRACE(part);
            const json r = played.Probes(part).at(0)["screenRect"];
            EXPECT_GE(F(r[0]), -0.5f);
            EXPECT_GE(F(r[1]), -0.5f);
            EXPECT_LE(F(r[0]) + F(r[2]), width + 0.5f);
            EXPECT_LE(F(r[1]) + F(r[3]), height + 0.5f);
            if (std::string(part) != "DialogPanel" && std::string(part) != "DialogTitle") {
                EXPECT_GE(F(r[3]), 44.0f);
            }
        }
        const json toast = played.Probes("Toast").at(0);
        ASSERT_TRUE(toast["active"]);
        const bool clear = !Overlap(toast["screenRect"], played.Probes("DialogPanel").at(0)["screenRect"]);
        const bool behind = toast["siblingIndex"].get<int>() < played.Probes("Dialog").at(0)["siblingIndex"].get<int>();
        EXPECT_TRUE(clear || behind);
    }
}

// How many sampled pixels of a w x h block differ by more than a rounding step in any channel,
// between picture a from (ax, ay) and picture b from (bx, by).
int DifferingPixels(const PixelImage& a, int ax, int ay, const PixelImage& b, int bx, int by, int w, int h)
{
    int differing = 0;
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 3) {
            const Color32 p = a.GetPixel(ax + x, ay + y), q = b.GetPixel(bx + x, by + y);
            const bool same = std::abs(p.r - q.r) <= 2 && std::abs(p.g - q.g) <= 2 && std::abs(p.b - q.b) <= 2;
            differing += same ? 0 : 1;
        }
    return differing;
}

TEST(OverlayScenario, AnExportHoldsOnlyTheCompositionWhateverIsShownOverIt)
{
    for (const char* size : {"360x640", "1080x1920", "1600x2560"}) {
        SCOPED_TRACE(size);
        auto played = Play(std::string("export-overlays-") + size + ".json");
        ASSERT_EQ(played.exitCode, 0);

        // On screen at the press: the magnifier, the brush ring, the earlier export's toast and
        // the back dialog, over the composition.
        EXPECT_TRUE(played.Probes("ZoomBox").at(0)["active"]);
        EXPECT_TRUE(played.Probes("EraserCursor").at(0)["active"]);
        EXPECT_TRUE(played.Probes("Toast").at(0)["active"]);
        EXPECT_TRUE(played.Probes("Dialog").at(0)["active"]);

        const json tl = played.Probes("TopLeftMarker").at(0)["position"];
        const json tr = played.Probes("TopRightMarker").at(0)["position"];
        const json bl = played.Probes("BottomLeftMarker").at(0)["position"];
        const int x0 = static_cast<int>(F(tl[0])), y0 = static_cast<int>(F(bl[1]));
        const int width = static_cast<int>(F(tr[0]) - F(tl[0])), height = static_cast<int>(F(tl[1]) - F(bl[1]));

        auto clean = played.Capture("clean");
        auto overlays = played.Capture("overlays");
        ASSERT_TRUE(clean && overlays);
        // The overlays do cover the composition on the screen...
        EXPECT_GT(DifferingPixels(*overlays, x0, y0, *clean, x0, y0, width, height), 100);

        // ...and the saved picture is the clean composition, pixel for pixel (the share sends
        // it as a JPEG).
        std::string file;
        for (const auto& r : played.OfKind("gallery"))
            if (r.value("op", "") == "save" && r.value("permission", "") == "Granted")
                file = r["fileName"];
        ASSERT_FALSE(file.empty());
        EXPECT_FALSE(played.OfKind("share").empty());
        auto shared = ImageDecoder::DecodeFile(played.outDir / "gallery" / file).image;
        ASSERT_TRUE(shared);
        ASSERT_EQ(shared->Width(), width);
        ASSERT_EQ(shared->Height(), height);
        EXPECT_EQ(DifferingPixels(*shared, 0, 0, *clean, x0, y0, width, height), 0);
    }
}

} // namespace
} // namespace studio
