/*
 * Builds a pixel-sized canvas holding a photo with an eraser, a sticker with a grab handle, a
 * brush cursor, a magnifier and the tools panel. The pictures are drawn in code, so no asset files
 * are needed for them. The eraser component is added early, together with the photo, but is wired
 * only after its cursor and magnifier exist. Its working copy is made later still, in the Start of
 * a small helper component, when all references are in place.
 */
#include "Scene/test/GestureTestScene.h"

#include "Scripts/EraserTool.h"
#include "Scripts/ImageSelection.h"
#include "Scripts/Movement/ScaleRotateWithGrabAndDrag.h"
#include "Scripts/Movement/ScaleRotateWithGrabAndDragManager.h"
#include "Scripts/ToolCursor.h"
#include "Scripts/ToolsPanel.h"
#include "Scripts/TouchZoom/TouchZoom.h"
#include "Scripts/TouchImageController.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

#include <cmath>

namespace studio {

namespace {

// Makes the eraser's working copy on the first frame, as placing a photo does in the editor.
class GestureSceneStart : public Component {
public:
    Ref<EraserTool> eraser;

protected:
    void Start() override
    {
        // Waits for Start because the builder sets the eraser's imageToErase only after the
        // component has been added.
        if (EraserTool* e = eraser.Get())
            e->InitializeTexture();
    }
};

// An opaque photo-like picture: bands of colour with a grid, so moves and erasures show.
std::shared_ptr<PixelImage> Photo(int w, int h)
{
    auto image = std::make_shared<PixelImage>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool grid = x % 50 < 3 || y % 50 < 3;
            // Red rises from 60 at the left to 240 at the right; at a width of 500, x = 499 gives
            // 60 + 180 * 499 / 499. These are whole numbers, so the multiplication must come
            // first: x / (w - 1) alone would be 0 up to the last column.
            const auto r = static_cast<uint8_t>(60 + 180 * x / std::max(w - 1, 1));
            const auto g = static_cast<uint8_t>(60 + 180 * y / std::max(h - 1, 1));
            image->SetPixel(x, y, grid ? Color32{20, 20, 20, 255} : Color32{r, g, 140, 255});
        }
    image->Apply();
    return image;
}

// A filled disc on transparent, for the sticker, the grab point and the cursor.
std::shared_ptr<PixelImage> Disc(int side, Color32 colour)
{
    auto image = std::make_shared<PixelImage>(side, side);
    // The centre lies between pixels when the side is even: 31.5 for a side of 64. Pixel (0, 31)
    // is then 31.504 away, within the radius of 32, so the disc reaches the border, while corner
    // (0, 0) at about 44.5 is left unpainted.
    const float c = (side - 1) * 0.5f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (std::hypot(x - c, y - c) <= side * 0.5f)
                image->SetPixel(x, y, colour);
    image->Apply();
    return image;
}

} // namespace

void BuildGestureTestScene(Scene& scene)
{
    scene.CreateObject("EventSystem").AddComponent<EventSystem>();

    SceneObject& root = scene.CreateObject("GestureCanvas");
    root.AddComponent<Canvas>();
    root.AddComponent<GraphicRaycaster>();

    SceneObject& backdrop = scene.CreateObject("Backdrop", &root);
    backdrop.Rect().Stretch();
    auto& backdropImage = backdrop.AddComponent<Image>();
    backdropImage.color = Color(0.1f, 0.12f, 0.16f, 1);
    // The backdrop fills the screen, so it must not count as something a press can hit.
    backdropImage.raycastTarget = false;

    SceneObject& section = scene.CreateObject("MainSection", &root);
    section.Rect().Stretch();

    SceneObject& user = scene.CreateObject("UserImageContainer", &section);
    user.Rect().sizeDelta = {500, 700};
    auto& userImage = user.AddComponent<RawImage>();
    // The picture has the size of its rect, so one picture pixel covers one canvas unit.
    userImage.texture = Photo(500, 700);
    user.AddComponent<ImageSelection>();
    auto& eraser = user.AddComponent<EraserTool>();

    SceneObject& sticker = scene.CreateObject("Sticker", &section);
    sticker.SetTag("Sticker");
    sticker.Rect().sizeDelta = {200, 200};
    // The sticker's lower edge starts at 500 and the photo's upper edge is at 350, so the two do
    // not overlap until something is moved.
    sticker.Rect().anchoredPosition = {250, 600};
    sticker.AddComponent<RawImage>().texture = Disc(64, {250, 200, 40, 255});
    sticker.AddComponent<ImageSelection>();
    SceneObject& handleObject = scene.CreateObject("StickerHandle", &sticker);
    handleObject.Rect().Stretch();
    auto& handle = handleObject.AddComponent<ScaleRotateWithGrabAndDrag>();
    SceneObject& grab = scene.CreateObject("StickerGrab", &handleObject);
    grab.SetTag("Sticker");
    grab.Rect().sizeDelta = {60, 60};
    // The handle object fills the 200-wide sticker, so 100 to the right puts the grab point's
    // centre on the sticker's right edge.
    grab.Rect().anchoredPosition = {100, 0};
    auto& grabImage = grab.AddComponent<RawImage>();
    grabImage.texture = Disc(32, {255, 255, 255, 255});
    handle.imageA = &sticker.Rect();
    handle.imageB = &grab.Rect();

    SceneObject& cursorObject = scene.CreateObject("EraserCursor", &section);
    auto& cursorImage = cursorObject.AddComponent<RawImage>();
    cursorImage.texture = Disc(64, {255, 255, 255, 90});
    // The cursor is drawn where the user is pressing; as a raycast target it could take the press
    // meant for the photo.
    cursorImage.raycastTarget = false;
    auto& cursor = cursorObject.AddComponent<ToolCursor>();
    cursor.container = &section.Rect();
    cursor.rectTransform = &cursorObject.Rect();
    cursorObject.SetActive(false);

    SceneObject& zoomBox = scene.CreateObject("ZoomBox", &root);
    zoomBox.Rect().sizeDelta = {200, 200};
    auto& zoomImage = zoomBox.AddComponent<RawImage>();
    // The magnifier's box starts over the middle of the photo, so it has to let presses through as
    // well.
    zoomImage.raycastTarget = false;
    SceneObject& magnifier = scene.CreateObject("Magnifier", &root);
    auto& zoom = magnifier.AddComponent<TouchZoom>();
    zoom.zoomBoxTransform = &zoomBox.Rect();
    zoom.zoomBoxRawImage = &zoomImage;
    // Turns off the component only; the objects of the magnifier and its box stay active.
    zoom.SetEnabled(false);

    // Done here and not where the eraser is added, because the cursor and the magnifier did not
    // exist yet.
    eraser.imageToErase = &userImage;
    eraser.mainSection = &section.Rect();
    eraser.eraserCursor = &cursor;
    eraser.useZoom = true;
    eraser.zoomBox = &zoom;

    SceneObject& editor = scene.CreateObject("Editor", &root);
    auto& controller = editor.AddComponent<TouchImageController>();
    editor.AddComponent<ScaleRotateWithGrabAndDragManager>();
    auto& panel = editor.AddComponent<ToolsPanel>();
    panel.eraserTool = &eraser;
    panel.touchImageController = &controller;
    panel.userImage = &userImage;
    // Only adds the helper; the working copy is made when its Start runs, after this function has
    // finished wiring.
    editor.AddComponent<GestureSceneStart>().eraser = &eraser;
}

} // namespace studio
