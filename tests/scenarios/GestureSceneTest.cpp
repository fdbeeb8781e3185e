#include "ScenarioFixture.h"

namespace studio {
namespace {

using testing::Play;

float At(const nlohmann::json& probe, const char* field, int i) { return probe[field][i].get<float>(); }

TEST(GestureScenario, DragThenPinchAndTwistTheUserImage)
{
    auto played = Play("gestures-drag-pinch.json", "gestures");
    ASSERT_EQ(played.exitCode, 0);
    auto probes = played.Probes("UserImageContainer");
    ASSERT_EQ(probes.size(), 4u);
    // The drag went 100 right and 100 down, in screen pixels.
    EXPECT_NEAR(At(probes[1], "anchoredPosition", 0), 100, 1e-3);
    EXPECT_NEAR(At(probes[1], "anchoredPosition", 1), -100, 1e-3);
    // The pinch went from 200 to 300 apart while turning 30 degrees.
    EXPECT_NEAR(At(probes[2], "localScale", 0), 1.5, 1e-4);
    EXPECT_NEAR(At(probes[2], "localEulerAngles", 2), 30, 1e-2);
    EXPECT_NEAR(At(probes[2], "anchoredPosition", 0), 100, 1e-3);
    // A drag that begins outside the layer moves nothing.
    EXPECT_EQ(probes[3]["anchoredPosition"], probes[2]["anchoredPosition"]);
}

TEST(GestureScenario, HandleDragScalesAndTurnsTheSticker)
{
    auto played = Play("gestures-handle.json", "gestures");
    ASSERT_EQ(played.exitCode, 0);
    auto sticker = played.Probes("Sticker");
    ASSERT_EQ(sticker.size(), 2u);
    // From 100 px right of the centre to 200 px above it.
    EXPECT_NEAR(At(sticker[1], "localScale", 0), 2, 1e-4);
    EXPECT_NEAR(At(sticker[1], "localEulerAngles", 2), 90, 1e-2);
    EXPECT_EQ(sticker[1]["anchoredPosition"], sticker[0]["anchoredPosition"]) << "the handle does not move the sticker";
    auto handle = played.Probes("StickerHandle");
    ASSERT_EQ(handle.size(), 3u);
    EXPECT_TRUE(handle[1]["active"].get<bool>());
    EXPECT_FALSE(handle[2]["active"].get<bool>()) << "a press on the user image hides the handle";
}

TEST(GestureScenario, EraseUndoRedoAndTheMagnifier)
{
    auto played = Play("gestures-erase.json", "gestures");
    ASSERT_EQ(played.exitCode, 0);
    auto before = played.Capture("before"), erased = played.Capture("erased"), undone = played.Capture("undone"),
         redone = played.Capture("redone"), zoom = played.Capture("zoom");
    ASSERT_TRUE(before && erased && undone && redone && zoom);
    // On the stroke the backdrop shows through; the photo elsewhere is untouched.
    const Color32 backdrop = before->GetPixel(100, 100);
    const Color32 photo = before->GetPixel(540, 1100);
    EXPECT_NE(photo, backdrop);
    EXPECT_EQ(erased->GetPixel(540, 1100), backdrop);
    EXPECT_EQ(erased->GetPixel(420, 1100), backdrop);
    EXPECT_EQ(erased->GetPixel(540, 800), before->GetPixel(540, 800));
    EXPECT_EQ(undone->GetPixel(540, 1100), photo);
    EXPECT_EQ(undone->GetPixel(420, 1100), before->GetPixel(420, 1100));
    EXPECT_EQ(redone->GetPixel(540, 1100), backdrop);

    // A touch in the lower half puts the box in the top-right corner, 10 px in: x 870..1070,
    // y 1710..1910. Its corner blocks repeat the captured area's corner pixels (around (540,
    // 700): from (490, 650)), each as a 2 x 2 block.
    auto box = played.Probes("ZoomBox");
    ASSERT_EQ(box.size(), 2u);
    EXPECT_TRUE(box[0]["active"].get<bool>());
    EXPECT_FALSE(box[1]["active"].get<bool>());
    EXPECT_NEAR(At(box[0], "position", 0), 1070, 1e-3);
    EXPECT_NEAR(At(box[0], "position", 1), 1910, 1e-3);
    for (auto [i, j] : {std::pair{0, 0}, std::pair{5, 2}, std::pair{2, 7}, std::pair{95, 96}}) {
        const Color32 source = zoom->GetPixel(490 + i, 650 + j);
        for (int k = 0; k < 2; ++k)
            for (int l = 0; l < 2; ++l)
                EXPECT_EQ(zoom->GetPixel(870 + 2 * i + l, 1710 + 2 * j + k), source) << i << "," << j;
    }
    EXPECT_NE(zoom->GetPixel(870, 1710), backdrop) << "the corner of the area shows the photo";
}

} // namespace
} // namespace studio
