// The UI drawn for real: canvases, images, raw images, labels and clipping through the headless
// backend's frame loop, checked on the pixels of the screen.
#include "backends/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/gfx/Graphics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <functional>

namespace studio {
namespace {

constexpr int kWidth = 200, kHeight = 100;
constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlack{0, 0, 0, 255};

std::shared_ptr<PixelImage> SolidPicture(int w, int h, Color32 c)
{
    auto image = std::make_shared<PixelImage>(w, h);
    image->SetPixels(std::vector<Color32>(static_cast<size_t>(w) * h, c));
    image->Apply();
    return image;
}

// The bounding box of pixels brighter than a threshold, or none.
struct Ink {
    int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1, count = 0;
};
Ink FindInk(const PixelImage& screen, RectInt within)
{
    Ink ink;
    for (int y = within.y; y < within.y + within.height; ++y)
        for (int x = within.x; x < within.x + within.width; ++x)
            if (screen.GetPixel(x, y).r > 96) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
                ++ink.count;
            }
    return ink;
}

class CanvasRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Log::SetConsoleEnabled(false);
        backend = HeadlessBackend::Create(kWidth, kHeight, 160, &whyNot).release();
        Log::SetConsoleEnabled(true);
    }
    static void TearDownTestSuite()
    {
        delete backend;
        backend = nullptr;
    }
    void SetUp() override
    {
        if (!backend) {
            if (!HeadlessContext::DisplayAvailable())
                GTEST_SKIP() << "No EGL display can be created here: " << whyNot;
            FAIL() << "An EGL display exists but the headless context failed: " << whyNot;
        }
        engine = std::make_unique<Engine>();
        backend->Attach(*engine);
        canvas = &engine->GetScene().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }
    void TearDown() override { engine.reset(); }

    SceneObject& Element(const char* name, Vector2 size, Vector2 position = {0, 0}, SceneObject* parent = nullptr)
    {
        SceneObject& o = engine->GetScene().CreateObject(name, parent ? parent : canvas);
        o.Rect().sizeDelta = size;
        o.Rect().anchoredPosition = position;
        return o;
    }
    std::unique_ptr<PixelImage> Frame()
    {
        backend->StepFrame();
        return backend->ReadScreen();
    }

    static inline HeadlessBackend* backend = nullptr;
    static inline std::string whyNot;
    std::unique_ptr<Engine> engine;
    SceneObject* canvas = nullptr;
};

TEST_F(CanvasRendererTest, ImageDrawsTurnedScaledAndInSiblingOrder)
{
    // A full-screen green backdrop, then a red picture 40 x 20, centred 10 right of the screen's
    // centre, turned a quarter and scaled by 1.5: it covers x 95..125 and y 20..80.
    auto& back = Element("Back", {kWidth, kHeight}).AddComponent<Image>();
    back.color = Color(0, 1, 0, 1);
    SceneObject& front = Element("Front", {40, 20}, {10, 0});
    front.Rect().SetLocalEulerAngles({0, 0, 90});
    front.Rect().localScale = {1.5f, 1.5f, 1};
    front.AddComponent<Image>().picture = Picture::Whole(SolidPicture(4, 4, kRed));

    auto screen = Frame();
    EXPECT_EQ(screen->GetPixel(110, 50), kRed);
    EXPECT_EQ(screen->GetPixel(97, 22), kRed);
    EXPECT_EQ(screen->GetPixel(123, 78), kRed);
    EXPECT_EQ(screen->GetPixel(110, 83), kGreen);
    EXPECT_EQ(screen->GetPixel(128, 50), kGreen);
    EXPECT_EQ(screen->GetPixel(92, 50), kGreen);

    // Moving the front image before the backdrop hides it.
    front.SetAsFirstSibling();
    EXPECT_EQ(Frame()->GetPixel(110, 50), kGreen);
}

TEST_F(CanvasRendererTest, PictureRegionAndTintAreShown)
{
    // Left half red, right half green; the image shows only the right half, tinted half-bright.
    auto image = std::make_shared<PixelImage>(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image->SetPixel(x, y, x < 2 ? kRed : kGreen);
    image->Apply();
    auto picture = std::make_shared<Picture>();
    picture->image = image;
    picture->region = {2, 0, 2, 2};
    auto& shown = Element("Half", {60, 60}).AddComponent<Image>();
    shown.picture = picture;
    shown.color = Color(0.5f, 0.5f, 0.5f, 1);
    auto screen = Frame();
    const Color32 centre = screen->GetPixel(100, 50);
    EXPECT_LE(centre.r, 2);
    EXPECT_NEAR(centre.g, 128, 2);
    EXPECT_EQ(screen->GetPixel(90, 22).r, 0); // the red half stays out (past the filter's reach of it)
}

TEST_F(CanvasRendererTest, RawImageShowsRenderTargetThroughMaterial)
{
    auto target = std::make_shared<RenderTarget>(8, 8);
    backend->Context().Device().Clear(target.get(), Color(1, 0, 0, 1));
    auto& raw = Element("Raw", {50, 50}).AddComponent<RawImage>();
    raw.texture = target;
    auto shader = std::make_shared<Shader>("ToGreen", "void main() { vec4 c = texture(_MainTex, vUv); fragColor = vec4(0.0, c.r, 0.0, c.a); }");
    raw.material = std::make_shared<Material>(shader);
    auto screen = Frame();
    EXPECT_EQ(screen->GetPixel(100, 50), kGreen);
    EXPECT_EQ(screen->GetPixel(10, 50), kBlack);
}

TEST_F(CanvasRendererTest, RectMaskClipsChildren)
{
    SceneObject& mask = Element("Mask", {40, 40});
    mask.AddComponent<RectMask>();
    auto& inside = Element("Big", {180, 80}, {0, 0}, &mask).AddComponent<Image>();
    inside.color = Color(1, 0, 0, 1);
    auto screen = Frame();
    EXPECT_EQ(screen->GetPixel(100, 50), kRed);
    EXPECT_EQ(screen->GetPixel(81, 31), kRed);
    EXPECT_EQ(screen->GetPixel(78, 50), kBlack);
    EXPECT_EQ(screen->GetPixel(100, 72), kBlack);
}

TEST_F(CanvasRendererTest, TextPutsInkInsideItsRectAndFollowsAlignment)
{
    // A 160 x 60 label centred on the screen: x 20..180, y 20..80.
    auto& label = Element("Label", {160, 60}).AddComponent<TextLabel>();
    label.text = "Hello";
    label.fontSize = 24;
    label.color = Color::White();
    const RectInt box{20, 20, 160, 60};

    struct Case {
        TextAnchor anchor;
        const char* name;
    } cases[] = {{TextAnchor::UpperLeft, "upper left"},
                 {TextAnchor::MiddleCenter, "middle centre"},
                 {TextAnchor::LowerRight, "lower right"}};
    std::vector<Ink> inks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        label.alignment = c.anchor;
        auto screen = Frame();
        const Ink all = FindInk(*screen, {0, 0, kWidth, kHeight});
        const Ink inside = FindInk(*screen, box);
        ASSERT_GT(inside.count, 50) << "the label drew no ink";
        EXPECT_EQ(all.count, inside.count) << "ink outside the label's rectangle";
        inks.push_back(inside);
    }
    // Left edge hugs the left, right edge hugs the right, the centre sits in the middle.
    EXPECT_LE(inks[0].minX - box.x, 4);
    EXPECT_GE(inks[0].maxY, box.y + box.height - 10);
    EXPECT_NEAR((inks[1].minX + inks[1].maxX) / 2.0, 100, 3);
    EXPECT_NEAR((inks[1].minY + inks[1].maxY) / 2.0, 50, 6);
    EXPECT_LE(box.x + box.width - 1 - inks[2].maxX, 4);
    EXPECT_LE(inks[2].minY - box.y, 10);
    // The same glyphs, only moved: alignment does not change what is drawn.
    EXPECT_NEAR(inks[0].count, inks[2].count, inks[0].count / 10);
}

TEST_F(CanvasRendererTest, TextWrapsInsideNarrowRect)
{
    auto& label = Element("Label", {70, 90}).AddComponent<TextLabel>();
    label.text = "one two three";
    label.fontSize = 20;
    label.color = Color::White();
    auto screen = Frame();
    const Ink all = FindInk(*screen, {0, 0, kWidth, kHeight});
    ASSERT_GT(all.count, 0);
    EXPECT_GE(all.minX, 65);
    EXPECT_LE(all.maxX, 135);
    EXPECT_GT(all.maxY - all.minY, 40) << "three words in a 70-unit box take more than one line";
    // The measurer the UI uses agrees with what was drawn.
    const Vector2 preferred = label.PreferredSize(70);
    EXPECT_LE(preferred.x, 70);
    EXPECT_GT(preferred.y, 40);
}

TEST_F(CanvasRendererTest, ScreenCaptureAtEndOfFrameSeesTheDrawnFrame)
{
    Element("Red", {20, 20}, {-50, 0}).AddComponent<Image>().color = Color(1, 0, 0, 1);
    std::unique_ptr<PixelImage> captured;
    engine->AddHook(FramePhase::EndOfFrame, [&] { captured = Graphics::CaptureScreen({30, 30, 40, 40}); });
    backend->StepFrame();
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->Format(), PixelFormat::RGB24);
    EXPECT_EQ(captured->Width(), 40);
    EXPECT_EQ(captured->GetPixel(20, 20), kRed);
    EXPECT_EQ(captured->GetPixel(5, 5), kBlack) << "pixel (35, 35) lies outside the red square";
}

// An opaque picture over the whole screen (the start screen over the editor) hides what was drawn
// before it: the screen's draw leaves that out, and the screen shows the same.
TEST_F(CanvasRendererTest, AnOpaqueImageOverTheWholeScreenLeavesWhatIsUnderItOut)
{
    Element("Under", {50, 50}).AddComponent<Image>().color = Color(1, 0, 0, 1);
    SceneObject& coverObject = Element("Cover", {kWidth, kHeight});
    auto& cover = coverObject.AddComponent<Image>();
    const Color32 kBlue{0, 0, 255, 255};
    auto picture = Picture::Whole(SolidPicture(4, 4, kBlue));
    cover.picture = picture;
    Element("Over", {20, 20}, {60, 0}).AddComponent<Image>().color = Color(0, 1, 0, 1);
    const auto quads = [&](bool hiddenLeftOut) {
        CanvasRenderer renderer;
        std::vector<DrawQuad> out;
        renderer.Collect(engine->GetScene(), out, hiddenLeftOut);
        return out.size();
    };
    const auto reset = [&] {
        cover.color = Color::White();
        picture->opaque = true;
        coverObject.Rect().sizeDelta = {kWidth, kHeight};
        coverObject.Rect().SetLocalEulerAngles({0, 0, 0});
    };
    reset();
    auto screen = Frame();
    EXPECT_EQ(screen->GetPixel(100, 50), kBlue);
    EXPECT_EQ(screen->GetPixel(160, 50), kGreen) << "what is drawn after the cover still shows";
    EXPECT_EQ(quads(false), 3u);
    EXPECT_EQ(quads(true), 2u) << "only the cover and what is over it";

    // Where something under it could show, all of it is drawn.
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a tint with some transparency", [&] { cover.color = Color(1, 1, 1, 0.99f); }},
        {"a picture not known to be opaque", [&] { picture->opaque = false; }},
        {"a pixel short of the screen", [&] { coverObject.Rect().sizeDelta = {kWidth - 1, kHeight}; }},
        {"turned", [&] { coverObject.Rect().SetLocalEulerAngles({0, 0, 1}); }},
    };
    for (const auto& c : cases) {
        reset();
        c.change();
        Frame();
        EXPECT_EQ(quads(true), 3u) << c.what;
    }
}

// While a long off-screen job holds the screen, the installed renderer draws it only every
// kHeldScreenSeconds and says so; the frames between keep what was shown.
TEST_F(CanvasRendererTest, AHeldScreenIsDrawnAFewTimesASecondAndKeepsItsPictureBetween)
{
    Image& square = Element("Square", {20, 20}).AddComponent<Image>();
    square.color = Color(1, 0, 0, 1);
    EXPECT_EQ(Frame()->GetPixel(100, 50), kRed);
    EXPECT_TRUE(CanvasRenderer::DrewScreenThisFrame());
    {
        const CanvasRenderer::ScreenHold hold;
        // Frames go on at 60 a second; the next draw is due a tenth of a second after the last.
        square.color = Color(0, 1, 0, 1);
        int kept = 0;
        bool drew = false;
        for (int i = 0; i < 12 && !drew; ++i) {
            const auto screen = Frame();
            drew = CanvasRenderer::DrewScreenThisFrame();
            EXPECT_EQ(screen->GetPixel(100, 50), drew ? kGreen : kRed) << "frame " << i;
            kept += drew ? 0 : 1;
        }
        EXPECT_TRUE(drew);
        EXPECT_GE(kept, 4);
        EXPECT_LE(kept, 6);
    }
    // Let go: every frame draws again.
    square.color = Color(1, 0, 0, 1);
    EXPECT_EQ(Frame()->GetPixel(100, 50), kRed);
    EXPECT_TRUE(CanvasRenderer::DrewScreenThisFrame());
}

// While the job holding the screen has GPU work queued, the screen is not drawn even when a draw
// is due; the first frame after the queue runs dry draws it, and a hold let go while busy
// leaves nothing held.
TEST_F(CanvasRendererTest, AHeldScreenWaitsWhileTheJobHasGpuWorkQueued)
{
    Image& square = Element("Square", {20, 20}).AddComponent<Image>();
    square.color = Color(1, 0, 0, 1);
    EXPECT_EQ(Frame()->GetPixel(100, 50), kRed);
    {
        CanvasRenderer::ScreenHold hold;
        hold.SetGpuBusy(true);
        square.color = Color(0, 1, 0, 1);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(Frame()->GetPixel(100, 50), kRed) << "frame " << i;
            EXPECT_FALSE(CanvasRenderer::DrewScreenThisFrame()) << "frame " << i;
        }
        EXPECT_GE(CanvasRenderer::SecondsSinceScreenDrawn(), CanvasRenderer::kHeldScreenSeconds);
        hold.SetGpuBusy(false);
        EXPECT_EQ(Frame()->GetPixel(100, 50), kGreen);
        EXPECT_TRUE(CanvasRenderer::DrewScreenThisFrame());
        EXPECT_LT(CanvasRenderer::SecondsSinceScreenDrawn(), CanvasRenderer::kHeldScreenSeconds);
    }
    {
        CanvasRenderer::ScreenHold hold;
        hold.SetGpuBusy(true);
        hold.SetGpuBusy(true);
    }
    square.color = Color(1, 0, 0, 1);
    EXPECT_EQ(Frame()->GetPixel(100, 50), kRed);
    EXPECT_TRUE(CanvasRenderer::DrewScreenThisFrame());
}

} // namespace
} // namespace studio
