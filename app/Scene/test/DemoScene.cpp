/*
 * Builds a canvas with two gradient pictures, a title and a tap button, plus a separate object
 * that talks to the platform services. The counter and the services component register their
 * methods by name in Awake, and the button and the dialog reply then reach them through those
 * names. Dragging needs no such name: the front picture's component implements the drag interface
 * itself. Objects are created back to front, and references between them are filled in as soon as
 * both ends exist.
 */
#include "Scene/test/DemoScene.h"

#include "engine/core/Log.h"
#include "engine/gfx/Picture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/TextLabel.h"
#include "engine/services/Services.h"

#include <cmath>

namespace studio {

namespace {

// Follows a drag one to one in screen pixels, whatever the canvas scale.
class DemoDraggable : public Component, public DragHandler {
public:
    // The delta is in screen pixels but anchoredPosition is in the parent's units, so it is
    // divided by the parent's world scale. With a parent scale of 0.5, a drag of 10 pixels adds 20
    // units, which again cover 10 pixels on screen. The object's own scale plays no part, because
    // its position is measured in the parent's space.
    void OnDrag(const PointerEventData& data) override
    {
        const Vector3 scale = Rect().Parent() ? Rect().Parent()->LossyScale() : Vector3(1);
        Rect().anchoredPosition += data.delta / Vector2(scale.x, scale.y);
    }
};

// Counts the button's clicks into its label.
class DemoCounter : public Component {
public:
    // Filled in by the builder once the caption exists, which is after this component is added.
    Ref<TextLabel> label;
    int taps = 0;

protected:
    void Awake() override
    {
        // The button's persistent call uses this exact name, so the two strings must change
        // together.
        RegisterMethod("Tap", [this](const std::string&) { Tap(); });
    }

public:
    void Tap()
    {
        // The tap is counted and logged even when there is no label to show it.
        ++taps;
        Log::Info("Demo button tapped {} times", taps);
        if (TextLabel* l = label.Get())
            l->text = fmt::format("Tapped {}", taps);
    }
};

// Reaches the platform services the way the app's components do, so scenarios can check that a
// toast, a dialog reply by name and a rewarded video's outcome come back as they should.
class DemoServices : public Component {
protected:
    void Awake() override
    {
        RegisterMethod("Toast", [](const std::string& text) { Services::Dialogs().ShowToastMessage(text, false); });
        // The reply comes back by object name and method name, not through a callback, so
        // "OnAnswer" here must match the name registered below.
        RegisterMethod("AskYesNo", [this](const std::string&) {
            Services::Dialogs().ShowYesNoDialog("Keep going?", "A question from the demo.", Object().Name(),
                "OnAnswer", "Yes", "yes", "No", "no", "android:Theme.DeviceDefault.Light.Dialog.Alert");
        });
        RegisterMethod("OnAnswer", [](const std::string& reply) { Log::Info("Demo dialog answered {}", reply); });
        RegisterMethod("Rewarded", [this](const std::string&) {
            // The outcome may arrive after this component is gone, so the callback holds a Ref and
            // drops the result when it no longer points to anything.
            Services::Ads().ShowRewardedVideo([ref = Ref<Component>(this)](bool earned) {
                if (ref)
                    Log::Info("Demo reward earned: {}", earned);
            });
        });
    }
    void Start() override { Services::Ads().Start(); }
};

// Blends from a in row 0 to b in the last row. The alpha of both colours is ignored: a pixel is
// opaque unless softEdge lowers it.
std::shared_ptr<Picture> Gradient(int w, int h, Color32 a, Color32 b, bool softEdge)
{
    auto image = std::make_shared<PixelImage>(w, h, PixelFormat::RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With 64 rows, t runs from 0 in row 0 to 1 in row 63. The lower bound of 1 keeps a
            // picture of one row from dividing by zero.
            const float t = static_cast<float>(y) / std::max(h - 1, 1);
            Color32 c{static_cast<uint8_t>(a.r + (b.r - a.r) * t), static_cast<uint8_t>(a.g + (b.g - a.g) * t),
                static_cast<uint8_t>(a.b + (b.b - a.b) * t), 255};
            if (softEdge) {
                // Fades out towards the border, so blending over the back picture shows.
                const float dx = std::abs(x - (w - 1) * 0.5f) / (w * 0.5f);
                const float dy = std::abs(y - (h - 1) * 0.5f) / (h * 0.5f);
                // The larger of the two distances counts, so the fade follows the square border
                // and not a circle.
                const float d = std::max(dx, dy);
                // Opaque up to d = 0.75, then falling towards 0. In a picture 64 wide, on the
                // middle row, column 8 has d = 0.734 and stays at 255, column 7 has 0.766 and gets
                // 239, and column 0 has 0.984 and gets 15.
                c.a = static_cast<uint8_t>(std::clamp((1.0f - d) * 4.0f, 0.0f, 1.0f) * 255);
            }
            image->SetPixel(x, y, c);
        }
    image->Apply();
    return Picture::Whole(image);
}

} // namespace

void BuildDemoScene(Scene& scene)
{
    SceneObject& events = scene.CreateObject("EventSystem");
    events.AddComponent<EventSystem>();

    SceneObject& root = scene.CreateObject("DemoCanvas");
    root.AddComponent<Canvas>();
    auto& scaler = root.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {1080, 1920};
    scaler.matchWidthOrHeight = 0.5f;
    root.AddComponent<GraphicRaycaster>();

    SceneObject& back = scene.CreateObject("BackPicture", &root);
    back.AddComponent<Image>().picture = Gradient(64, 64, {30, 60, 200, 255}, {40, 200, 230, 255}, false);
    back.Rect().sizeDelta = {600, 600};
    back.Rect().anchoredPosition = {-100, 100};

    // Overlaps the back picture by 300 by 350 units: x from -100 to 200 and y from -200 to 150.
    // The soft edge needs that overlap to show any blending.
    SceneObject& front = scene.CreateObject("FrontPicture", &root);
    front.AddComponent<Image>().picture = Gradient(64, 64, {230, 60, 40, 255}, {250, 200, 40, 255}, true);
    front.Rect().sizeDelta = {500, 500};
    front.Rect().anchoredPosition = {150, -100};
    front.AddComponent<DemoDraggable>();

    SceneObject& title = scene.CreateObject("Title", &root);
    auto& label = title.AddComponent<TextLabel>();
    label.text = "Montage Studio";
    label.fontSize = 72;
    label.color = Color::White();
    label.alignment = TextAnchor::MiddleCenter;
    // Anchored along the whole top edge, so a width of 0 in sizeDelta means the full canvas width.
    // The band is 160 tall with its centre 160 below the top, and so covers 80 to 240 units from
    // it.
    title.Rect().anchorMin = {0, 1};
    title.Rect().anchorMax = {1, 1};
    title.Rect().sizeDelta = {0, 160};
    title.Rect().anchoredPosition = {0, -160};

    SceneObject& button = scene.CreateObject("DemoButton", &root);
    auto& buttonImage = button.AddComponent<Image>();
    buttonImage.color = Color(0.35f, 0.3f, 0.9f, 1);
    button.Rect().anchorMin = {0.5f, 0};
    button.Rect().anchorMax = {0.5f, 0};
    button.Rect().sizeDelta = {560, 150};
    button.Rect().anchoredPosition = {0, 220};
    // Added before the Button, since the persistent call needs a reference to it.
    auto& counter = button.AddComponent<DemoCounter>();
    button.AddComponent<Button>().onClick.AddPersistentCall(Ref<Component>(&counter), "Tap");

    SceneObject& caption = scene.CreateObject("DemoButtonLabel", &button);
    auto& captionLabel = caption.AddComponent<TextLabel>();
    captionLabel.text = "Tap me";
    captionLabel.fontSize = 56;
    captionLabel.color = Color::White();
    captionLabel.alignment = TextAnchor::MiddleCenter;
    // Keeps the caption from taking presses, so they land on the button's own image beneath it.
    captionLabel.raycastTarget = false;
    caption.Rect().Stretch();
    counter.label = &captionLabel;

    // The dialog reply is addressed to this object by its name, so the name should stay unique in
    // the scene.
    scene.CreateObject("DemoServices").AddComponent<DemoServices>();
}

} // namespace studio
