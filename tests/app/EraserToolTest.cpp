#include "Scripts/EraserTool.h"
#include "Scripts/ToolCursor.h"
#include "Scripts/TouchZoom/TouchZoom.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/services/Services.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace studio {
namespace {

using test::UiFixture;

size_t Transparent(const PixelImage& image)
{
    size_t n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            n += image.GetPixel(x, y).a == 0;
    return n;
}

// The "edit_resolution" setting for one test.
struct EditResolution {
    explicit EditResolution(int value) { Services::Prefs().SetInt("edit_resolution", value); }
    ~EditResolution() { Services::Reset(); }
};

// The eraser on a 400 x 400 user image at the screen's centre (x 340..740, y 760..1160), inside
// a 600 x 600 editing area, with its slider, label, cursor and magnifier.
struct EraserWorld {
    explicit EraserWorld(Vector3 imageScale = {1, 1, 1})
    {
        Scene::BuildScope build(ui.scene());
        SceneObject& section = ui.CreateElement("MainSection", {600, 600}, {0, 0});
        SceneObject& user = ui.CreateElement("UserImage", {400, 400}, {0, 0}, &section);
        user.Rect().localScale = imageScale;
        image = &user.AddComponent<RawImage>();
        auto picture = std::make_shared<PixelImage>(200, 200);
        for (size_t i = 0; i < picture->ByteSize(); ++i)
            picture->Data()[i] = 200;
        image->texture = picture;
        SceneObject& cursorObject = ui.CreateElement("Cursor", {10, 10}, {0, 0}, &section);
        cursor = &cursorObject.AddComponent<ToolCursor>();
        cursor->container = &section.Rect();
        cursor->rectTransform = &cursorObject.Rect();
        cursorObject.SetActive(false);
        SceneObject& sliderObject = ui.CreateElement("Slider", {300, 40}, {0, -800});
        slider = &sliderObject.AddComponent<Slider>();
        slider->minValue = 1;
        slider->maxValue = 100;
        label = &ui.CreateElement("SizeText", {100, 40}, {0, -700}).AddComponent<TextLabel>();
        label->text = "size";
        zoom = &ui.scene().CreateObject("Zoom").AddComponent<TouchZoom>();
        zoom->SetEnabled(false);
        eraser = &user.AddComponent<EraserTool>();
        eraser->imageToErase = image;
        eraser->mainSection = &section.Rect();
        eraser->sizeSlider = slider;
        eraser->sizeText = label;
        eraser->eraserCursor = cursor;
        eraser->zoomBox = zoom;
        eraser->useZoom = true;
    }
    UiFixture ui;
    RawImage* image = nullptr;
    ToolCursor* cursor = nullptr;
    Slider* slider = nullptr;
    TextLabel* label = nullptr;
    TouchZoom* zoom = nullptr;
    EraserTool* eraser = nullptr;
};

TEST(EraserTool, CreationSetsUpSliderAndCursorButNotTheLabel)
{
    EraserWorld w;
    EXPECT_FLOAT_EQ(w.slider->Value(), 50);
    EXPECT_EQ(w.cursor->rectTransform->sizeDelta, Vector2(100, 100));
    EXPECT_EQ(w.label->text, "size");
    w.slider->SetValue(37.6f);
    EXPECT_FLOAT_EQ(w.eraser->brushSize, 37.6f);
    EXPECT_NEAR(w.cursor->rectTransform->sizeDelta.x, 75.2f, 1e-4);
    EXPECT_EQ(w.label->text, "38");
    w.eraser->SetBrushSize(2.5f);
    EXPECT_EQ(w.label->text, "3");
}

TEST(EraserTool, WorkingCopyIsTheDisplayedSizeOverScaleFactor)
{
    EditResolution screen(1);
    struct Case {
        Vector2 size;
        int scaleFactor;
        int w, h;
    } cases[] = {{{1000, 1500}, 2, 500, 750}, {{401, 399}, 2, 200, 199}, {{90, 60}, 3, 30, 20}, {{3, 3}, 4, 0, 0}};
    for (const Case& c : cases) {
        EraserWorld w;
        w.image->Rect().sizeDelta = c.size;
        w.eraser->scaleFactor = c.scaleFactor;
        w.image->SetEnabled(false);
        w.eraser->InitializeTexture();
        if (c.w == 0) {
            EXPECT_FALSE(w.eraser->WorkingImage()) << "too small for a working copy";
            continue;
        }
        ASSERT_TRUE(w.eraser->WorkingImage());
        EXPECT_EQ(w.eraser->WorkingImage()->Width(), c.w);
        EXPECT_EQ(w.eraser->WorkingImage()->Height(), c.h);
        EXPECT_EQ(w.image->texture, w.eraser->WorkingImage());
        EXPECT_TRUE(w.image->Enabled());
        EXPECT_EQ(w.eraser->UndoCount(), 1u);
        EXPECT_EQ(w.eraser->RedoCount(), 0u);
    }
}

TEST(EraserTool, StrokesFollowTheFingerInsideTheEditingArea)
{
    EditResolution screen(1);
    EraserWorld w;
    w.eraser->InitializeTexture();
    const PixelImage& working = *w.eraser->WorkingImage();
    ASSERT_EQ(working.Width(), 200);

    // Inactive: a touch erases nothing.
    w.ui.Tap({540, 960});
    EXPECT_EQ(Transparent(working), 0u);

    w.eraser->Activate();
    EXPECT_TRUE(w.cursor->Object().ActiveSelf());
    EXPECT_TRUE(w.zoom->Enabled());
    w.ui.StepFrames(1);
    // The centre of the element is texel (100, 100); brush 50 at scale 1 is a disc of radius 25.
    w.ui.Press({540, 960});
    EXPECT_EQ(w.eraser->UndoCount(), 2u);
    EXPECT_EQ(working.GetPixel(100, 100).a, 0);
    EXPECT_EQ(working.GetPixel(125, 100).a, 0);
    EXPECT_NE(working.GetPixel(126, 100).a, 0);
    const size_t disc = Transparent(working);
    // Leaving the editing area neither erases nor ends the stroke, and the line does not jump
    // across what lies outside it.
    w.ui.MoveTo({1000, 960});
    EXPECT_EQ(Transparent(working), disc);
    ASSERT_TRUE(w.eraser->LastErasePosition());
    w.ui.MoveTo({739, 960});
    EXPECT_EQ(w.eraser->UndoCount(), 2u) << "the same stroke goes on";
    EXPECT_EQ(working.GetPixel(199, 100).a, 0);
    EXPECT_NE(working.GetPixel(150, 100).a, 0) << "no line through the outside";
    w.ui.Release();
    w.ui.StepFrames(1);
    EXPECT_FALSE(w.eraser->LastErasePosition());
    w.ui.Tap({440, 1060});
    w.ui.StepFrames(1);
    EXPECT_EQ(w.eraser->UndoCount(), 3u);

    w.eraser->Undo();
    w.eraser->Undo();
    EXPECT_EQ(Transparent(working), 0u);
    w.eraser->Deactivate();
    EXPECT_FALSE(w.cursor->Object().ActiveSelf());
    EXPECT_FALSE(w.zoom->Enabled());
    // Undo and redo still act while inactive.
    w.eraser->Redo();
    EXPECT_EQ(working.GetPixel(100, 100).a, 0);
    EXPECT_EQ(working.GetPixel(199, 100).a, 0);
    EXPECT_NE(working.GetPixel(50, 150).a, 0) << "the second stroke stays undone";
}

TEST(EraserTool, AFastStrokeIsOneLineOfExactDiscsAndOneUndoStep)
{
    EditResolution screen(1);
    EraserWorld w;
    w.eraser->InitializeTexture();
    const PixelImage& working = *w.eraser->WorkingImage();
    w.eraser->Activate();
    w.ui.StepFrames(1);
    // Texel 100 to texel 150 of row 100 in one frame, brush radius 25.
    w.ui.Press({540, 960});
    w.ui.MoveTo({640, 960});
    w.ui.Release();
    w.ui.StepFrames(1);
    // What a disc swept along the line clears: within 25 of the segment, by the discs' own test.
    size_t outsideSweep = 0;
    for (int y = 0; y < working.Height(); ++y)
        for (int x = 0; x < working.Width(); ++x) {
            const int nearestX = std::clamp(x, 100, 150);
            const int dx = x - nearestX, dy = y - 100;
            const bool inSweep = dx * dx + dy * dy <= 25 * 25;
            if (working.GetPixel(x, y).a == 0 && !inSweep)
                ++outsideSweep;
        }
    EXPECT_EQ(outsideSweep, 0u) << "each stamp is still the exact disc";
    // Between the two ends, where separate discs at 100 and 150 would leave a notch.
    for (int x = 100; x <= 150; ++x)
        EXPECT_EQ(working.GetPixel(x, 124).a, 0) << x;
    EXPECT_EQ(w.eraser->UndoCount(), 2u);
    w.eraser->Undo();
    EXPECT_EQ(Transparent(working), 0u) << "the whole stroke is one undo step";
}

TEST(EraserTool, BrushDiameterIsDividedByTheAccumulatedScale)
{
    EditResolution screen(1);
    EraserWorld w({0.5f, 0.5f, 1});
    w.eraser->InitializeTexture();
    w.eraser->Activate();
    w.ui.StepFrames(1);
    w.ui.Press({540, 960});
    // d = 50 / 0.5 = 100, r = 50: every texel of the 200 x 200 copy within 50 of the centre,
    // the 7845 lattice points of a radius-50 circle.
    EXPECT_EQ(Transparent(*w.eraser->WorkingImage()), 7845u);
    w.ui.Release();
}

TEST(WorkingCopySize, BestKeepsThePhotosPixelsWithinTheBudget)
{
    constexpr auto Best = OutputResolution::Best;
    constexpr auto Screen = OutputResolution::Screen;
    struct Case {
        OutputResolution mode;
        Vector2 element;
        int sourceW, sourceH, maxSide;
        WorkingSize expected;
    } cases[] = {
        {Screen, {1000, 1500}, 3000, 4000, 4096, {500, 750}},
        {Best, {1000, 1500}, 3000, 4000, 4096, {3000, 4000}},    // a 12 MP photo at its own size
        {Best, {700, 933}, 6000, 8000, 16384, {3547, 4729}},     // 48 MP: the 16 MP budget, aspect kept
        {Best, {700, 933}, 3000, 4000, 2048, {1536, 2048}},      // the GPU's largest texture
        {Best, {700, 933}, 300, 400, 4096, {350, 466}},          // never coarser than Screen
        {Best, {700, 933}, 0, 0, 4096, {350, 466}},              // no picture: Screen's size
        {Best, {1, 1}, 0, 0, 4096, {0, 0}},
        {Best, {10, 10}, 100000, 1, 4096, {4096, 1}},            // a sliver keeps one texel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceW << "x" << c.sourceH << " max " << c.maxSide);
        const WorkingSize got = WorkingCopySize(c.mode, c.element, 2, c.sourceW, c.sourceH, c.maxSide);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
        EXPECT_LE(int64_t(got.width) * got.height, kEditBudgetPixels);
    }
}

TEST(EraserTool, BestEditsThePhotosPixelsAndTheBrushKeepsItsScreenSize)
{
    // A 800 x 800 photo in the 400 x 400 element: Screen makes 200 x 200, Best 800 x 800.
    for (const int setting : {-1, 0, 7}) { // missing, 0 and unknown values all read as Best
        SCOPED_TRACE(setting);
        std::optional<EditResolution> pref;
        if (setting >= 0)
            pref.emplace(setting);
        EraserWorld w({0.5f, 0.5f, 1});
        w.image->texture = std::make_shared<PixelImage>(800, 800);
        std::memset(std::static_pointer_cast<PixelImage>(w.image->texture)->Data(), 200, 800 * 800 * 4);
        w.eraser->InitializeTexture();
        const PixelImage& working = *w.eraser->WorkingImage();
        ASSERT_EQ(working.Width(), 800);
        EXPECT_EQ(w.eraser->EditResolution(), OutputResolution::Best);
        EXPECT_TRUE(working.HasMipChain());
        w.eraser->Activate();
        w.ui.StepFrames(1);
        w.ui.Press({540, 960});
        // Screen's disc here is d = 100 of 200 texels (see above); Best's covers the same half
        // of the element: d = 400, r = 200 of 800 texels.
        EXPECT_EQ(working.GetPixel(400 + 200, 400).a, 0);
        EXPECT_NE(working.GetPixel(400 + 201, 400).a, 0);
        EXPECT_EQ(working.GetPixel(400, 400 - 200).a, 0);
        w.ui.Release();
        w.ui.StepFrames(1);
        w.eraser->Undo();
        EXPECT_EQ(Transparent(working), 0u) << "the history works in the copy's texels";
        w.eraser->Reset();
        EXPECT_EQ(w.eraser->WorkingImage()->Width(), 800) << "Reset keeps the resolution";
    }
}

} // namespace
} // namespace studio
