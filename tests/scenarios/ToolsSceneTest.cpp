// The flip and the text tool, played on the shipped editor scene, plus the eraser shader's
// effect on texels read back from the GPU. The crop sheet and its soft eraser are played in
// EditorToolsSceneTest.
#include "GpuTest.h"
#include "ScenarioFixture.h"

#include "Scripts/Eraser/EraserShader.h"
#include "Scripts/Eraser/EraserTool2.h"
#include "engine/core/Log.h"
#include "engine/ui/RawImage.h"
#include "tests/engine/ui/UiFixture.h"

#include <cmath>
#include <cstdlib>

namespace studio {
namespace {

using nlohmann::json;
using testing::Play;

using testing::F;


TEST(ToolsScenario, FlipMirrorsTheUserImageAndTheTwistStillFollowsTheFingers)
{
    auto played = Play("tools-flip-text.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto toasts = played.OfKind("toast");
    ASSERT_EQ(toasts.size(), 2u) << "both flips before a photo only toast";
    EXPECT_EQ(toasts[0]["text"], "You have not selected any image yet");

    const auto photo = played.Probes("UserImageContainer");
    ASSERT_EQ(photo.size(), 5u);
    EXPECT_NEAR(F(photo[0]["localEulerAngles"][1]), 0, 1e-3) << "no photo, no turn";
    EXPECT_NEAR(F(photo[2]["localEulerAngles"][1]), 180, 1e-3) << "flipped about its own vertical axis";
    EXPECT_EQ(photo[2]["anchoredPosition"], photo[1]["anchoredPosition"]);
    EXPECT_EQ(photo[2]["localScale"], photo[1]["localScale"]);
    // A 30 degree twist on the flipped image, then the flip back: it ends turned +30 degrees on
    // screen, the way the fingers went.
    EXPECT_NEAR(F(photo[4]["localEulerAngles"][1]), 0, 1e-3);
    EXPECT_NEAR(F(photo[4]["localEulerAngles"][2]), 30, 0.5);

    // The capture is mirrored: the striped photo's left half now shows its right half.
    auto placed = played.Capture("placed");
    auto flipped = played.Capture("flipped");
    ASSERT_TRUE(placed && flipped);
    const auto& rect = photo[1]["screenRect"];
    const int x0 = static_cast<int>(F(rect[0])), w = static_cast<int>(F(rect[2]));
    const int y = static_cast<int>(F(rect[1]) + F(rect[3]) * 0.9f);
    auto near = [](Color32 a, Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 24; };
    int mirrored = 0, unchanged = 0, total = 0;
    for (int dx = 10; dx < w - 10; dx += 20, ++total) {
        mirrored += near(placed->GetPixel(x0 + dx, y), flipped->GetPixel(x0 + w - 1 - dx, y));
        unchanged += near(placed->GetPixel(x0 + dx, y), flipped->GetPixel(x0 + dx, y));
    }
    EXPECT_GE(mirrored, total - 2);
    EXPECT_LT(unchanged, total / 2) << "the photo is not symmetric, so the flip shows";
}

TEST(ToolsScenario, TextToolPlacesTheTypedTextInTheChosenFontAndColour)
{
    auto played = Play("tools-flip-text.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto placed = played.Probes("PlacedText");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]["text"], "Hello!");
    EXPECT_EQ(placed[0]["font"], "Lato Black");
    // The centre of the colour square at hue 0: saturation and value 0.5.
    EXPECT_NEAR(F(placed[0]["color"][0]), 0.5f, 0.02f);
    EXPECT_NEAR(F(placed[0]["color"][1]), 0.25f, 0.02f);
    EXPECT_NEAR(F(placed[0]["color"][2]), 0.25f, 0.02f);
    ASSERT_EQ(played.Probes("TextContainer").size(), 1u);
    EXPECT_EQ(played.Probes("TextContainer")[0]["children"], 1);
    EXPECT_FALSE(played.Probes("TextMenu")[0]["activeSelf"]);
    EXPECT_FALSE(played.Probes("TextColorPicker")[0]["activeSelf"]);

    // The label is drawn in that colour over the composition.
    auto shot = played.Capture("text-placed");
    ASSERT_TRUE(shot);
    const auto& r = placed[0]["screenRect"];
    int reddish = 0;
    for (int x = static_cast<int>(F(r[0])); x < F(r[0]) + F(r[2]); x += 2) {
        const Color32 c = shot->GetPixel(x, static_cast<int>(F(r[1]) + F(r[3]) * 0.5f));
        reddish += std::abs(c.r - 128) < 12 && std::abs(c.g - 64) < 12 && std::abs(c.b - 64) < 12;
    }
    EXPECT_GT(reddish, 20);
}

TEST(ToolsScenario, SmallPhoneLayoutPlays)
{
    auto played = Play("tools-layout-360x640.json");
    ASSERT_EQ(played.exitCode, 0);
    for (const char* name : {"toolbar-360x640", "text-menu-360x640", "crop-360x640", "eraser-360x640"}) {
        auto shot = played.Capture(name);
        ASSERT_TRUE(shot) << name;
        EXPECT_EQ(shot->Width(), 360);
    }
}

using EraserShader = testing::GpuTest;

// The shader on the GPU: a stamp makes the texels of its disc transparent and leaves the rest.
TEST_F(EraserShader, AStampClearsItsDiscInTheWorkingTarget)
{
    {
        test::UiFixture ui({200, 200});
        SceneObject& object = ui.CreateElement("Erased", {100, 80}, {0, 0});
        auto& raw = object.AddComponent<RawImage>();
        auto picture = std::make_shared<PixelImage>(50, 40);
        std::vector<Color32> red(50 * 40, Color32{220, 40, 30, 255});
        picture->SetPixels(red);
        picture->Apply();
        raw.texture = picture;
        auto& eraser = object.AddComponent<EraserTool2>();
        eraser.rawImage = &raw;
        eraser.eraserShader = MakeEraserShader();
        eraser.brushSize = 0.2f; // 16 texels of 80
        ui.StepFrames(1);
        ASSERT_TRUE(eraser.WorkingTarget());
        eraser.EraseAt({0.5f, 0.5f});
        EXPECT_FALSE(eraser.eraserShader->CompileFailed());

        RenderTarget* target = eraser.WorkingTarget().get();
        PixelImage back(target->Width(), target->Height());
        RenderTarget::SetActive(target);
        back.ReadPixels({0, 0, target->Width(), target->Height()}, 0, 0);
        RenderTarget::SetActive(nullptr);
        EXPECT_EQ(back.GetPixel(50, 40).a, 0) << "the centre is erased";
        EXPECT_EQ(back.GetPixel(50 + 12, 40).a, 0) << "inside the radius";
        EXPECT_EQ(back.GetPixel(50 + 20, 40), (Color32{220, 40, 30, 255})) << "outside it the picture stays";
        EXPECT_EQ(back.GetPixel(2, 2), (Color32{220, 40, 30, 255}));
        EXPECT_EQ(back.GetPixel(50, 40 + 20).a, 255) << "round in texels, not stretched by the aspect";
        size_t cleared = 0;
        for (int y = 0; y < back.Height(); ++y)
            for (int x = 0; x < back.Width(); ++x) {
                const Color32 c = back.GetPixel(x, y);
                if (c.a < 255) {
                    ++cleared;
                    EXPECT_LE(std::hypot(x + 0.5f - 50, y + 0.5f - 40), 17.5f) << "touched outside the disc at " << x << "," << y;
                }
            }
        EXPECT_NEAR(static_cast<float>(cleared), 3.14159f * 16 * 16, 60);
    }
    RenderTarget::ClearTemporaryPool();
}

} // namespace
} // namespace studio
