/*
 * Fits the face in the user's photo to the costume's opening. FitFace checks that a photo is there
 * and, on the first fit, starts LoadAndFit, which creates the detector; from then on presses go
 * straight to FitWithDetector. That method passes the texture's pixels to the detector, asks
 * Opening for the target and lets Apply turn, scale and move the image's rect, after which the
 * change goes into the edit history. The hint runs beside this: hintShownAt is negative while no
 * hint shows, and hintRoutine holds the timer that hides it.
 */
#include "Scripts/FaceFit/FaceFit.h"

#include "Scripts/EditHistory.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/gfx/PixelImage.h"
#include "engine/input/Input.h"
#include "engine/services/Files.h"
#include "engine/services/Services.h"
#include "engine/ui/RawImage.h"
#include "engine/vision/FaceDetector.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace studio {

namespace {

// Far above the face model's size (a few MB), so a wrong path cannot fill the memory.
[[maybe_unused]] constexpr size_t kMaxModelBytes = 64u << 20;

// Brings an angle into the range above -180 up to and including 180. fmod leaves a value strictly
// between -360 and 360, so one correction is enough: 270 becomes -90, and -180 becomes 180.
float NormaliseDegrees(float a)
{
    a = std::fmod(a, 360.0f);
    if (a > 180.0f)
        a -= 360.0f;
    if (a <= -180.0f)
        a += 360.0f;
    return a;
}

// Rotates counter-clockwise with y pointing up: (1, 0) turned by 90 degrees gives (0, 1).
Vector2 Turn(Vector2 v, float degrees)
{
    const float r = degrees / kRad2Deg, c = std::cos(r), s = std::sin(r);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

} // namespace

// A URL set at build time wins outright. Otherwise a non-empty environment variable comes before
// the path set at build time, and a bare file name is the last resort.
std::string FaceFit::ModelLocation()
{
#if defined(STUDIO_FACE_MODEL_URL)
    return STUDIO_FACE_MODEL_URL;
#else
    // An installed copy may live elsewhere than the build tree.
    if (const char* path = std::getenv("STUDIO_FACE_MODEL"); path && *path)
        return path;
#if defined(STUDIO_FACE_MODEL_PATH)
    return STUDIO_FACE_MODEL_PATH;
#else
    return "face_detection_back_256x256.onnx";
#endif
#endif
}

void FaceFit::Awake()
{
    RegisterMethod("FitFace", [this](const std::string&) { FitFace(); });
    RegisterMethod("DismissHint", [this](const std::string&) { DismissHint(); });
    if (SceneObject* h = hint.Get())
        h->SetActive(false);
}

void FaceFit::Update()
{
    if (hintShownAt < 0)
        return;
    // A press anywhere else means the user went on without it (and the hint must not end up in
    // an export of the screen). Presses on the hint reach its buttons.
    SceneObject* h = hint.Get();
    // Without a hint object, every press counts as elsewhere.
    auto pressed = [&](Vector2 at) { return !h || !h->Rect().ContainsScreenPoint(at); };
    bool elsewhere = Input::GetMouseButtonDown(MouseButton::Primary) && pressed(Input::mousePosition());
    for (const TouchSample& t : Input::touches())
        elsewhere = elsewhere || (t.stage == TouchStage::Began && pressed(t.position));
    if (elsewhere)
        DismissHint();
}

void FaceFit::OfferFit()
{
    if (SceneObject* h = hint.Get()) {
        h->SetActive(true);
        hintShownAt = Time::time();
        // A photo placed while the hint is still up gets the full time again; the old timer would
        // hide the renewed hint early.
        if (hintRoutine)
            StopRoutine(*hintRoutine);
        hintRoutine = StartRoutine(HideHintLater());
    }
}

Routine FaceFit::HideHintLater()
{
    co_await WaitForSeconds{static_cast<float>(kHintSeconds)};
    // The id is cleared first because DismissHint stops whatever routine it finds there, and here
    // that would be the one now running.
    hintRoutine.reset();
    DismissHint();
}

// Also called when no hint is showing, as on every FitFace, so each step must work on an already
// dismissed hint.
void FaceFit::DismissHint()
{
    hintShownAt = -1;
    if (hintRoutine) {
        StopRoutine(*hintRoutine);
        hintRoutine.reset();
    }
    if (SceneObject* h = hint.Get())
        h->SetActive(false);
}

// Converts the opening from centre and size to corner and size: centre (500, 800) with size (200,
// 300) gives a rect at (400, 650). No area is reported while one of the covering objects is
// active.
std::optional<Rect> FaceOpeningKeepClear::Area() const
{
    const FaceFit* fit = faceFit.Get();
    if (!fit)
        return std::nullopt;
    for (const Ref<SceneObject>& cover : coveredBy)
        if (cover.Get() && cover.Get()->ActiveInHierarchy())
            return std::nullopt;
    const std::optional<FaceOpening> opening = fit->Opening();
    if (!opening)
        return std::nullopt;
    // World units are screen pixels on the editor's screen-space canvas.
    return studio::Rect(opening->centre.x - opening->size.x * 0.5f, opening->centre.y - opening->size.y * 0.5f, opening->size.x,
        opening->size.y);
}

std::optional<FaceOpening> FaceFit::Opening() const
{
    // The callback may be unset, or set and without an answer for this outfit; both fall through
    // to the composition.
    if (faceOpening)
        if (auto o = faceOpening())
            return o;
    UiRect* area = composition.Get();
    if (!area)
        return std::nullopt;
    const auto corners = area->WorldCorners(); // bottom-left, top-left, top-right, bottom-right
    const Vector2 min(corners[0]), max(corners[2]);
    // Corners (0, 0) and (900, 1200) give the centre (450, 600) and the size (300, 400).
    return FaceOpening{(min + max) * 0.5f, (max - min) / 3.0f};
}

void FaceFit::FitFace()
{
    DismissHint();
    RawImage* image = userImage.Get();
    if (!image || !image->texture) {
        Services::Dialogs().ShowToastMessage("You have not selected any image yet", false);
        return;
    }
    if (detector) {
        FitWithDetector();
        return;
    }
    // A failed load is remembered, so later presses only repeat the message and do not try again.
    if (modelFailed) {
        Services::Dialogs().ShowToastMessage(kModelMissingMessage, false);
        return;
    }
    // A press during the load starts nothing new; the running routine fits the photo when it
    // finishes.
    if (!loading)
        StartRoutine(LoadAndFit());
}

Routine FaceFit::LoadAndFit()
{
    loading = true;
    const std::string location = ModelLocation();
    std::vector<uint8_t> bytes;
    std::string error;
#if defined(STUDIO_FACE_MODEL_URL)
    const WebTextResponse response = co_await Services::Web().GetText(location);
    if (response.success)
        bytes.assign(response.body.begin(), response.body.end());
    else
        error = response.error;
#else
    if (std::optional<std::string> read = ReadWholeFile(location, kMaxModelBytes))
        bytes.assign(read->begin(), read->end());
    else
        error = "cannot be read";
    co_await NextFrame{};
#endif
    // Nothing below suspends, so no press can come between this reset and the setting of detector
    // or modelFailed.
    loading = false;
    if (error.empty()) {
        auto made = vision::FaceDetector::Create(bytes, error);
        detector = std::move(made);
    }
    // The detector pointer decides success, whether reading or creating went wrong; the error text
    // only serves the log.
    if (!detector) {
        modelFailed = true;
        Log::Error("The face model " + location + " could not be loaded: " + error);
        Services::Dialogs().ShowToastMessage(kModelMissingMessage, false);
        co_return;
    }
    FitWithDetector();
}

// Needs the detector to be set, which both callers ensure. The photo is looked up and checked
// afresh, since it may have changed or gone while the model loaded.
void FaceFit::FitWithDetector()
{
    RawImage* image = userImage.Get();
    auto* picture = image ? dynamic_cast<PixelImage*>(image->texture.get()) : nullptr;
    if (!picture || !picture->IsReadable() || picture->Width() <= 0 || picture->Height() <= 0) {
        Services::Dialogs().ShowToastMessage("You have not selected any image yet", false);
        return;
    }
    // Declared out here because pixels may point into it until detection has finished.
    std::vector<Color32> converted;
    const uint8_t* pixels = picture->Data();
    if (picture->Format() != PixelFormat::RGBA32) {
        converted = picture->GetPixels();
        // Relies on Color32 being four bytes in the order red, green, blue, alpha.
        pixels = reinterpret_cast<const uint8_t*>(converted.data());
    }
    const vision::RgbaView view{pixels, picture->Width(), picture->Height(), vision::RowOrder::BottomFirst};
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    const auto faces = detector->Detect(view, error);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    Log::Info(fmt::format("Face detection: {} face(s) in {:.0f} ms on {} x {}", faces.size(), ms, picture->Width(),
                          picture->Height()));
    // An error does not end the method; with no faces found, the user sees the same message as for
    // a photo without a face.
    if (!error.empty())
        Log::Error("Face detection failed: " + error);
    const auto opening = Opening();
    if (faces.empty() || !opening) {
        Services::Dialogs().ShowToastMessage(kNoFaceMessage, false);
        return;
    }
    // Taken before Apply changes the rect, so that the history entry has the old transform to
    // compare with.
    const LayerTransform before = LayerTransform::Of(image->Rect());
    if (Apply(*image, faces.front(), picture->Width(), picture->Height(), *opening))
        EditHistory::RecordTransform("Fit face", image->Rect(), before);
}

// The order matters: toWorld reads the rect's current matrix on each call, so the size is measured
// after the turn and the centre after turn and scale. Moving comes last because the first two
// steps can shift the face.
bool FaceFit::Apply(RawImage& image, const vision::Face& face, int pictureWidth, int pictureHeight,
                    const FaceOpening& opening)
{
    UiRect& rect = image.Rect();
    const studio::Rect local = rect.LocalRect();
    const studio::Rect uv = image.uvRect;
    // The sizes checked here are divisors or scale targets below. A negative uv size passes, as it
    // only mirrors the shown part.
    if (pictureWidth <= 0 || pictureHeight <= 0 || local.width <= 0 || local.height <= 0 || uv.width == 0 ||
        uv.height == 0 || opening.size.x <= 0 || opening.size.y <= 0)
        return false;
    // Picture pixels (top row first) to world points, through the shown part of the texture.
    auto toWorld = [&](float px, float py) {
        // With uv.x 0.25 and uv.width 0.5, pixel 500 of a 1000 pixel wide picture gives u = 0.5,
        // the middle of the rect. The next line also flips the row, since v grows upwards.
        const float u = (px / float(pictureWidth) - uv.x) / uv.width;
        const float v = ((1.0f - py / float(pictureHeight)) - uv.y) / uv.height;
        const Vector4 w = rect.WorldMatrix() * Vector4(local.x + u * local.width, local.y + v * local.height, 0, 1);
        return Vector2(w.x, w.y);
    };
    auto eyes = [&] {
        return std::pair{toWorld(face.keypoints[0].x, face.keypoints[0].y), toWorld(face.keypoints[1].x, face.keypoints[1].y)};
    };

    // Upright: the eye line level, and the mouth below the eyes (a flipped photo mirrors which eye
    // shows on which side, so the eye line alone cannot tell up from down).
    const auto [right, left] = eyes();
    const Vector2 mouth = toWorld(face.keypoints[3].x, face.keypoints[3].y);
    // Eyes at (100, 200) and (200, 300) give a line of 45 degrees and so a turn of -45.
    const float line = std::atan2(left.y - right.y, left.x - right.x) * kRad2Deg;
    float turn = NormaliseDegrees(-line);
    // A positive y means the mouth would end up above the eyes. For an upright mirrored photo the
    // eye line is 180 degrees, so the first turn is 180; the mouth then lands on top, and the
    // added half turn brings the result back to 0.
    if (Turn(mouth - (right + left) * 0.5f, turn).y > 0)
        turn = NormaliseDegrees(turn + 180.0f);
    // Multiplying from the left applies the turn after the rotation the photo already has.
    rect.SetRotation(glm::angleAxis(turn / kRad2Deg, Vector3(0, 0, 1)) * rect.Rotation());

    // Scale so the face box covers the opening (uniformly, keeping the signs of a flip).
    const float cx = face.x + face.width * 0.5f, cy = face.y + face.height * 0.5f;
    const float width = glm::length(toWorld(face.x + face.width, cy) - toWorld(face.x, cy));
    const float height = glm::length(toWorld(cx, face.y + face.height) - toWorld(cx, face.y));
    if (width <= 0 || height <= 0)
        return false;
    // The larger ratio makes both sides reach the opening: for an opening of 300 x 400 and a face
    // of 100 x 200 the ratios are 3 and 2, so the face becomes 300 x 600.
    const float k = std::max(opening.size.x / width, opening.size.y / height);
    rect.localScale.x *= k;
    rect.localScale.y *= k;

    // Then move the face centre onto the opening's.
    const Vector2 centre = toWorld(cx, cy);
    const Vector3 position = rect.Position();
    // The rect's position need not be the face centre, so the difference is added: a face at (420,
    // 610) and an opening at (450, 600) move the rect by (30, -10). Depth stays as it was.
    rect.SetPosition({position.x + opening.centre.x - centre.x, position.y + opening.centre.y - centre.y, position.z});
    return true;
}

} // namespace studio
