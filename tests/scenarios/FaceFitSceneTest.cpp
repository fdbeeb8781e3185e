// "Fit face" on the app scene: the hint after a photo is placed, the fit itself judged by finding
// the face again in the captured screen, a photo without a face, and a broken model file.
#include "ScenarioFixture.h"

#include "Scene/CatalogueLibrary.h"
#include "Scripts/FaceFit/FaceFit.h"
#include "engine/vision/FaceDetector.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace studio {
namespace {

using testing::Play;

std::unique_ptr<vision::FaceDetector> MakeDetector()
{
    std::ifstream in(FaceFit::ModelLocation(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    auto detector = vision::FaceDetector::Create(bytes, error);
    EXPECT_TRUE(detector) << error;
    return detector;
}

bool HasToast(const testing::Played& played, const std::string& text)
{
    for (const auto& r : played.OfKind("toast"))
        if (r.value("text", "") == text)
            return true;
    return false;
}

TEST(FaceFitScenario, TheFaceLandsInTheCostumeOpeningUprightAtEverySize)
{
    const auto detector = MakeDetector();
    ASSERT_TRUE(detector);
    for (const char* file : {"fit-face-1080x1920.json", "fit-face-360x640.json", "fit-face-1600x2560.json"}) {
        SCOPED_TRACE(file);
        auto played = Play(file);
        ASSERT_EQ(played.exitCode, 0);
        const auto hint = played.Probes("FaceFitHint");
        ASSERT_EQ(hint.size(), 2u);
        EXPECT_TRUE(hint[0]["activeSelf"]) << "offered once the photo is placed";
        EXPECT_FALSE(hint[1]["activeSelf"]) << "gone once taken";

        // Where the opening is on the screen (pixels, y up), from the costume frame's rectangle.
        const auto frame = played.Probes("Foreground");
        ASSERT_EQ(frame.size(), 1u);
        const auto& r = frame[0]["screenRect"];
        const float fx = r[0].get<float>(), fy = r[1].get<float>(), fw = r[2].get<float>(), fh = r[3].get<float>();
        // The frame shows the catalogue's first outfit; its manifest says where the opening is.
        const auto catalogue = ReadCatalogueFile(BundledCatalogueLocation());
        ASSERT_TRUE(catalogue);
        const auto outfits = catalogue->manifest.GroupsOf(CatalogueKind::Outfit);
        ASSERT_FALSE(outfits.empty());
        const FaceEllipse o = outfits[0]->items.at(0).face;
        // The opening is the whole face, hairline to chin; the detector's box runs brows to chin,
        // so the box's bottom belongs on the opening's bottom, four fifths of its height tall.
        const float openX = fx + o.cx * fw, chinY = fy + (1 - (o.cy + o.ry)) * fh;
        const float boxH = 1.6f * o.ry * fh, openW = 2 * o.rx * fw;

        // The face, found again in what the screen shows.
        auto capture = played.Capture("fitted");
        ASSERT_TRUE(capture);
        std::vector<Color32> pixels = capture->GetPixels();
        const vision::RgbaView view{reinterpret_cast<const uint8_t*>(pixels.data()), capture->Width(),
                                    capture->Height(), vision::RowOrder::BottomFirst};
        std::string error;
        const auto faces = detector->Detect(view, error);
        ASSERT_EQ(faces.size(), 1u) << error;
        const vision::PointF c = faces[0].Centre();
        const float screenX = c.x, bottomY = float(capture->Height()) - (faces[0].y + faces[0].height);
        EXPECT_LT(std::abs(screenX - openX), 0.1f * openW) << "face centre " << screenX << ", opening " << openX;
        EXPECT_LT(std::abs(bottomY - chinY), 0.1f * boxH) << "chin at " << bottomY << ", opening's bottom " << chinY;
        EXPECT_NEAR(faces[0].height / boxH, 1.0f, 0.2f);
        EXPECT_NEAR(faces[0].RollDegrees(), 0.0f, 4.0f);
    }
}

TEST(FaceFitScenario, APhotoWithoutAFaceStaysWhereItIsAndTheHintCanBeDismissed)
{
    auto played = Play("fit-face-none.json");
    ASSERT_EQ(played.exitCode, 0);
    const auto hint = played.Probes("FaceFitHint");
    ASSERT_EQ(hint.size(), 4u);
    EXPECT_FALSE(hint[0]["activeSelf"]) << "dismissed with Not now";
    EXPECT_TRUE(hint[1]["activeSelf"]) << "offered again for the next photo";
    EXPECT_FALSE(hint[2]["activeSelf"]) << "gone by itself after a while";
    EXPECT_FALSE(hint[3]["activeSelf"]) << "gone with a press elsewhere";

    EXPECT_TRUE(HasToast(played, FaceFit::kNoFaceMessage));
    const auto photo = played.Probes("UserImageContainer");
    ASSERT_EQ(photo.size(), 2u);
    for (const char* field : {"anchoredPosition", "localScale", "localEulerAngles"})
        EXPECT_EQ(photo[0][field], photo[1][field]) << field;
}

TEST(FaceFitScenario, ABrokenModelFileIsAToastAndALogLineNotACrash)
{
    const auto broken = std::filesystem::temp_directory_path() / ("broken-face-model-" + std::to_string(::getpid()));
    {
        std::ifstream in(FaceFit::ModelLocation(), std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_GT(bytes.size(), 1000u);
        std::ofstream out(broken, std::ios::binary);
        out.write(bytes.data(), long(bytes.size() / 3)); // truncated
    }
    ::setenv("STUDIO_FACE_MODEL", broken.c_str(), 1);
    auto played = Play("fit-face-360x640.json");
    ::unsetenv("STUDIO_FACE_MODEL");
    std::filesystem::remove(broken);
    ASSERT_EQ(played.exitCode, 0);
    EXPECT_TRUE(HasToast(played, FaceFit::kModelMissingMessage));
    bool logged = false;
    for (const auto& r : played.OfKind("log"))
        logged = logged || (r.value("level", "") == "error" && r.value("text", "").find("face model") != std::string::npos);
    EXPECT_TRUE(logged);
}

} // namespace
} // namespace studio
