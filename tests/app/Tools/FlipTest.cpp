/*
 * Checks two ways of mirroring a picture: ImageFlip, which turns the UI element over, and
 * ImageFlipperWithPixels, which builds a mirrored copy of the pixels. The element tests start from
 * an element that is already offset, scaled by 1.5 and turned by 25 degrees, so a flip that only
 * works on an untouched element fails. They also follow the gesture controller's rotation factor,
 * which has to change sign with every flip for twists to keep their direction on screen. The pixel
 * tests store a letter in each pixel, so a whole picture can be compared as a short string.
 */
#include "Scripts/ImageFlip/ImageFlipperWithPixels.h"
#include "Scripts/ImageFlip.h"
#include "Scripts/TouchImageController.h"
#include "engine/core/Log.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/Services.h"
#include "engine/services/scripted/ScriptedServices.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace studio {
namespace {

using test::UiFixture;

// The user image (a 400 x 300 element at the screen's centre) and, on a controller object, the
// gesture controller with the flipper beside it.
struct FlipWorld {
    // Only the image is handed to the flipper. The controller is not, yet the tests expect a flip
    // to change its factor, so both components must sit on the same holder object.
    FlipWorld()
    {
        services.Install();
        Scene::BuildScope build(ui.scene());
        SceneObject& user = ui.CreateElement("UserImageContainer", {400, 300}, {30, -20});
        user.Rect().localScale = {1.5f, 1.5f, 1};
        user.Rect().SetLocalEulerAngles({0, 0, 25});
        image = &user.AddComponent<RawImage>();
        SceneObject& holder = ui.scene().CreateObject("UserImageController");
        controller = &holder.AddComponent<TouchImageController>();
        flip = &holder.AddComponent<ImageFlip>();
        flip->image = image;
    }
    // The destructor body runs before the members are destroyed, so the services are reset while
    // the fixture and the scripted services still exist.
    ~FlipWorld() { Services::Reset(); }

    // The pointers below refer to components in this fixture's scene and own nothing; they are
    // valid only as long as the world lives.
    UiFixture ui;
    ScriptedServices services;
    RawImage* image = nullptr;
    TouchImageController* controller = nullptr;
    ImageFlip* flip = nullptr;
};

// The element as drawn: its world matrix, which holds position, rotation and scale together.
Matrix4 Drawn(const RawImage& image) { return image.Rect().WorldMatrix(); }

// With a tolerance of 0, EXPECT_NEAR demands equal values in all 16 cells; the default leaves room
// for float rounding where the two matrices were reached by different calculations.
void ExpectSameMatrix(const Matrix4& a, const Matrix4& b, float tolerance = 1e-4f)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "column " << c << " row " << r;
}

TEST(ImageFlip, WithoutAPictureEitherFlipOnlyToasts)
{
    FlipWorld w;
    ServiceCallCapture calls;
    const Quaternion before = w.image->Rect().localRotation;
    w.flip->FlipHorizontal();
    w.flip->FlipVertical();
    // The count is asserted first because the loop below would pass without checking anything if
    // there were no toasts.
    ASSERT_EQ(calls.OfKind("toast").size(), 2u);
    for (const auto& toast : calls.OfKind("toast")) {
        EXPECT_EQ(toast.fields["text"], "You have not selected any image yet");
        EXPECT_EQ(toast.fields["long"], false);
    }
    EXPECT_EQ(w.image->Rect().localRotation, before);
    EXPECT_EQ(w.controller->RotationReverse(), 1);
}

TEST(ImageFlip, MirrorsOnScreenAndReversesTheTwist)
{
    FlipWorld w;
    // Having a texture is what lets the flip go through; without one it ends in a toast, as the
    // test above shows.
    w.image->texture = std::make_shared<PixelImage>(8, 6);
    ServiceCallCapture calls;
    // This is a reference, so later reads through it see the flipped element. Values needed from
    // before the flip have to be taken before the call.
    const UiRect& r = w.image->Rect();
    const Vector2 centre = r.ScreenPoint();
    // A point right of the picture's centre (in its own space) lands on the left after a
    // left-right flip, mirrored through the centre along the element's own x axis.
    const auto localRightBefore = r.ScreenPointToLocalPoint(centre + Vector2(50, 0));
    w.flip->FlipHorizontal();
    EXPECT_TRUE(calls.OfKind("toast").empty());
    EXPECT_EQ(w.controller->RotationReverse(), -1);
    // The same screen point is converted again through the flipped element. With the 25 degree
    // turn and the 1.5 scale, 50 pixels to the right are about (30.2, -14.1) in the element's own
    // space before the flip and (-30.2, -14.1) after it.
    const auto localRightAfter = r.ScreenPointToLocalPoint(centre + Vector2(50, 0));
    // Both conversions can come back empty, and they are dereferenced just below.
    ASSERT_TRUE(localRightBefore && localRightAfter);
    EXPECT_NEAR(localRightAfter->x, -localRightBefore->x, 1e-3f);
    EXPECT_NEAR(localRightAfter->y, localRightBefore->y, 1e-3f);
    EXPECT_NEAR(r.ScreenPoint().x, centre.x, 1e-4f) << "position is unchanged";
    // The scale keeps its positive signs, so the mirroring has to come from the rotation and not
    // from a negative scale.
    EXPECT_EQ(r.localScale, Vector3(1.5f, 1.5f, 1));

    // A twist about the flipped element's own z axis, times the reversed factor, turns it the
    // same way on screen as on an unflipped one.
    const Vector2 tip = Vector2(r.WorldCorners()[2]) - centre;
    w.image->Rect().Rotate({0, 0, 10.0f * w.controller->RotationReverse()});
    const Vector2 tipAfter = Vector2(r.WorldCorners()[2]) - centre;
    float turned = (std::atan2(tipAfter.y, tipAfter.x) - std::atan2(tip.y, tip.x)) * kRad2Deg;
    // The difference of two atan2 results jumps by a full turn when the corner crosses 180
    // degrees; the remainder brings, say, -350 back to 10.
    turned = std::remainder(turned, 360.0f);
    EXPECT_NEAR(turned, 10.0f, 1e-2f);
}

TEST(ImageFlip, FlippingTwiceRestoresTheElementAndTheFactor)
{
    struct Case {
        const char* name;
        void (ImageFlip::*first)();
        void (ImageFlip::*second)();
        // Each flip, of either kind, reverses the factor, so any two of them go 1, -1, 1.
        int reverse;
    };
    const Case cases[] = {
        {"horizontal twice", &ImageFlip::FlipHorizontal, &ImageFlip::FlipHorizontal, 1},
        {"vertical twice", &ImageFlip::FlipVertical, &ImageFlip::FlipVertical, 1},
        {"one of each", &ImageFlip::FlipHorizontal, &ImageFlip::FlipVertical, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case, so that no rotation or factor is carried over from the case
        // before.
        FlipWorld w;
        w.image->texture = std::make_shared<PixelImage>(8, 6);
        const Matrix4 before = Drawn(*w.image);
        (w.flip->*c.first)();
        (w.flip->*c.second)();
        EXPECT_EQ(w.controller->RotationReverse(), c.reverse);
        if (c.first == c.second) {
            // Flipping twice must give back exactly the same matrix, not just a close one.
            ExpectSameMatrix(Drawn(*w.image), before, 0);
        } else {
            // A half turn in the picture's plane: the same as 180 degrees about the own z axis.
            const Matrix4 flipped = Drawn(*w.image);
            // The expected rotation, 25 + 180 = 205 degrees, is written into the same element so
            // that position and scale are shared. This overwrites the flipped state, which is why
            // its matrix was copied first.
            w.image->Rect().localRotation = QuaternionFromEuler({0, 0, 25}) * QuaternionFromEuler({0, 0, 180});
            ExpectSameMatrix(flipped, Drawn(*w.image));
        }
    }
}

TEST(ImageFlip, ManyFlipsDoNotDrift)
{
    FlipWorld w;
    w.image->texture = std::make_shared<PixelImage>(8, 6);
    const Matrix4 before = Drawn(*w.image);
    // That is 2000 flips. If each one added even a tiny rounding error, the exact comparison below
    // would fail.
    for (int i = 0; i < 1000; ++i) {
        w.flip->FlipHorizontal();
        w.flip->FlipVertical();
    }
    ExpectSameMatrix(Drawn(*w.image), before, 0);
    EXPECT_EQ(w.controller->RotationReverse(), 1);
}

// Rows bottom first: (a b c) at the bottom, (d e f) on top.
std::shared_ptr<PixelImage> ThreeByTwo()
{
    auto image = std::make_shared<PixelImage>(3, 2);
    // The column is i % 3 and the row i / 3, so i = 4 puts 'e' at (1, 1). Green holds the index,
    // which makes the pixels differ in a second channel too.
    for (int i = 0; i < 6; ++i)
        image->SetPixel(i % 3, i / 3, {static_cast<uint8_t>('a' + i), static_cast<uint8_t>(i), 7, 255});
    return image;
}

// Writes the red channel as characters, row 0 first, with a slash between rows; ThreeByTwo gives
// "abc/def".
std::string Rows(const PixelImage& image)
{
    std::string out;
    for (int y = 0; y < image.Height(); ++y) {
        if (y)
            out += '/';
        for (int x = 0; x < image.Width(); ++x)
            out += static_cast<char>(image.GetPixel(x, y).r);
    }
    return out;
}

TEST(ImageFlipperWithPixels, MirrorsThePixelsIntoANewPicture)
{
    UiFixture ui;
    SceneObject& object = ui.CreateElement("Flipped", {300, 200}, {0, 0});
    auto& raw = object.AddComponent<RawImage>();
    auto& flipper = object.AddComponent<ImageFlipperWithPixels>();
    flipper.rawImage = &raw;
    // Holding on to the original keeps it alive after the flipper replaces the texture, so the two
    // can be compared by address and content.
    auto original = ThreeByTwo();
    raw.texture = original;

    flipper.FlipTextureHorizontally();
    auto* across = dynamic_cast<PixelImage*>(raw.texture.get());
    ASSERT_NE(across, nullptr);
    EXPECT_NE(across, original.get()) << "a new picture, the old one untouched";
    EXPECT_EQ(Rows(*across), "cba/fed");
    EXPECT_EQ(Rows(*original), "abc/def");
    EXPECT_EQ(across->Format(), PixelFormat::RGBA32);
    EXPECT_FALSE(across->HasMipChain());

    // This flip replaces the texture again, and nothing here keeps the picture behind `across`
    // alive, so the result is fetched anew from the component.
    flipper.FlipTextureHorizontally();
    EXPECT_EQ(Rows(*dynamic_cast<PixelImage*>(raw.texture.get())), "abc/def") << "twice gives the original";
    // Rows reads only red; comparing the pixels covers all the channels.
    EXPECT_EQ(dynamic_cast<PixelImage*>(raw.texture.get())->GetPixels(), original->GetPixels());

    flipper.FlipTextureVertically();
    EXPECT_EQ(Rows(*dynamic_cast<PixelImage*>(raw.texture.get())), "def/abc");
}

TEST(ImageFlipperWithPixels, OnePixelWideOrHighIsUnchangedThatWay)
{
    auto column = std::make_shared<PixelImage>(1, 3);
    auto row = std::make_shared<PixelImage>(3, 1);
    for (int i = 0; i < 3; ++i) {
        column->SetPixel(0, i, {static_cast<uint8_t>('x' + i), 0, 0, 255});
        row->SetPixel(i, 0, {static_cast<uint8_t>('x' + i), 0, 0, 255});
    }
    // Mirroring sends x to width - 1 - x, which for a width of 1 maps 0 to itself; the single row
    // behaves the same way in height.
    EXPECT_EQ(ImageFlipperWithPixels::Mirrored(*column, Axis::Horizontal)->GetPixels(), column->GetPixels());
    EXPECT_EQ(ImageFlipperWithPixels::Mirrored(*row, Axis::Vertical)->GetPixels(), row->GetPixels());
    EXPECT_EQ(Rows(*ImageFlipperWithPixels::Mirrored(*row, Axis::Horizontal)), "zyx");
}

TEST(ImageFlipperWithPixels, RefusesWithALogWhenThereIsNothingToRead)
{
    UiFixture ui;
    SceneObject& object = ui.CreateElement("Flipped", {300, 200}, {0, 0});
    auto& raw = object.AddComponent<RawImage>();
    auto& flipper = object.AddComponent<ImageFlipperWithPixels>();
    // Each refusal is expected to log exactly one line, so the two calls below account for both
    // lines counted.
    LogCapture log;
    flipper.FlipTextureHorizontally(); // no element yet
    flipper.rawImage = &raw;
    flipper.FlipTextureVertically(); // no picture
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "RawImage or its texture is not assigned."));

    // A picture the CPU may not read, with no device to read it back: refused, picture kept.
    log.Clear();
    auto locked = std::make_shared<PixelImage>(4, 4, PixelFormat::RGBA32, MipChain::None, Readable::No);
    raw.texture = locked;
    flipper.FlipTextureHorizontally();
    EXPECT_EQ(raw.texture.get(), locked.get());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
}

} // namespace
} // namespace studio
