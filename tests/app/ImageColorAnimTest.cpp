/*
 * Checks a colour effect that keeps fading an image towards randomly drawn light colours. The
 * channel draw is tested alone with a seeded generator, while the other tests load a one-object
 * scene, step the engine by hand and compare the colour recorded after each frame. Load must come
 * before Run, because it builds the scene that sets the image and effect pointers.
 */
#include "Scripts/ImageColorAnim.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace studio {
namespace {

TEST(ImageColorAnim, ChannelsComeFromMinInclusiveToMaxExclusive)
{
    // A fixed seed makes the draws the same on each run.
    std::mt19937 random(7);
    struct Case {
        uint8_t min, max, lowest, highest;
    };
    // The upper bound is left out, so {10, 11} can give only 10. Equal bounds are the exception:
    // {128, 128} gives 128 rather than an empty range.
    const Case cases[] = {{200, 255, 200, 254}, {0, 2, 0, 1}, {10, 11, 10, 10}, {128, 128, 128, 128}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.min) << ".." << int(c.max));
        std::set<int> seen;
        // At most 55 values are possible here (200 to 254), so 4000 draws make it practically
        // certain that each one turns up.
        for (int i = 0; i < 4000; ++i)
            seen.insert(ImageColorAnim::DrawChannel(random, c.min, c.max));
        EXPECT_EQ(*seen.begin(), c.lowest);
        EXPECT_EQ(*seen.rbegin(), c.highest);
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.highest - c.lowest + 1)) << "every value can be drawn";
    }
}

// An image with the effect, stepped at 60 frames a second.
class ImageColorAnimTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetConsoleEnabled(false); }
    void TearDown() override { Log::SetConsoleEnabled(true); }

    void Load(uint8_t minValue, uint8_t maxValue)
    {
        engine.RegisterScene(0, "anim", [=, this](Scene& scene) {
            SceneObject& object = scene.CreateObject("Glow");
            image = &object.AddComponent<Image>();
            // Dark and half transparent, so it cannot be confused with the light opaque colours
            // the effect draws.
            image->color = Color(0, 0, 0, 0.5f);
            anim = &object.AddComponent<ImageColorAnim>();
            anim->minValue = minValue;
            anim->maxValue = maxValue;
        });
        engine.LoadSceneNow(0);
    }
    // The colour after each of n frames.
    std::vector<Color> Run(int frames)
    {
        std::vector<Color> out;
        for (int i = 0; i < frames; ++i) {
            engine.Frame(1.0f / 60);
            out.push_back(image->color);
        }
        return out;
    }

    Engine engine;
    Image* image = nullptr;
    ImageColorAnim* anim = nullptr;
};

TEST_F(ImageColorAnimTest, CyclesThroughLightOpaqueColoursStartingFromTheAuthoredOne)
{
    Load(200, 255);
    const auto colours = Run(6 * 60);
    EXPECT_EQ(anim->image.Get(), image) << "the image is looked up on the first frame";
    // The first fade leaves the authored colour: early on it is still dark and half transparent.
    EXPECT_LT(colours[2].r, 0.2f);
    // Index 2 is the colour after three frames, 0.05 seconds in.
    EXPECT_LT(colours[2].a, 0.6f);
    // From the end of the first second on, every channel stays within 200..254 and alpha is 1.
    std::set<float> reds;
    // Index 61 is the colour after 62 frames, slightly over one second, which leaves room for the
    // start-up frame.
    for (size_t i = 61; i < colours.size(); ++i) {
        const Color& c = colours[i];
        for (float channel : {c.r, c.g, c.b}) {
            EXPECT_GE(channel, 200 / 255.0f - 1e-4f);
            EXPECT_LE(channel, 254 / 255.0f + 1e-4f);
        }
        EXPECT_FLOAT_EQ(c.a, 1.0f);
        reds.insert(c.r);
    }
    EXPECT_GT(reds.size(), 10u) << "the colour keeps changing";
}

TEST_F(ImageColorAnimTest, EqualBoundsSettleOnOneColourAfterTheFirstSecond)
{
    Load(128, 128);
    const auto colours = Run(4 * 60);
    const Color settled(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1);
    // With both bounds at 128 every later fade runs from a colour to itself, so any movement after
    // the first fade is an error.
    for (size_t i = 62; i < colours.size(); ++i) {
        EXPECT_NEAR(colours[i].r, settled.r, 1e-5f);
        EXPECT_NEAR(colours[i].b, settled.b, 1e-5f);
        EXPECT_FLOAT_EQ(colours[i].a, 1.0f);
    }
}

TEST_F(ImageColorAnimTest, DeactivatingStopsTheLoopForGood)
{
    Load(0, 255);
    // 90 frames are 1.5 seconds, which puts the deactivation in the middle of a fade. The 70
    // frames that follow last longer than a second, so that fade is over before the colour is
    // sampled.
    Run(90);
    image->Object().SetActive(false);
    // The fade under way may finish; no new one starts.
    Run(70);
    const Color stopped = image->color;
    // Activating the object again must not restart the loop. The wide 0 to 255 range makes a new
    // fade almost certain to change the colour within four seconds.
    image->Object().SetActive(true);
    const auto after = Run(4 * 60);
    for (const Color& c : after)
        EXPECT_EQ(c, stopped);
}

} // namespace
} // namespace studio
