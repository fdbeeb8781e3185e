// What the editor draws over the composition, on the shipped editor scene: the magnifier's box
// shows only while a finger erases, never over the bars' buttons, and is gone once the eraser
// closes.
#include "ScenarioFixture.h"

namespace studio {
namespace {

using nlohmann::json;
using testing::Play;
using testing::Played;

float F(const json& v) { return v.get<float>(); }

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
    // Either way it covers none of the bars' buttons.
    ASSERT_TRUE(box[0]["active"]);
    ASSERT_TRUE(box[2]["active"]);
    EXPECT_GT(F(box[0]["screenRect"][1]), F(box[2]["screenRect"][1]));
    for (const char* button : {"ExportButton", "ReplacePhotoButton", "BackButton", "CloseEraserButton", "UndoButton"}) {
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


} // namespace
} // namespace studio
