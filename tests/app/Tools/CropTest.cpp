/*
 * Checks the two halves of cropping: moving and sizing the crop box by touch, and cutting the
 * picture under it. CropSelection is fed hand-made touches, one Step call per frame, and keeps its
 * drag and pinch state between calls, so the order of the steps within a test matters.
 * ImageCropper takes the box's corners in the preview's own space, turns them into a block of
 * texels and copies that block into a new picture for the result image. The block arithmetic is
 * tested alone by table first, then through a real preview and box.
 */
#include "Scripts/ImageCrop/CropSelection.h"
#include "Scripts/ImageCrop/ImageCropper.h"
#include "engine/core/Log.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace studio {
namespace {

using test::UiFixture;

// The second field is zero in every sample, so any movement the tests expect has to come from the
// difference between positions.
TouchSample T(Vector2 at, TouchStage stage, int finger = 0) { return {at, {0, 0}, stage, finger}; }

// Taking a vector lets the tests write the touches of one frame as a braced list. An omitted
// finger is simply absent from that frame.
void Step(CropSelection& s, std::vector<TouchSample> touches) { s.Step(touches); }

struct CropBoxWorld {
    CropBoxWorld()
    {
        SceneObject& boxObject = ui.CreateElement("CropBox", {200, 150}, {0, 0});
        box = &boxObject.Rect();
        selection = &ui.scene().CreateObject("Crop").AddComponent<CropSelection>();
        selection->cropSelectionBox = box;
    }
    // The screen size is given explicitly because it is the upper limit for the box's sides in the
    // pinch tests.
    UiFixture ui{{1080, 1920}};
    UiRect* box = nullptr;
    CropSelection* selection = nullptr;
};

// The box moves by the change since the last single-finger position: 130 - 100 = 30 and 90 - 100 =
// -10, then 2000 - 130 = 1870 more, which makes 1900.
TEST(CropSelection, OneFingerMovesTheBoxByItsMovement)
{
    CropBoxWorld w;
    Step(*w.selection, {T({100, 100}, TouchStage::Began)});
    Step(*w.selection, {T({130, 90}, TouchStage::Moved)});
    EXPECT_EQ(w.box->anchoredPosition, Vector2(30, -10));
    Step(*w.selection, {T({130, 90}, TouchStage::Stationary)});
    Step(*w.selection, {T({2000, 90}, TouchStage::Moved)});
    EXPECT_EQ(w.box->anchoredPosition, Vector2(1900, -10)) << "no limit";
    Step(*w.selection, {T({2000, 90}, TouchStage::Ended)});
    EXPECT_FALSE(w.selection->IsDragging());
    Step(*w.selection, {T({0, 0}, TouchStage::Moved)});
    EXPECT_EQ(w.box->anchoredPosition, Vector2(1900, -10)) << "a move without a drag does nothing";
    // Cancelling ends a drag just as lifting the finger does, whereas a pinch survives it.
    Step(*w.selection, {T({0, 0}, TouchStage::Began)});
    Step(*w.selection, {T({0, 0}, TouchStage::Canceled)});
    EXPECT_FALSE(w.selection->IsDragging());
}

TEST(CropSelection, TheBoxKeepsUnderTheFingerAndWithinTheScreenAtAnyCanvasScale)
{
    // Touches come in pixels and the box is placed in canvas units. A move of 30 pixels is 60
    // units at scale 0.5 and 10 units at scale 3.
    for (const float scale : {0.5f, 3.0f}) {
        SCOPED_TRACE(scale);
        CropBoxWorld w;
        w.ui.canvas->scaleFactor = scale;
        // The starting point is read only after a frame has run with the new scale, so the change
        // of scale is not counted as movement.
        w.ui.StepFrames(1);
        const Vector2 before = w.box->ScreenPoint();
        Step(*w.selection, {T({100, 100}, TouchStage::Began)});
        Step(*w.selection, {T({130, 90}, TouchStage::Moved)});
        const Vector2 moved = w.box->ScreenPoint() - before;
        EXPECT_NEAR(moved.x, 30, 1e-3);
        EXPECT_NEAR(moved.y, -10, 1e-3);
        Step(*w.selection, {T({130, 90}, TouchStage::Ended)});

        // A wide pinch stops at the screen's size on the screen, not at its pixel count in units.
        Step(*w.selection, {T({500, 900}, TouchStage::Began, 0), T({600, 900}, TouchStage::Began, 1)});
        // The distance grows from 100 to 5000, a factor of 50, which is far past the screen at
        // both scales. The limit in units is then 2160 x 3840 at scale 0.5 and 360 x 640 at scale
        // 3.
        Step(*w.selection, {T({500, 900}, TouchStage::Stationary, 0), T({5500, 900}, TouchStage::Moved, 1)});
        EXPECT_NEAR(w.box->Size().x * scale, 1080, 1e-2);
        EXPECT_NEAR(w.box->Size().y * scale, 1920, 1e-2);
    }
}

// Both sides are multiplied by the current distance over the starting distance and then clamped
// separately, so the box's proportions may change. At 700 the factor is 7: 1400 is cut to 1080
// while 1050 fits.
TEST(CropSelection, PinchSizesFromTheStartClampedTo100AndTheScreen)
{
    struct Case {
        float distance;
        Vector2 size;
    };
    // Started at 100 pixels apart on a 200 x 150 box; the screen is 1080 x 1920.
    const Case cases[] = {
        {200, {400, 300}},   // twice the distance, twice the box
        {100, {200, 150}},
        {700, {1080, 1050}}, // the width stops at the screen's width
        {2000, {1080, 1920}},
        {60, {120, 100}},    // the height stops at 100
        {10, {100, 100}},
    };
    // One pinch runs through all the rows. Going from the clamped 1080 x 1920 to 120 x 100 works
    // only because sizes are taken from the start of the pinch, not from the last frame.
    CropBoxWorld w;
    Step(*w.selection, {T({500, 900}, TouchStage::Began, 0), T({600, 900}, TouchStage::Began, 1)});
    EXPECT_TRUE(w.selection->IsPinching());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Step(*w.selection, {T({500, 900}, TouchStage::Stationary, 0), T({500 + c.distance, 900}, TouchStage::Moved, 1)});
        EXPECT_FLOAT_EQ(w.box->Size().x, c.size.x);
        EXPECT_FLOAT_EQ(w.box->Size().y, c.size.y);
        EXPECT_EQ(w.box->anchoredPosition, Vector2(0, 0)) << "resized about its pivot";
    }
    // Canceled does not end a pinch; Ended does.
    Step(*w.selection, {T({500, 900}, TouchStage::Canceled, 0), T({700, 900}, TouchStage::Stationary, 1)});
    EXPECT_TRUE(w.selection->IsPinching());
    Step(*w.selection, {T({500, 900}, TouchStage::Stationary, 0), T({700, 900}, TouchStage::Ended, 1)});
    EXPECT_FALSE(w.selection->IsPinching());
    const Vector2 after = w.box->Size();
    // Both fingers move without a new Began, so no pinch starts and the size stays.
    Step(*w.selection, {T({500, 900}, TouchStage::Moved, 0), T({900, 900}, TouchStage::Moved, 1)});
    EXPECT_EQ(w.box->Size(), after);
}

// Here the minimum of 100 is above the maximum of 80, an order for which std::clamp is undefined.
// The lower bound is tested first: 90 becomes 100 although it exceeds 80, while 150 passes that
// test and is cut to 80.
TEST(CropSelection, ClampsWithTheLowerBoundFirstOnTinyScreens)
{
    EXPECT_FLOAT_EQ(CropSelection::ClampSide(50, 100, 80), 100);
    EXPECT_FLOAT_EQ(CropSelection::ClampSide(90, 100, 80), 100);
    EXPECT_FLOAT_EQ(CropSelection::ClampSide(150, 100, 80), 80);
}

// The starting distance is 0, so a ratio such as 300 / 0 would be infinite. The box must keep its
// size instead.
TEST(CropSelection, FingersStartingAtOnePointLeaveTheSize)
{
    CropBoxWorld w;
    Step(*w.selection, {T({500, 900}, TouchStage::Began, 0), T({500, 900}, TouchStage::Began, 1)});
    Step(*w.selection, {T({500, 900}, TouchStage::Stationary, 0), T({800, 900}, TouchStage::Moved, 1)});
    EXPECT_EQ(w.box->Size(), Vector2(200, 150));
    EXPECT_FALSE(std::isnan(w.box->Size().x));
}

// Frames with two or three fingers do not update the remembered position, even though finger 0
// moves to 150 meanwhile. The next single move therefore covers 160 - 110 = 50 and 120 - 100 = 20.
TEST(CropSelection, AfterAPinchTheRemainingFingerMovesFromTheLastSinglePosition)
{
    CropBoxWorld w;
    Step(*w.selection, {T({100, 100}, TouchStage::Began)});
    Step(*w.selection, {T({110, 100}, TouchStage::Moved)}); // moved 10, last position 110
    Step(*w.selection, {T({110, 100}, TouchStage::Stationary, 0), T({300, 100}, TouchStage::Began, 1)});
    Step(*w.selection, {T({150, 100}, TouchStage::Moved, 0), T({300, 100}, TouchStage::Stationary, 1)});
    EXPECT_TRUE(w.selection->IsDragging()) << "two fingers leave the drag state alone";
    Step(*w.selection, {T({150, 100}, TouchStage::Stationary, 0), T({300, 100}, TouchStage::Ended, 1)});
    // Three fingers do nothing at all.
    Step(*w.selection, {T({150, 100}, TouchStage::Moved, 0), T({1, 1}, TouchStage::Began, 1), T({2, 2}, TouchStage::Began, 2)});
    const Vector2 before = w.box->anchoredPosition;
    Step(*w.selection, {T({160, 120}, TouchStage::Moved)});
    EXPECT_EQ(w.box->anchoredPosition - before, Vector2(50, 20)) << "measured from 110, 100";
}

TEST(ImageCropper, CropBlockByTable)
{
    // A 400 x 200 preview rectangle centred on its pivot showing an 800 x 400 picture: 2 texels a unit.
    const studio::Rect r{-200, -100, 400, 200};
    struct Case {
        const char* name;
        Vector2 a, b;
        RectInt block;
    };
    // The origin is clamped into the picture first, and the size, worked out from the unclamped
    // corners, is then held between 1 and what remains. With the left corner at -300 the origin
    // goes from -200 to 0 and the width stays 400; at 300 it goes from 1000 to 799, leaving 1.
    // Swapped corners give a negative size, which also becomes 1.
    const Case cases[] = {
        {"inside", {-100, -50}, {100, 50}, {200, 100, 400, 200}},
        {"left of the picture keeps its width", {-300, -50}, {-100, 50}, {0, 100, 400, 200}},
        {"below the picture keeps its height", {-100, -150}, {100, -50}, {200, 0, 400, 200}},
        {"wholly right: a 1-texel strip", {300, -50}, {400, 50}, {799, 100, 1, 200}},
        {"wholly above: a 1-texel strip", {-100, 150}, {100, 250}, {200, 399, 400, 1}},
        {"corners swapped", {100, 50}, {-100, -50}, {600, 300, 1, 1}},
        {"larger than the picture", {-300, -200}, {300, 200}, {0, 0, 800, 400}},
        {"a sliver", {0, 0}, {0.2f, 0.2f}, {400, 200, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto block = ImageCropper::CropBlock(c.a, c.b, r, 800, 400);
        ASSERT_TRUE(block);
        EXPECT_EQ(*block, c.block);
    }
    EXPECT_FALSE(ImageCropper::CropBlock({0, 0}, {1, 1}, {0, 0, 0, 100}, 800, 400)) << "no width to divide by";
    EXPECT_FALSE(ImageCropper::CropBlock({0, 0}, {1, 1}, r, 0, 400));
    // Converting a float this large to an int is undefined in C++, so the values have to be
    // limited before the conversion.
    const auto huge = ImageCropper::CropBlock({-1e30f, -1e30f}, {1e30f, 1e30f}, r, 800, 400);
    ASSERT_TRUE(huge);
    EXPECT_EQ(*huge, (RectInt{0, 0, 800, 400})) << "far-off corners clamp without overflow";
}

// Each texel tells where it came from: r and b the low bytes of x and y, g their high bits.
std::shared_ptr<PixelImage> CoordinatePicture(int w, int h)
{
    // Green holds four high bits for each axis, so coordinates up to 4095 can be told apart.
    auto image = std::make_shared<PixelImage>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->SetPixel(x, y, {static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>((x >> 8) | ((y >> 8) << 4)), static_cast<uint8_t>(y & 0xFF), 255});
    return image;
}

// For x = 499, red holds 243 and the low half of green holds 1, and 243 + 256 gives 499 back.
int XOf(Color32 c) { return c.r | ((c.g & 0xF) << 8); }
int YOf(Color32 c) { return c.b | ((c.g >> 4) << 8); }

TEST(ImageCropper, CutsTheTexelsUnderTheBoxIntoANewPicture)
{
    UiFixture ui({1000, 1000});
    SceneObject& previewObject = ui.CreateElement("Preview", {400, 200}, {0, 0});
    auto& preview = previewObject.AddComponent<RawImage>();
    SceneObject& boxObject = ui.CreateElement("CropBox", {200, 100}, {-50, 25});
    auto& result = ui.CreateElement("Result", {100, 100}, {0, -300}).AddComponent<RawImage>();
    auto& cropper = ui.scene().CreateObject("Cropper").AddComponent<ImageCropper>();
    cropper.previewImage = &preview;
    cropper.rawImage = &result;
    cropper.cropArea = &boxObject.Rect();

    cropper.CropImage();
    EXPECT_FALSE(result.texture) << "no picture set: nothing happens";

    auto picture = CoordinatePicture(800, 400);
    // A copy of the texels, taken so that a crop writing into its source would be noticed.
    const auto before = picture->GetPixels();
    cropper.SetImage(picture);
    EXPECT_EQ(preview.texture.get(), picture.get());
    cropper.CropImage();
    auto* cut = dynamic_cast<PixelImage*>(result.texture.get());
    ASSERT_NE(cut, nullptr);
    // Box x -150..50, y -25..75 in the preview's space: texels 100..500 across, 150..350 up.
    ASSERT_EQ(cut->Width(), 400);
    ASSERT_EQ(cut->Height(), 200);
    EXPECT_EQ(cut->Format(), PixelFormat::RGBA32);
    EXPECT_EQ(XOf(cut->GetPixel(0, 0)), 100);
    EXPECT_EQ(YOf(cut->GetPixel(0, 0)), 150);
    // The last texel of the cut is 100 + 399 = 499 across and 150 + 199 = 349 up, so the block's
    // far edges are exclusive.
    EXPECT_EQ(XOf(cut->GetPixel(399, 199)), 499);
    EXPECT_EQ(YOf(cut->GetPixel(399, 199)), 349);
    EXPECT_EQ(picture->GetPixels(), before) << "the picture to crop is untouched";
    EXPECT_EQ(preview.texture.get(), picture.get());

    // A scaled preview maps the same screen box onto fewer texels.
    previewObject.Rect().localScale = {2, 2, 1};
    // A weak pointer watches the old result without keeping it alive. The raw pointer taken from
    // it above must not be used after the next crop.
    std::weak_ptr<Texture> first = result.texture;
    cropper.CropImage();
    EXPECT_TRUE(first.expired()) << "each crop makes a new picture; the old one goes when nothing shows it";
    auto* again = dynamic_cast<PixelImage*>(result.texture.get());
    ASSERT_NE(again, nullptr);
    // At scale 2 the box spans only -75 to 25 in the preview's own space. That is 100 units or 200
    // texels across, starting at (-75 + 200) x 2 = 250.
    EXPECT_EQ(again->Width(), 200);
    EXPECT_EQ(again->Height(), 100);
    EXPECT_EQ(XOf(again->GetPixel(0, 0)), 250);
}

TEST(ImageCropper, RefusesAPictureTheCpuCannotRead)
{
    UiFixture ui;
    auto& cropper = ui.scene().CreateObject("Cropper").AddComponent<ImageCropper>();
    LogCapture log;
    cropper.SetImage(std::make_shared<PixelImage>(4, 4, PixelFormat::RGBA32, MipChain::None, Readable::No));
    EXPECT_FALSE(cropper.PreviewTexture());
    // Asserted rather than expected, because the next line reads the first entry and must not run
    // on an empty log.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
}

} // namespace
} // namespace studio
