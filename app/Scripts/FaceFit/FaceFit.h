// "Fit face": finds the face in the user photo on the device and moves, scales and turns the photo
// so the face fills the costume's face opening, upright.
//
// The detector's model loads on the first fit (a file natively, the site's copy in the browser)
// and stays loaded. A photo without a face gets a toast and does not move. After a photo is
// placed, a hint offers the fit once; the user can take it or dismiss it.
#pragma once

#include "Scripts/CorvaneUtilityClasses/UiRectRef.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/ToastKeepClear.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace studio {

class RawImage;

namespace vision {
class FaceDetector;
struct Face;
} // namespace vision

// Where the face should go, in world units: an ellipse's centre and full width and height.
struct FaceOpening {
    Vector2 centre{0, 0};
    Vector2 size{0, 0};
};

class FaceFit : public Component {
public:
    // Set in the scene.
    Ref<RawImage> userImage;
    UiRectRef composition;
    // The hint shown after a photo is placed; its buttons call FitFace and DismissHint.
    Ref<SceneObject> hint;
    // The chosen outfit's opening, when the catalogue knows it; otherwise the composition's
    // centre third.
    std::function<std::optional<FaceOpening>()> faceOpening;

    static constexpr const char* kNoFaceMessage = "No face found in this photo";
    static constexpr const char* kModelMissingMessage = "Face detection is not available";

    void FitFace();
    void DismissHint();
    // Called when a new photo has been placed: shows the hint for kHintSeconds.
    void OfferFit();
    static constexpr double kHintSeconds = 8;

    // The opening to aim at: faceOpening's answer, else the composition's centre third.
    std::optional<FaceOpening> Opening() const;

    // Moves, scales and turns `image` so the detected face (picture pixels, top row first) fills
    // `opening` upright. Keeps a flip. Returns false when the image has no size.
    static bool Apply(RawImage& image, const vision::Face& face, int pictureWidth, int pictureHeight,
                      const FaceOpening& opening);

    // Where the detector's model is read from natively (a file), or fetched from in the browser.
    static std::string ModelLocation();

protected:
    void Awake() override;
    void Update() override;

private:
    Routine LoadAndFit();
    Routine HideHintLater();
    void FitWithDetector();

    std::shared_ptr<vision::FaceDetector> detector;
    bool loading = false;
    bool modelFailed = false;
    double hintShownAt = -1;
    std::optional<RoutineId> hintRoutine;
};

// The face opening, which toasts keep clear of while the editor is what the screen shows (not
// under the start screen or the export menu): a toast over the tool bar hid its captions, and
// one over the face hid what a person looks at.
class FaceOpeningKeepClear : public ToastKeepClear {
public:
    Ref<FaceFit> faceFit;
    // Shown over the editor when active.
    std::vector<Ref<SceneObject>> coveredBy;

    std::optional<studio::Rect> Area() const override;
};

} // namespace studio
