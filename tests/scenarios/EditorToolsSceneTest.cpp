// The photo tools a user reaches from the shipped editor's tool bar: the crop sheet with its
// box, Cancel and Crop, and the two pixel tools it holds, the mirror and the soft eraser.
#include "ScenarioFixture.h"

#include <cstdlib>

namespace studio {
namespace {

using nlohmann::json;
using testing::Play;
using testing::Played;
using testing::F;
using testing::Differ;

TEST(EditorTools, TheCropSheetCutsThePhotoMirrorsItAndRubsItOut)
{
    auto played = Play("editor-crop.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto photo = played.Probes("UserImageContainer");
    const auto sheet = played.Probes("CropMenu");
    const auto box = played.Probes("CropBox");
    ASSERT_EQ(photo.size(), 4u);
    ASSERT_EQ(sheet.size(), 3u);
    EXPECT_TRUE(sheet[0]["active"]);

    // The box starts inside the picture and follows the finger.
    const json frame = played.Probes("CropPreviewFrame").at(0)["screenRect"];
    EXPECT_GE(F(box[0]["screenRect"][0]), F(frame[0]));
    EXPECT_LE(F(box[0]["screenRect"][0]) + F(box[0]["screenRect"][2]), F(frame[0]) + F(frame[2]));
    EXPECT_NEAR(F(box[1]["screenRect"][0]) - F(box[0]["screenRect"][0]), 100, 0.5f);

    // Crop: the photo becomes the part under the box, at the box's share of its texels, and
    // the sheet closes. Cancel changes nothing.
    const json before = photo[0]["texture"], cut = photo[1]["texture"];
    EXPECT_FALSE(sheet[1]["active"]);
    EXPECT_NEAR(F(cut[0]) / F(before[0]), F(box[1]["screenRect"][2]) / F(frame[2]), 0.01f);
    EXPECT_NEAR(F(cut[1]) / F(before[1]), F(box[1]["screenRect"][3]) / F(frame[3]), 0.01f);
    EXPECT_NEAR(F(photo[1]["rect"][2]) / F(photo[1]["rect"][3]), F(cut[0]) / F(cut[1]), 0.01f);
    EXPECT_FALSE(sheet[2]["active"]);
    EXPECT_EQ(photo[2]["texture"], cut);

    // Mirror: the preview is its own mirror image about the frame's centre line.
    auto unmirrored = played.Capture("before-mirror");
    auto mirrored = played.Capture("mirrored");
    ASSERT_TRUE(unmirrored && mirrored);
    const int x0 = static_cast<int>(F(frame[0])), x1 = static_cast<int>(F(frame[0]) + F(frame[2])) - 1;
    const int y0 = static_cast<int>(F(frame[1])), y1 = static_cast<int>(F(frame[1]) + F(frame[3])) - 1;
    int samples = 0, mismatched = 0, changed = 0;
    for (int y = y0 + 40; y < y1 - 40; y += 23)
        for (int x = x0 + 40; x < x1 - 40; x += 23) {
            ++samples;
            mismatched += Differ(mirrored->GetPixel(x, y), unmirrored->GetPixel(x0 + x1 - x, y)) ? 1 : 0;
            changed += Differ(mirrored->GetPixel(x, y), unmirrored->GetPixel(x, y)) ? 1 : 0;
        }
    EXPECT_LT(mismatched, samples / 50);
    EXPECT_GT(changed, samples / 10) << "the cut photo is not symmetric, so the mirror shows";

    // Soft erase: the button says it is on, the box steps aside, and where the pointer went
    // the picture is rubbed out; off again, the box is back.
    const auto caption = played.Probes("CropSoftEraseButtonCaption");
    EXPECT_EQ(caption.at(0)["text"], "Erasing");
    EXPECT_EQ(caption.at(1)["text"], "Soft erase");
    EXPECT_FALSE(box[2]["active"]);
    auto erased = played.Capture("soft-erased");
    ASSERT_TRUE(erased);
    EXPECT_TRUE(Differ(erased->GetPixel(560, 1035), mirrored->GetPixel(560, 1035)));
    EXPECT_FALSE(Differ(erased->GetPixel(x0 + 60, 1035), mirrored->GetPixel(x0 + 60, 1035)));
    // Crop again, with the box as it opened: the photo keeps its shape.
    const json again = photo[3]["texture"];
    EXPECT_NEAR(F(again[0]) / F(again[1]), F(cut[0]) / F(cut[1]), 0.01f);
}

TEST(EditorTools, TheToolBarSaysWhatItsSheetsSayAndASheetMarksWhatIsChosen)
{
    auto played = Play("catalogue-words-chosen.json");
    ASSERT_EQ(played.exitCode, 0);
    const std::pair<const char*, const char*> kinds[] = {
        {"ForegroundButtonCaption", "ForegroundMenuTitle"},
        {"BackgroundsButtonCaption", "BackgroundsMenuTitle"},
        {"StickerButtonCaption", "StickerMenuTitle"}};
    for (const auto& [button, title] : kinds) {
        SCOPED_TRACE(button);
        EXPECT_EQ(played.Probes(button).at(0)["text"], played.Probes(title).at(0)["text"]);
    }
    // The first outfit is the one shown at start, and marked; once the second is picked, the mark
    // (the one shown) sits on the second, one cell to the right.
    const auto mark = played.Probes("ImageItemChosen");
    ASSERT_EQ(mark.size(), 2u);
    EXPECT_TRUE(mark[0]["active"]);
    EXPECT_TRUE(mark[1]["active"]);
    EXPECT_GT(F(mark[1]["screenRect"][0]), F(mark[0]["screenRect"][0]) + 100);
    EXPECT_NEAR(F(mark[1]["screenRect"][1]), F(mark[0]["screenRect"][1]), 0.5f);
}

} // namespace
} // namespace studio
