#include "ScenarioFixture.h"

#include <algorithm>

namespace studio {
namespace {

using testing::Play;

// The photo's probe without the frame it was taken in.
nlohmann::json Shape(nlohmann::json probe)
{
    probe.erase("frame");
    return probe;
}

// The same pixels inside the screen rectangle (x, y, width, height; origin bottom-left).
bool SamePixels(const PixelImage* a, const PixelImage* b, const nlohmann::json& rect)
{
    if (!a || !b || a->Width() != b->Width() || a->Height() != b->Height())
        return false;
    const int x0 = static_cast<int>(rect[0].get<float>()), y0 = static_cast<int>(rect[1].get<float>());
    const int x1 = x0 + static_cast<int>(rect[2].get<float>()), y1 = y0 + static_cast<int>(rect[3].get<float>());
    for (int y = std::max(y0, 0); y < std::min(y1, a->Height()); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, a->Width()); ++x)
            if (a->GetPixel(x, y) != b->GetPixel(x, y))
                return false;
    return true;
}

// Each edit kind made through the editor's own controls, then every step undone and redone with
// the top bar's buttons: after each undo the screen equals the one before that edit, after each
// redo the one after it, pixel for pixel, and the photo's transform with it.
TEST(HistoryScenario, EveryEditKindUndoesAndRedoesToTheSameComposition)
{
    const char* kinds[] = {"placed", "move", "pinch", "flip", "backdrop", "outfit", "erase", "sticker", "sticker move",
        "crop", "text placed", "text edited", "text colour", "text font", "text style"};
    constexpr int kEdits = 14;
    auto played = Play("history-edit-kinds.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto probes = played.Probes("UserImageContainer");
    ASSERT_EQ(probes.size(), static_cast<size_t>(1 + 3 * kEdits));

    // The composition only: the top bar's buttons show whether there is more to undo or redo.
    const nlohmann::json area = played.Probes("Composition").at(0)["screenRect"];
    std::vector<std::unique_ptr<PixelImage>> states;
    for (int k = 0; k <= kEdits; ++k)
        states.push_back(played.Capture("s" + std::to_string(k)));
    for (int k = 1; k <= kEdits; ++k) {
        SCOPED_TRACE(kinds[k]);
        EXPECT_FALSE(SamePixels(states[k].get(), states[k - 1].get(), area)) << "the edit shows";
        // Undo of edit k leaves state k - 1; the undos run from the last edit down.
        const auto undone = played.Capture("u" + std::to_string(k - 1));
        EXPECT_TRUE(SamePixels(undone.get(), states[k - 1].get(), area)) << "undo";
        EXPECT_EQ(Shape(probes[kEdits + (kEdits - k) + 1]), Shape(probes[k - 1])) << "undo";
        const auto redone = played.Capture("r" + std::to_string(k));
        EXPECT_TRUE(SamePixels(redone.get(), states[k].get(), area)) << "redo";
        EXPECT_EQ(Shape(probes[2 * kEdits + k]), Shape(probes[k])) << "redo";
    }
}

} // namespace
} // namespace studio
