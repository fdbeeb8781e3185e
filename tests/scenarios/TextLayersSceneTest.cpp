// Text labels and layer frames on the shipped editor scene: editing a placed label, fitting new
// labels to the composition, the pixels of each look, and the frame's delete, duplicate, order,
// handle size and the bin.
#include "ScenarioFixture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace studio {
namespace {

using nlohmann::json;
using testing::Play;

using testing::F;

struct ScreenBox {
    float x, y, w, h;
    explicit ScreenBox(const json& probe)
        : x(F(probe["screenRect"][0])), y(F(probe["screenRect"][1])), w(F(probe["screenRect"][2])),
          h(F(probe["screenRect"][3]))
    {
    }
    bool Inside(const ScreenBox& o, float slack = 0.5f) const
    {
        return x >= o.x - slack && y >= o.y - slack && x + w <= o.x + o.w + slack && y + h <= o.y + o.h + slack;
    }
    bool Overlaps(const ScreenBox& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

int Difference(Color32 a, Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
float Luma(Color32 c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// Pixels of a region where two captures differ by more than a threshold (summed over RGB).
struct Mask {
    int x0, y0, w, h;
    std::vector<uint8_t> on;
    int count = 0;
    bool At(int x, int y) const
    {
        return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h && on[(y - y0) * w + (x - x0)];
    }
    Vector2 Centroid() const
    {
        Vector2 sum{0, 0};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (on[y * w + x])
                    sum += Vector2(x0 + x, y0 + y);
        return count ? sum / static_cast<float>(count) : sum;
    }
};

Mask Changed(const PixelImage& a, const PixelImage& b, const ScreenBox& around, int margin, int threshold)
{
    Mask m{static_cast<int>(around.x) - margin, static_cast<int>(around.y) - margin,
        static_cast<int>(around.w) + 2 * margin, static_cast<int>(around.h) + 2 * margin, {}};
    m.on.assign(static_cast<size_t>(m.w * m.h), 0);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (Difference(a.GetPixel(m.x0 + x, m.y0 + y), b.GetPixel(m.x0 + x, m.y0 + y)) > threshold) {
                m.on[y * m.w + x] = 1;
                ++m.count;
            }
    return m;
}

bool NearAny(const Mask& m, int x, int y, int radius)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (m.At(x + dx, y + dy))
                return true;
    return false;
}

TEST(TextLayersScenario, TapOnAPlacedLabelEditsItsTextFontColourAndLook)
{
    auto played = Play("text-edit.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto field = played.Probes("TextInputField");
    ASSERT_EQ(field.size(), 2u);
    EXPECT_TRUE(field[0]["focused"]) << "the field takes the keyboard as the tool opens";
    EXPECT_TRUE(field[1]["focused"]) << "and again when a label is opened for editing";

    const auto label = played.Probes("PlacedText");
    ASSERT_EQ(label.size(), 2u);
    EXPECT_EQ(label[0]["text"], "Hello Tokyo");
    EXPECT_EQ(label[0]["color"], json::array({0.0, 0.0, 0.0, 1.0}));
    EXPECT_TRUE(label[0]["effects"]["outline"]) << "a new label is outlined unless another look is picked";

    // While editing: the menu shows the label's text and the place button reads "Done".
    const auto caption = played.Probes("TextPlaceButtonCaption");
    const auto input = played.Probes("TextInputText");
    ASSERT_EQ(caption.size(), 2u);
    ASSERT_EQ(input.size(), 2u);
    EXPECT_TRUE(played.Probes("TextMenu")[0]["active"]);
    EXPECT_EQ(caption[0]["text"], "Done");
    EXPECT_EQ(input[0]["text"], "Hello Tokyo");

    // Done applies text, font, colour and look to the same label; nothing new is placed.
    EXPECT_EQ(label[1]["text"], "Hello Tokyo at night");
    EXPECT_EQ(label[1]["font"], "Lato Black");
    EXPECT_NEAR(F(label[1]["color"][0]), 1.0f, 0.01f);
    EXPECT_NEAR(F(label[1]["color"][1]), 0.839f, 0.01f);
    EXPECT_NEAR(F(label[1]["color"][2]), 0.039f, 0.01f);
    EXPECT_TRUE(label[1]["effects"]["background"]);
    EXPECT_FALSE(label[1]["effects"]["outline"]);
    EXPECT_EQ(label[1]["anchoredPosition"], label[0]["anchoredPosition"]) << "the edit keeps the label where it was";
    EXPECT_EQ(played.Probes("TextContainer")[0]["children"], 1);
    EXPECT_EQ(caption[1]["text"], "Add");
    EXPECT_EQ(input[1]["text"], "") << "what was typed before the edit comes back";

    // The longer text still fits the composition.
    const ScreenBox composition(played.Probes("TextContainer")[0]);
    EXPECT_TRUE(ScreenBox(label[1]).Inside(composition));
}

TEST(TextLayersScenario, ANewLabelFitsTheCompositionWrappingOnlyAtWords)
{
    // A desktop window, whose composition is narrower than a phone's in canvas units.
    auto played = Play("text-fit-desktop.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto container = played.Probes("TextContainer");
    ASSERT_GE(container.size(), 2u);
    EXPECT_EQ(container[1]["children"], 0) << "the frame's delete button removed the label";
    const ScreenBox composition(container[0]);
    const auto labels = played.Probes("PlacedText");
    ASSERT_EQ(labels.size(), 3u);
    for (const json& label : labels) {
        SCOPED_TRACE(label["text"].get<std::string>());
        EXPECT_TRUE(ScreenBox(label).Inside(composition)) << "never wider or taller than the composition";
        EXPECT_LE(ScreenBox(label).w, composition.w * 0.97f);
    }
    const auto width = [](const json& p) { return F(p["rect"][2]); };
    const auto unwrapped = [](const json& p) { return F(p["textSize"][0]); };
    // "Hello Tokyo" on one line; the long sentence wraps (its one line is wider than its box);
    // the one long word is shrunk until it fits whole, never broken.
    EXPECT_LE(unwrapped(labels[0]), width(labels[0]));
    EXPECT_GT(unwrapped(labels[1]), width(labels[1]) * 1.5f);
    EXPECT_GT(F(labels[1]["fontSize"]) * 1.5f, F(labels[2]["fontSize"]));
    EXPECT_LE(unwrapped(labels[2]), width(labels[2]));
    EXPECT_GT(F(labels[0]["fontSize"]), F(labels[1]["fontSize"]));
}

TEST(TextLayersScenario, EachLookDrawsItsOwnPixels)
{
    auto played = Play("text-looks.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto probes = played.Probes("PlacedText");
    ASSERT_EQ(probes.size(), 4u);
    const ScreenBox box(probes[0]);
    auto none = played.Capture("none");
    auto plain = played.Capture("plain");
    auto outline = played.Capture("outline");
    auto shadow = played.Capture("shadow");
    auto pill = played.Capture("pill");
    ASSERT_TRUE(none && plain && outline && shadow && pill);

    // The glyphs: where the plain label changed the picture.
    const Mask glyphs = Changed(*none, *plain, box, 16, 40);
    ASSERT_GT(glyphs.count, 2000);

    // Outline: light pixels (against the black text) in a band around the glyphs, and nowhere else.
    const Mask ring = Changed(*plain, *outline, box, 16, 90);
    EXPECT_GT(ring.count, glyphs.count / 4);
    int near = 0;
    float light = 0;
    for (int y = 0; y < ring.h; ++y)
        for (int x = 0; x < ring.w; ++x)
            if (ring.on[y * ring.w + x]) {
                near += NearAny(glyphs, ring.x0 + x, ring.y0 + y, 12);
                light += Luma(outline->GetPixel(ring.x0 + x, ring.y0 + y));
            }
    EXPECT_GT(near, ring.count * 95 / 100) << "the outline hugs the glyphs";
    EXPECT_GT(light / std::max(ring.count, 1), 170.0f);

    float inked = 0;
    for (int y = 0; y < glyphs.h; ++y)
        for (int x = 0; x < glyphs.w; ++x)
            if (glyphs.on[y * glyphs.w + x])
                inked += Luma(outline->GetPixel(glyphs.x0 + x, glyphs.y0 + y));
    EXPECT_LT(inked / glyphs.count, 90.0f) << "the outline is drawn behind the glyphs";

    // Shadow: the change lies below and to the right of the glyphs.
    const Mask cast = Changed(*plain, *shadow, box, 16, 40);
    ASSERT_GT(cast.count, glyphs.count / 8);
    const Vector2 shift = cast.Centroid() - glyphs.Centroid();
    EXPECT_GT(shift.x, 2.0f);
    EXPECT_LT(shift.y, -2.0f);

    // Pill: a light area behind the text, larger than the glyphs, with the glyphs still on top.
    const Mask behind = Changed(*plain, *pill, box, 16, 90);
    EXPECT_GT(behind.count, glyphs.count * 2);
    float glyphLuma = 0;
    for (int y = 0; y < glyphs.h; ++y)
        for (int x = 0; x < glyphs.w; ++x)
            if (glyphs.on[y * glyphs.w + x])
                glyphLuma += Luma(pill->GetPixel(glyphs.x0 + x, glyphs.y0 + y));
    EXPECT_LT(glyphLuma / glyphs.count, 90.0f) << "the pill is drawn behind the glyphs";
    const int midY = static_cast<int>(box.y + box.h * 0.5f);
    EXPECT_GT(Luma(pill->GetPixel(static_cast<int>(box.x + 12), midY)), 230.0f) << "the pill reaches past the text";
}

TEST(LayersScenario, FrameButtonsDuplicateDeleteAndReorderInTheDrawOrder)
{
    auto played = Play("layers-frame.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto container = played.Probes("StickersContainer");
    ASSERT_EQ(container.size(), 4u);
    EXPECT_EQ(container[0]["children"], 2) << "duplicate adds a copy";
    EXPECT_EQ(container[1]["children"], 1) << "delete removes the selected one";

    // "Sticker" finds the first, back-most sticker. The copy is offset down and to the right.
    const auto first = played.Probes("Sticker");
    ASSERT_GE(first.size(), 6u);
    const auto isCopy = [](const json& p) { return F(p["anchoredPosition"][0]) > 10; };
    EXPECT_FALSE(isCopy(first[0])) << "the copy goes in front of its original";
    EXPECT_TRUE(isCopy(first[1])) << "send back puts the copy behind";
    EXPECT_TRUE(isCopy(first[2])) << "bring forward on the front layer changes nothing";
    EXPECT_FALSE(isCopy(first[3])) << "send back on the original";
    EXPECT_TRUE(isCopy(first[4])) << "bring forward on the original";
    EXPECT_TRUE(isCopy(first[5])) << "the delete button removed the selected original";

    // What is drawn follows: over the original's disc, the copy in front changes pixels, the
    // copy sent back does not.
    auto before = played.Capture("before");
    auto front = played.Capture("copy-front");
    auto back = played.Capture("copy-back");
    ASSERT_TRUE(before && front && back);
    int total = 0, sameFront = 0, sameBack = 0;
    for (int y = 900; y < 1120; y += 2)
        for (int x = 460; x < 680; x += 2) {
            if (std::hypot(x - 540.0f, y - 1035.0f) > 120)
                continue;
            ++total;
            sameFront += Difference(before->GetPixel(x, y), front->GetPixel(x, y)) < 24;
            sameBack += Difference(before->GetPixel(x, y), back->GetPixel(x, y)) < 24;
        }
    ASSERT_GT(total, 1000);
    EXPECT_GT(sameBack, total * 98 / 100);
    EXPECT_LT(sameFront, total * 90 / 100);
}

TEST(LayersScenario, FrameControlsStayAFingertipAtScaleTwoTenths)
{
    auto played = Play("layers-frame.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto sticker = played.Probes("Sticker");
    ASSERT_GE(sticker.size(), 7u);
    EXPECT_NEAR(F(sticker[6]["localScale"][0]), 0.2f, 0.01f);
    // 44 points on a 420 dpi screen.
    const float fingertip = 44 * 420 / 160.0f;
    const ScreenBox grab(played.Probes("StickerGrab")[0]);
    const ScreenBox remove(played.Probes("StickerDeleteButton")[0]);
    const ScreenBox copy(played.Probes("StickerDuplicateButton")[0]);
    for (const ScreenBox& b : {grab, remove, copy}) {
        EXPECT_GE(b.w, fingertip - 0.5f);
        EXPECT_GE(b.h, fingertip - 0.5f);
    }
    EXPECT_FALSE(grab.Overlaps(remove));
    EXPECT_FALSE(remove.Overlaps(copy));
    EXPECT_FALSE(grab.Overlaps(copy));
}

TEST(LayersScenario, TheBinStillDeletesAndAGalleryStickerLargerThanTheCompositionFits)
{
    auto played = Play("layers-frame.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto container = played.Probes("StickersContainer");
    ASSERT_EQ(container.size(), 4u);
    EXPECT_EQ(container[2]["children"], 0) << "the sticker dropped on the bin is gone";
    EXPECT_EQ(container[3]["children"], 1);

    const auto sticker = played.Probes("Sticker");
    const json& large = sticker.back();
    EXPECT_EQ(large["texture"], json::array({3200, 2400}));
    EXPECT_EQ(large["sizeDelta"], json::array({3200.0, 2400.0})) << "the layout size stays the picture's own";
    EXPECT_LT(F(large["localScale"][0]), 0.3f);
    const ScreenBox composition(container[3]);
    EXPECT_TRUE(ScreenBox(large).Inside(composition));
    EXPECT_TRUE(ScreenBox(played.Probes("StickerGrab").back()).Inside(composition)) << "its handle can be reached";
}

} // namespace
} // namespace studio
