/*
 * Runs the face detector on real pictures and its loader on damaged model bytes. Load turns a file
 * into top-first RGBA, Place redraws it turned, scaled and shifted, and the tests compare the
 * detector's answer with positions marked by hand or worked out with the same transform. The
 * detector is created once for the suite and shared by its tests, which check the pointer before
 * using it; the model test creates its own.
 */
#include "engine/vision/FaceDetector.h"

#include "backends/native/ImageDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

using namespace studio;
using namespace studio::vision;

namespace {

// A file that cannot be opened gives an empty vector, not an error; callers find out from what
// they do with the bytes.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Top row first, RGBA.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Points into rgba, so the Picture must outlive the view and keep its buffer unchanged in
    // size.
    RgbaView View() const { return {rgba.data(), width, height, RowOrder::TopFirst}; }
};

// A failed decode is recorded with EXPECT, since gtest's ASSERT cannot be used in a function that
// returns a value; the caller then gets an empty 0 x 0 picture.
Picture Load(const std::string& name)
{
    auto decoded = ImageDecoder::DecodeFile(std::string(STUDIO_TEST_DATA) + "/" + name);
    EXPECT_TRUE(decoded) << name << ": " << decoded.error;
    Picture p;
    if (!decoded)
        return p;
    p.width = decoded.image->Width();
    p.height = decoded.image->Height();
    const auto pixels = decoded.image->GetPixels(); // bottom row first
    p.rgba.resize(size_t(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Flips the rows: for a height of 512, y = 0 reads source row 511.
            const Color32 c = pixels[size_t(x + (p.height - 1 - y) * p.width)];
            uint8_t* d = &p.rgba[(size_t(y) * p.width + x) * 4];
            d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = 255;
        }
    return p;
}

// The picture turned by `degrees` counter-clockwise as seen on the screen, about its centre, on a
// canvas of the given size filled with grey, and scaled by `scale`, its centre at (cx, cy).
Picture Place(const Picture& src, int width, int height, float cx, float cy, float scale, float degrees)
{
    Picture out{width, height, std::vector<uint8_t>(size_t(width) * height * 4, 128)};
    const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    // Walks the output and looks up a source pixel for each place, so enlarging leaves no holes;
    // places outside the source keep the grey.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Screen y is down here, so a counter-clockwise turn on the screen is clockwise in
            // these coordinates; invert it to find the source pixel.
            const float dx = (float(x) - cx) / scale, dy = (float(y) - cy) / scale;
            // At 90 degrees and scale 1, an output pixel 10 to the right of (cx, cy) reads the
            // source 10 below its centre, which is what a counter-clockwise turn brings to the
            // right.
            const float sx = c * dx - s * dy + float(src.width) * 0.5f;
            const float sy = s * dx + c * dy + float(src.height) * 0.5f;
            // Floor, not a plain cast: a cast would turn -0.4 into 0 and smear the edge pixel,
            // while floor gives -1, which is rejected below.
            const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            if (ix < 0 || iy < 0 || ix >= src.width || iy >= src.height)
                continue;
            std::copy_n(&src.rgba[(size_t(iy) * src.width + ix) * 4], 4, &out.rgba[(size_t(y) * width + x) * 4]);
        }
    return out;
}

class FaceDetectorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const auto bytes = ReadFile(STUDIO_FACE_MODEL);
        std::string error;
        // The raw pointer takes over ownership here and is deleted in TearDownTestSuite.
        detector = FaceDetector::Create(bytes, error).release();
        ASSERT_NE(detector, nullptr) << error;
    }
    static void TearDownTestSuite()
    {
        delete detector;
        detector = nullptr;
    }
    static FaceDetector* detector;
};
FaceDetector* FaceDetectorTest::detector = nullptr;

float Distance(PointF a, PointF b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Where a person sees the astronaut's features in the 512 x 512 fixture (picture pixels, y down).
constexpr PointF kFaceCentre{222, 128};
constexpr PointF kRightEye{200, 112}; // the subject's right eye, on the picture's left
constexpr PointF kLeftEye{245, 112};

} // namespace

TEST_F(FaceDetectorTest, FindsThePortraitsFaceWhereAPersonSeesIt)
{
    ASSERT_TRUE(detector);
    const Picture astronaut = Load("astronaut.jpg");
    std::string error;
    const auto faces = detector->Detect(astronaut.View(), error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(faces.size(), 1u);
    const Face& f = faces[0];
    EXPECT_GE(f.score, FaceDetector::kDefaultThreshold);
    EXPECT_LT(Distance(f.Centre(), kFaceCentre), 16.0f) << f.Centre().x << "," << f.Centre().y;
    // The eyes are 45 pixels apart, so a limit of 12 also catches left and right being swapped.
    EXPECT_LT(Distance(f.keypoints[0], kRightEye), 12.0f);
    EXPECT_LT(Distance(f.keypoints[1], kLeftEye), 12.0f);
    EXPECT_NEAR(f.RollDegrees(), 0.0f, 5.0f);
    // The box is about a face's size, not the whole portrait.
    EXPECT_GT(f.width, 60.0f);
    EXPECT_LT(f.width, 160.0f);
}

TEST_F(FaceDetectorTest, FollowsTheFaceWhereverItIsPlacedTurnedAndScaled)
{
    ASSERT_TRUE(detector);
    const Picture astronaut = Load("astronaut.jpg");
    struct Case {
        int width, height;
        float cx, cy, scale, degrees;
    } cases[] = {
        {512, 512, 256, 256, 1.0f, 20.0f},
        {512, 512, 256, 256, 1.0f, -25.0f},
        {1500, 2000, 500, 1300, 1.6f, 0.0f}, // a large portrait photo, face off-centre
        {900, 600, 600, 300, 1.0f, 10.0f},   // landscape, letterboxed the other way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " turn " << c.degrees);
        const Picture placed = Place(astronaut, c.width, c.height, c.cx, c.cy, c.scale, c.degrees);
        std::string error;
        const auto faces = detector->Detect(placed.View(), error);
        ASSERT_EQ(faces.size(), 1u) << error;
        // Where the face centre went: the same turn and scale about the picture's centre.
        const float a = c.degrees * 3.14159265f / 180.0f;
        const float dx = (kFaceCentre.x - 256) * c.scale, dy = (kFaceCentre.y - 256) * c.scale;
        // The forward form of the turn that Place inverts; the two must stay in step. For 20
        // degrees at scale 1 the face centre (222, 128) goes to about (180, 147): it lies above
        // the picture's centre, so it swings left.
        const PointF expected{c.cx + std::cos(a) * dx + std::sin(a) * dy, c.cy - std::sin(a) * dx + std::cos(a) * dy};
        EXPECT_LT(Distance(faces[0].Centre(), expected), 20.0f * c.scale)
            << faces[0].Centre().x << "," << faces[0].Centre().y << " expected " << expected.x << "," << expected.y;
        EXPECT_NEAR(faces[0].RollDegrees(), c.degrees, 6.0f);
    }
}

TEST_F(FaceDetectorTest, RowOrderOnlyChangesHowThePixelsAreRead)
{
    ASSERT_TRUE(detector);
    const Picture astronaut = Load("astronaut.jpg");
    Picture flipped = astronaut;
    const size_t row = size_t(astronaut.width) * 4;
    for (int y = 0; y < astronaut.height; ++y)
        std::copy_n(&astronaut.rgba[size_t(y) * row], row, &flipped.rgba[size_t(astronaut.height - 1 - y) * row]);
    // The rows are stored upside down and labelled so, which makes this the same picture as
    // astronaut.
    RgbaView bottomFirst = flipped.View();
    bottomFirst.rows = RowOrder::BottomFirst;
    std::string error;
    const auto a = detector->Detect(astronaut.View(), error);
    const auto b = detector->Detect(bottomFirst, error);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // The pixels read are the same in both runs, so the results should agree to float rounding,
    // with no pixel tolerance.
    EXPECT_FLOAT_EQ(a[0].x, b[0].x);
    EXPECT_FLOAT_EQ(a[0].y, b[0].y);
}

TEST_F(FaceDetectorTest, FindsNoFaceWhereThereIsNone)
{
    ASSERT_TRUE(detector);
    for (const char* name : {"coffee.jpg", "chelsea.jpg", "rocket.jpg"}) {
        SCOPED_TRACE(name);
        const Picture p = Load(name);
        std::string error;
        const auto faces = detector->Detect(p.View(), error);
        // Tells a picture without a face from a detection that failed, since an empty list alone
        // would not show the difference.
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_TRUE(faces.empty()) << faces.size() << " faces, best " << (faces.empty() ? 0.0f : faces[0].score);
    }
    const Picture grey{64, 64, std::vector<uint8_t>(64 * 64 * 4, 128)};
    std::string error;
    EXPECT_TRUE(detector->Detect(grey.View(), error).empty());
    EXPECT_TRUE(detector->Detect(RgbaView{}, error).empty());
}

TEST(FaceDetectorModel, ABadModelFileIsAnErrorNotACrash)
{
    const auto good = ReadFile(STUDIO_FACE_MODEL);
    // Also guards the code below: with no bytes, the modulo by the size and good.end() - 1 would
    // be undefined.
    ASSERT_GT(good.size(), 1000u);
    // The fixed seed gives the same bytes on each run. The flips below draw from the same
    // generator, so changing the noise length changes them too.
    std::mt19937 random(7);
    std::vector<uint8_t> noise(4096);
    for (auto& b : noise)
        b = uint8_t(random());
    std::vector<uint8_t> flipped = good;
    // The mask is 1 to 255, never 0, so each step changes its byte. A position may be drawn twice,
    // so at most 64 bytes differ.
    for (size_t i = 0; i < 64; ++i)
        flipped[random() % flipped.size()] ^= uint8_t(1 + random() % 255);
    const std::string text = "this is not a model";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"truncated to half", {good.begin(), good.begin() + long(good.size() / 2)}},
        {"truncated by one byte", {good.begin(), good.end() - 1}},
        {"random bytes", noise},
        {"text", {text.begin(), text.end()}},
        {"a few flipped bytes", flipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // Either outcome is accepted for the flipped bytes; for the other rows a detector that
        // gets created fails the name comparison below.
        const auto detector = FaceDetector::Create(c.bytes, error);
        // A few flipped bytes may land in weights and still give a model that runs; anything
        // refused must say why.
        if (!detector)
            EXPECT_FALSE(error.empty());
        else
            EXPECT_STREQ(c.what, "a few flipped bytes");
    }
}
