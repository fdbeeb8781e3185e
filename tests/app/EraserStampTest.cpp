#include "Scripts/EraserTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace studio {
namespace {

// The round trip as first described: the whole picture as one colour array, every offset of the
// square tested one by one, the array written back whole.
void ReferenceEraseAt(PixelImage& image, int x, int y, int brushSize)
{
    if (x == 0 && y == 0)
        return;
    std::vector<Color32> pixels = image.GetPixels();
    const int w = image.Width(), h = image.Height();
    const int r = brushSize / 2;
    for (int i = -r; i <= r; ++i)
        for (int j = -r; j <= r; ++j)
            if (x + i >= 0 && y + j >= 0 && x + i < w && y + j < h &&
                std::sqrt(static_cast<float>(i * i + j * j)) <= static_cast<float>(r))
                pixels[static_cast<size_t>(x + i + (y + j) * w)] = Color32{0, 0, 0, 0};
    image.SetPixels(pixels);
}

void Noise(PixelImage& image, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (size_t i = 0; i < image.ByteSize(); ++i)
        image.Data()[i] = static_cast<uint8_t>(rng() % 255 + 1); // never transparent to start with
}

size_t ClearedCount(const PixelImage& image)
{
    size_t n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            n += image.GetPixel(x, y) == Color32{0, 0, 0, 0};
    return n;
}

bool SamePixels(const PixelImage& a, const PixelImage& b)
{
    return a.ByteSize() == b.ByteSize() && std::memcmp(a.Data(), b.Data(), a.ByteSize()) == 0;
}

TEST(BrushStamp, ClearsTheDiscAndNothingElse)
{
    struct Case {
        const char* name;
        int x, y, d;
        size_t cleared;
        std::vector<std::pair<int, int>> clearedTexels;
        std::vector<std::pair<int, int>> keptTexels;
    };
    // On a 64 x 64 picture.
    const std::vector<Case> cases = {
        {"d 0 clears the centre only", 20, 20, 0, 1, {{20, 20}}, {{21, 20}, {20, 19}}},
        {"d 1 clears the centre only", 20, 20, 1, 1, {{20, 20}}, {{19, 20}, {20, 21}}},
        {"d 2 clears a plus", 20, 20, 2, 5, {{20, 20}, {21, 20}, {19, 20}, {20, 21}, {20, 19}}, {{21, 21}, {19, 19}}},
        {"d 3 clears the same plus", 20, 20, 3, 5, {{21, 20}, {20, 19}}, {{21, 19}, {19, 21}, {22, 20}}},
        {"d 50 clears a disc of radius 25", 32, 32, 50, 0, {{57, 32}, {32, 7}, {49, 49}}, {{58, 32}, {51, 51}}},
        {"a disc at a border clears only what is inside", 0, 10, 6, 0, {{0, 10}, {3, 10}, {0, 13}}, {{4, 10}}},
        {"a centre outside still clears the overlap", -2, 30, 10, 0, {{0, 30}, {3, 30}}, {{4, 30}}},
        {"a centre far outside clears nothing", -40, 30, 10, 0, {}, {{0, 30}}},
        {"a stamp on texel (0, 0) clears nothing", 0, 0, 20, 0, {}, {{0, 0}, {1, 1}}},
        {"a stamp on texel (0, 1) clears its disc", 0, 1, 4, 0, {{0, 0}, {0, 1}, {2, 1}, {0, 3}}, {{3, 1}}},
        {"a stamp on texel (1, 0) clears its disc", 1, 0, 4, 0, {{0, 0}, {3, 0}}, {{4, 0}}},
        {"a negative diameter clears nothing", 20, 20, -7, 0, {}, {{20, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelImage ours(64, 64), reference(64, 64);
        Noise(ours, 7);
        Noise(reference, 7);
        const RectInt box = BrushStamp{c.x, c.y, c.d}.Clear(ours);
        ReferenceEraseAt(reference, c.x, c.y, c.d);
        EXPECT_TRUE(SamePixels(ours, reference));
        if (c.cleared) {
            EXPECT_EQ(ClearedCount(ours), c.cleared);
        }
        for (auto [x, y] : c.clearedTexels)
            EXPECT_EQ(ours.GetPixel(x, y), (Color32{0, 0, 0, 0})) << x << "," << y;
        for (auto [x, y] : c.keptTexels)
            EXPECT_NE(ours.GetPixel(x, y).a, 0) << x << "," << y;
        // Every cleared texel lies in the box the stamp reports (and uploads).
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (ours.GetPixel(x, y).a == 0) {
                    EXPECT_TRUE(x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height);
                }
    }
}

TEST(BrushStamp, RadiusTwentyFiveDiscHasTheCircleArea)
{
    PixelImage image(80, 80);
    Noise(image, 3);
    BrushStamp{40, 40, 50}.Clear(image);
    const double area = 3.14159265 * 25 * 25;
    EXPECT_NEAR(static_cast<double>(ClearedCount(image)), area, 2 * 3.14159265 * 25);
}

TEST(BrushStamp, MatchesTheRoundTripOnRandomStamps)
{
    std::mt19937 rng(12345);
    for (auto [w, h] : {std::pair{37, 23}, std::pair{120, 90}, std::pair{1, 1}, std::pair{5, 200}}) {
        PixelImage ours(w, h), reference(w, h);
        Noise(ours, 99);
        Noise(reference, 99);
        for (int n = 0; n < 300; ++n) {
            std::uniform_int_distribution<int> px(-30, w + 30), py(-30, h + 30), pd(0, 70);
            const int x = n % 50 == 0 ? 0 : px(rng), y = n % 50 == 0 ? 0 : py(rng), d = pd(rng);
            BrushStamp{x, y, d}.Clear(ours);
            ReferenceEraseAt(reference, x, y, d);
            ASSERT_TRUE(SamePixels(ours, reference)) << w << "x" << h << " stamp " << n << " at " << x << "," << y
                                                     << " d " << d;
        }
    }
}

TEST(BrushStamp, HugeDiscsStayExactAndBounded)
{
    PixelImage ours(40, 30), reference(40, 30);
        Noise(ours, 5);
        Noise(reference, 5);
    // A disc much larger than the picture, centred outside it: only the overlap is cleared.
    BrushStamp{-300, 15, 640}.Clear(ours);
    ReferenceEraseAt(reference, -300, 15, 640);
    EXPECT_TRUE(SamePixels(ours, reference));
    EXPECT_GT(ClearedCount(ours), 0u);
    EXPECT_LT(ClearedCount(ours), 40u * 30u);
    const RectInt box = BrushStamp{20, 15, 1 << 20}.Bounds(40, 30);
    EXPECT_EQ(box, (RectInt{0, 0, 40, 30}));
}

// Erase and Restore at every hardness, on random stamps: nothing outside the disc changes; a
// hard Erase is exactly Clear and a hard Restore puts back exactly what Clear took; a soft edge
// leaves partial alpha only in its band, and its inner disc is as hard as the hard brush's.
TEST(BrushStamp, SoftAndRestoreStayInTheDiscAndAreExactWhenHard)
{
    std::mt19937 rng(17);
    for (int n = 0; n < 120; ++n) {
        SCOPED_TRACE(n);
        PixelImage original(97, 61);
        Noise(original, static_cast<uint32_t>(n));
        std::uniform_int_distribution<int> px(-20, 117), py(-20, 81), pd(0, 70);
        const BrushStamp stamp{px(rng), py(rng), pd(rng)};
        const int r = stamp.Radius();
        const float hardness = (n % 4) / 3.0f; // 0, 1/3, 2/3, 1

        PixelImage hard(97, 61), soft(97, 61);
        std::memcpy(hard.Data(), original.Data(), original.ByteSize());
        std::memcpy(soft.Data(), original.Data(), original.ByteSize());
        stamp.Clear(hard);
        stamp.Paint(soft, BrushMode::Erase, hardness, nullptr);
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 97; ++x) {
                const int i = x - stamp.x, j = y - stamp.y;
                const Color32 o = original.GetPixel(x, y), s = soft.GetPixel(x, y);
                const bool inDisc = !(stamp.x == 0 && stamp.y == 0) && BrushStamp::Covers(i, j, r);
                if (!inDisc) {
                    ASSERT_EQ(s, o) << "outside the disc at " << x << "," << y;
                    continue;
                }
                const float c = BrushStamp::Coverage(i, j, r, hardness);
                if (c >= 1.0f)
                    ASSERT_EQ(s, Color32{}) << "inner disc at " << x << "," << y;
                else
                    ASSERT_NEAR(s.a, o.a * (1.0f - c), 1.0f) << "band at " << x << "," << y;
            }
        if (hardness >= 1.0f) {
            ASSERT_EQ(std::memcmp(hard.Data(), soft.Data(), hard.ByteSize()), 0);
        }

        // Restore over what the hard brush cleared: the hard one gives back the original exactly.
        PixelImage back(97, 61);
        std::memcpy(back.Data(), hard.Data(), hard.ByteSize());
        stamp.Paint(back, BrushMode::Restore, 1.0f, &original);
        ASSERT_EQ(std::memcmp(back.Data(), original.Data(), original.ByteSize()), 0);
        // A soft one brings the colour back with alpha by the coverage, and only in the disc.
        std::memcpy(back.Data(), hard.Data(), hard.ByteSize());
        stamp.Paint(back, BrushMode::Restore, hardness, &original);
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 97; ++x) {
                const Color32 o = original.GetPixel(x, y), b = back.GetPixel(x, y), h = hard.GetPixel(x, y);
                if (h == o) {
                    ASSERT_EQ(b, o);
                    continue;
                }
                const float c = BrushStamp::Coverage(x - stamp.x, y - stamp.y, r, hardness);
                ASSERT_NEAR(b.a, o.a * c, 1.0f) << x << "," << y;
            }
    }
}

TEST(BrushStamp, RestoreWithoutAnOriginalOfTheSameSizeChangesNothing)
{
    PixelImage image(40, 40), other(20, 20);
    Noise(image, 3);
    const std::vector<Color32> before = image.GetPixels();
    const BrushStamp stamp{20, 20, 30};
    EXPECT_TRUE(stamp.Paint(image, BrushMode::Restore, 0.5f, nullptr).IsEmpty());
    EXPECT_TRUE(stamp.Paint(image, BrushMode::Restore, 1.0f, &other).IsEmpty());
    EXPECT_EQ(image.GetPixels(), before);
}

TEST(BrushPath, StepsAreUnbrokenAndBoundedByTheImage)
{
    struct Case {
        Vector2 from, to;
        int diameter;
    } cases[] = {
        {{10, 10}, {90, 10}, 50},         // along a row, spacing 25 / 4
        {{10, 10}, {80, 70}, 8},          // diagonal, small brush
        {{5, 5}, {6, 5}, 50},             // shorter than the spacing: only the end
        {{50, 50}, {50, 50}, 20},         // no movement: the end once
        {{-1e9f, 50}, {1e9f, 50}, 10},    // a wild jump across: only the reachable part
        {{-500, -500}, {-400, -400}, 10}, // nowhere near the image: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y);
        std::vector<Vector2> centres;
        BrushPath::ForEachStamp(c.from, c.to, c.diameter, 100, 100, [&](int x, int y) {
            centres.emplace_back(static_cast<float>(x), static_cast<float>(y));
        });
        const float r = static_cast<float>(c.diameter / 2);
        const float spacing = std::max(1.0f, r / 4);
        const bool reaches = c.to.x > -r - 1 && c.to.x < 100 + r + 1 && c.to.y > -r - 1 && c.to.y < 100 + r + 1;
        if (reaches) {
            ASSERT_FALSE(centres.empty());
            EXPECT_EQ(centres.back(), Vector2(static_cast<int>(c.to.x), static_cast<int>(c.to.y)));
        }
        // Neighbouring centres no further apart than the spacing (and a texel of truncation), so
        // the discs overlap into one line.
        for (size_t i = 1; i < centres.size(); ++i)
            EXPECT_LE(glm::length(centres[i] - centres[i - 1]), spacing + 1.5f) << i;
        EXPECT_LE(centres.size(), static_cast<size_t>((100 + 2 * (r + 1)) * 1.5f / spacing) + 2);
        if (c.from.x < -1000) {
            EXPECT_GT(centres.size(), 50u) << "the line still crosses the image";
        }
        if (c.from.x == -500) {
            EXPECT_TRUE(centres.empty());
        }
    }
}

} // namespace
} // namespace studio
