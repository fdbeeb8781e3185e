// The editor under the finger, on the shipped scene at several screen sizes: what a gesture moves
// moves with the finger, the brush ring is the disc a stamp clears, and presses on controls never
// reach the pixel tools.
#include "ScenarioFixture.h"

#include <cstdlib>

namespace studio {
namespace {

using nlohmann::json;
using testing::Play;
using testing::Played;
using testing::F;
using testing::Differ;

TEST(EditorHands, TheBrushRingIsTheDiscAStampClears)
{
    for (const char* size : {"720x1280", "1600x2560"}) {
        SCOPED_TRACE(size);
        auto played = Play(std::string("eraser-ring-") + size + ".json");
        ASSERT_EQ(played.exitCode, 0);
        const json ring = played.Probes("EraserCursor").at(0)["screenRect"];
        const int cx = static_cast<int>(F(ring[0]) + F(ring[2]) / 2), cy = static_cast<int>(F(ring[1]) + F(ring[3]) / 2);
        auto before = played.Capture("before");
        auto after = played.Capture("after");
        ASSERT_TRUE(before && after);
        ASSERT_TRUE(Differ(before->GetPixel(cx, cy), after->GetPixel(cx, cy))) << "the stamp erased under the ring";
        // The erased run through the ring's centre, against the ring's width on the screen.
        int left = cx, right = cx;
        while (left > 0 && Differ(before->GetPixel(left - 1, cy), after->GetPixel(left - 1, cy)))
            --left;
        while (right + 1 < after->Width() && Differ(before->GetPixel(right + 1, cy), after->GetPixel(right + 1, cy)))
            ++right;
        EXPECT_NEAR(right - left + 1, F(ring[2]), 3.0f);
        EXPECT_NEAR(F(ring[2]), F(ring[3]), 0.5f);
    }
}

Vector2 Centre(const json& probe)
{
    const json& r = probe["screenRect"];
    return {F(r[0]) + F(r[2]) / 2, F(r[1]) + F(r[3]) / 2};
}

TEST(EditorHands, ADraggedLayerHandleAndStickerMoveExactlyWithTheFinger)
{
    // A phone whose canvas scale is below 1 and a tablet whose scale is above it.
    for (const char* size : {"390x844", "1600x2560"}) {
        SCOPED_TRACE(size);
        auto played = Play(std::string("gestures-distance-") + size + ".json");
        ASSERT_EQ(played.exitCode, 0);
        const auto photo = played.Probes("UserImageContainer");
        const auto grab = played.Probes("StickerGrab");
        const auto sticker = played.Probes("Sticker");
        ASSERT_EQ(photo.size(), 2u);
        ASSERT_EQ(grab.size(), 2u);
        ASSERT_EQ(sticker.size(), 2u);
        const Vector2 photoMoved = Centre(photo[1]) - Centre(photo[0]);
        EXPECT_NEAR(photoMoved.x, 100, 0.5f);
        EXPECT_NEAR(photoMoved.y, 40, 0.5f);
        // The handle's drag turns and scales the sticker (its grab keeps a fingertip's size on
        // the screen, so it need not end exactly under the finger).
        EXPECT_NE(Centre(grab[1]), Centre(grab[0]));
        const Vector2 stickerMoved = Centre(sticker[1]) - Centre(sticker[0]);
        EXPECT_NEAR(stickerMoved.x, -50, 0.5f);
        EXPECT_NEAR(stickerMoved.y, -40, 0.5f);
    }
}

TEST(EditorHands, AfterAFlipAStickerTurnsWithTheFingersAndASecondFingerSelects)
{
    auto played = Play("gestures-flip-second-finger.json");
    ASSERT_EQ(played.exitCode, 0);
    // The photo was flipped; the sticker turned 30 degrees with the fingers, not -30.
    EXPECT_NEAR(F(played.Probes("Sticker").at(0)["localEulerAngles"][2]), 30, 0.1f);
    // The first finger rests on the top bar; the second lands on the photo and spreads away.
    EXPECT_GT(F(played.Probes("UserImageContainer").at(0)["localScale"][0]), 1.1f);
}

TEST(EditorHands, EraserPressesOnControlsAndSecondFingersEraseNothing)
{
    auto played = Play("eraser-taps.json");
    ASSERT_EQ(played.exitCode, 0);
    auto clean = played.Capture("clean");
    auto stroke = played.Capture("stroke");
    auto undone = played.Capture("undone");
    auto twoFingers = played.Capture("two-fingers");
    auto undoneAgain = played.Capture("undone-again");
    ASSERT_TRUE(clean && stroke && undone && twoFingers && undoneAgain);

    // The dialog's No lies over the photo; its tap added no step, so one Undo took the stroke.
    const Vector2 no = Centre(played.Probes("NegativeButton").at(0));
    const json photo = played.Probes("UserImageContainer").at(0)["screenRect"];
    ASSERT_GT(no.x, F(photo[0]));
    ASSERT_GT(no.y, F(photo[1]));
    ASSERT_LT(no.y, F(photo[1]) + F(photo[3]));
    ASSERT_TRUE(Differ(stroke->GetPixel(360, 1300), clean->GetPixel(360, 1300))) << "the stroke erased";
    for (int x = 300; x <= 420; x += 10)
        EXPECT_FALSE(Differ(undone->GetPixel(x, 1300), clean->GetPixel(x, 1300))) << x;

    // The first finger stamped once; the second ended the stroke, so where the first went on
    // to nothing was erased, and one Undo took the stamp back.
    EXPECT_TRUE(Differ(twoFingers->GetPixel(300, 1250), undoneAgain->GetPixel(300, 1250)));
    for (int x = 420; x <= 500; x += 10)
        EXPECT_FALSE(Differ(twoFingers->GetPixel(x, 1250), undoneAgain->GetPixel(x, 1250))) << x;
}

TEST(EditorHands, OriginalBringsThePlacedPhotoBackAsOneUndoableStep)
{
    auto played = Play("eraser-restore.json");
    ASSERT_EQ(played.exitCode, 0);
    // The history button says what it does; the restore is a control of its own.
    EXPECT_EQ(played.Probes("ResetButtonCaption").at(0)["text"], "Clear undo");
    EXPECT_EQ(played.Probes("RestorePhotoButtonCaption").at(0)["text"], "Original");

    auto placed = played.Capture("placed");
    auto erased = played.Capture("erased");
    auto restored = played.Capture("restored");
    auto undone = played.Capture("undone");
    ASSERT_TRUE(placed && erased && restored && undone);
    ASSERT_TRUE(Differ(erased->GetPixel(380, 1300), placed->GetPixel(380, 1300)));
    for (int x = 300; x <= 460; x += 20) {
        SCOPED_TRACE(x);
        EXPECT_FALSE(Differ(restored->GetPixel(x, 1300), placed->GetPixel(x, 1300)));
        EXPECT_FALSE(Differ(undone->GetPixel(x, 1300), erased->GetPixel(x, 1300))) << "one Undo takes it back";
    }
}

TEST(EditorHands, EveryControlAFingerAimsAtIsAtLeast44PixelsOnAPhone)
{
    const char* controls[] = {"BackButton", "HistoryUndoButton", "HistoryRedoButton", "ReplacePhotoButton", "ExportButton", "EraserButton", "BrushSizeSlider",
        "UndoButton", "ResetButton", "RestorePhotoButton", "CloseEraserButton", "ForegroundMenuCloseButton",
        "NegativeButton", "PositiveButton", "Choice0", "Choice4", "OkButton", "CancelButton"};
    // A small phone held upright and on its side, at 1 pixel a CSS pixel.
    for (const char* size : {"360x640", "640x360"}) {
        SCOPED_TRACE(size);
        auto played = Play(std::string("touch-targets-") + size + ".json");
        ASSERT_EQ(played.exitCode, 0);
        for (const char* control : controls) {
            SCOPED_TRACE(control);
            const auto probes = played.Probes(control);
            ASSERT_FALSE(probes.empty());
            const json& r = probes.front()["screenRect"];
            EXPECT_GE(F(r[2]), 44.0f);
            EXPECT_GE(F(r[3]), 44.0f);
        }
    }
}

// The top bar holds its controls side by side on every phone, with a layer selected (the layer
// order buttons in Undo and Redo's place) and without: a tall phone's canvas is fewer units wide
// than a short one's, and the order buttons once ran into the Photo pill there.
TEST(EditorHands, TheTopBarsControlsNeverOverlapWithOrWithoutALayerSelected)
{
    const std::vector<std::string> controls = {
        "BackButton", "HistoryUndoButton", "HistoryRedoButton", "SendBackwardButton", "BringForwardButton",
        "ReplacePhotoButton", "ExportButton"};
    auto inside = [](const json& inner, const json& outer) {
        return F(inner[0]) >= F(outer[0]) - 0.5f && F(inner[1]) >= F(outer[1]) - 0.5f &&
               F(inner[0]) + F(inner[2]) <= F(outer[0]) + F(outer[2]) + 0.5f &&
               F(inner[1]) + F(inner[3]) <= F(outer[1]) + F(outer[3]) + 0.5f;
    };
    for (const char* size : {"360x640", "390x844", "1080x2400"}) {
        SCOPED_TRACE(size);
        auto played = Play(std::string("top-bar-") + size + ".json");
        ASSERT_EQ(played.exitCode, 0);
        // Probed before the sticker, with it selected, and after a tap elsewhere deselects it.
        for (size_t round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            const bool selected = round == 1;
            EXPECT_EQ(played.Probes("BringForwardButton").at(round)["active"], selected);
            EXPECT_EQ(played.Probes("HistoryUndoButton").at(round)["active"], !selected);
            const json bar = played.Probes("TopBar").at(round)["screenRect"];
            std::vector<std::pair<std::string, json>> shown;
            for (const std::string& name : controls)
                if (const json probe = played.Probes(name).at(round); probe["active"])
                    shown.emplace_back(name, probe["screenRect"]);
            for (size_t i = 0; i < shown.size(); ++i) {
                EXPECT_TRUE(inside(shown[i].second, bar)) << shown[i].first;
                for (size_t j = i + 1; j < shown.size(); ++j) {
                    const json &a = shown[i].second, &b = shown[j].second;
                    const float w = std::min(F(a[0]) + F(a[2]), F(b[0]) + F(b[2])) - std::max(F(a[0]), F(b[0]));
                    const float h = std::min(F(a[1]) + F(a[3]), F(b[1]) + F(b[3])) - std::max(F(a[1]), F(b[1]));
                    EXPECT_FALSE(w > 0.5f && h > 0.5f) << shown[i].first << " overlaps " << shown[j].first;
                }
            }
            // The Photo button shows its icon, and its caption whole whenever it shows one.
            const json photo = played.Probes("ReplacePhotoButton").at(round)["screenRect"];
            EXPECT_TRUE(inside(played.Probes("ReplacePhotoButtonIcon").at(round)["screenRect"], photo));
            const json caption = played.Probes("ReplacePhotoButtonCaption").at(round);
            if (caption["active"]) {
                EXPECT_TRUE(inside(caption["screenRect"], photo));
                const float toScreen = F(caption["screenRect"][2]) / F(caption["rect"][2]);
                EXPECT_LE(F(caption["textSize"][0]) * toScreen, F(caption["screenRect"][2]) + 0.5f);
            }
            EXPECT_GE(F(photo[2]), F(photo[3]) - 0.5f) << "at least round";
            EXPECT_GE(F(photo[3]), 44.0f * (std::string(size) == "1080x2400" ? 420 / 160.0f : 1.0f) - 0.5f);
        }
    }
}

} // namespace
} // namespace studio
