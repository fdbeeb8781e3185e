// The promotion box: a text, a picture and a link from a small text file on the promotion
// server, shown in two boxes whose four buttons open the promoted address.
//
// The remote file is plain text, lines split at every line feed (empty lines count):
//   1  the text shown in both boxes
//   2  the address of the picture (an address without a scheme is taken relative to the file's)
//   3  the address every button opens
//   4  "yes": the two target elements shake; anything else: no shake
//   5  "show ad": the promotion is shown; anything else: no promotion for the rest of the run
// Each line is trimmed of white space before use; lines after the fifth are ignored.
//
// What was fetched stays in a static cache for the run of the app, so after a scene reload the
// boxes come back at once without a download. The boxes are shown only once the picture is
// there. Everything is offered only while the ad service allows adverts.
#pragma once

#include "Scripts/CorvaneUtilityClasses/UiRectRef.h"
#include "engine/core/Component.h"
#include "engine/core/Tween.h"
#include "engine/gfx/Picture.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace studio {

class Button;
class Image;
class TextLabel;

// The five used lines of a promotion file, trimmed.
struct PromotionFile {
    std::string buttonText;
    std::string imageUrl;
    std::string buttonUrl;
    bool shouldAnimate = false;
    bool showAd = false;

    // None when the body has fewer than five lines.
    static std::optional<PromotionFile> Parse(std::string_view body);
};

// The picture address of line 2 made absolute against the file's own address: an address with
// a scheme stays as it is; "/path" keeps the file's scheme and host; "name" replaces the file's
// last path segment. A file address without a host (a page-relative one) gives a path.
std::string ResolvePromotionAddress(std::string_view fileUrl, std::string_view address);

class PromotionBox : public Component {
public:
    // ---- UI References ----
    Ref<TextLabel> textDisplay;
    Ref<TextLabel> textDisplay2;
    Ref<Image> imageDisplay;
    Ref<Image> imageDisplay2;
    Ref<Button> actionButton1;
    Ref<Button> actionButton2;
    Ref<Button> actionButton3;
    Ref<Button> actionButton4;
    Ref<SceneObject> box;
    Ref<SceneObject> box2;

    // ---- Animation ----
    UiRectRef targetRectTransform;
    UiRectRef targetRectTransform2;
    // Horizontal strength of the shake, in anchored-position units.
    float vibrationIntensity = 5;
    // The shake's vibrato: direction changes per second.
    int vibrationFrequency = 10;
    // Seconds of one shake.
    float cycleDuration = 0.5f;
    // Seconds of stillness after each shake.
    float delayBetweenLoops = 1;

    // ---- Server Configuration ----
    std::string textFileUrl;

    // ---- The static cache: one run of the app, never stored ----
    static inline bool shouldShowPromotionBox = true;
    static inline std::shared_ptr<Picture> savedImage;
    static inline std::string savedButtonText;
    static inline std::string savedButtonURL;
    static inline bool savedShouldAnimate = false;
    // Back to the state of a fresh run (each scenario or test is one run of the app).
    static void ResetCache();

    // Hides both boxes; the cache stays as it is.
    void HidePromotionBox();
    // Fills and shows both boxes from the cache.
    void SetWithLocalSaved();
    Routine FetchContent();
    Routine FetchImage(std::string imageUrl);
    // The buttons' click: logs the click, then asks the system to open the address.
    void OpenURL(const std::string& url);
    // Starts the endless shake of one element: a shake, a pause, over and over. A shake this
    // component started earlier on the same element is stopped first, so two never add up.
    void StartVibration(UiRect* target);

    // The running shake of each target, for tests; inactive when there is none.
    const Sequence& Vibration(int index) const { return vibrations[index == 0 ? 0 : 1]; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void ShowText(const std::string& text);
    void ShowPicture(const std::shared_ptr<Picture>& picture);
    void ShowBoxes(bool show);
    void StartVibrations();

    Sequence vibrations[2];
    // Where each target rests between shakes.
    Vector2 restPositions[2];
};

} // namespace studio
