/*
 * Builds the whole crop sheet as scene objects at start-up and wires them together; the cropping
 * itself happens in the components it adds. BuildCropUi looks up the tool bar, the user image and
 * the eraser, then makes the title bar, the preview with its crop box, and the row of buttons.
 * CropSelection, ImageCropper and ImageFlipperWithPixels sit on the sheet and share its preview,
 * box and result image. A CropPanel on a separate object holds references to them all, and every
 * button calls it by method name. The sheet is left inactive until the tool bar's Crop button
 * calls Open.
 */
#include "Scene/CropUi.h"

#include "Scene/AppFonts.h"
#include "Scene/AppPictures.h"
#include "Scene/CropPanel.h"
#include "Scene/SceneWidgets.h"
#include "Scripts/EraserTool.h"
#include "Scripts/ImageCrop/CropSelection.h"
#include "Scripts/ImageCrop/ImageCropper.h"
#include "Scripts/ImageFlip/ImageFlipperWithPixels.h"
#include "engine/core/Log.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextLabel.h"

namespace studio {

namespace {

// Canvas units at the reference resolution of 1080 x 1920, as the editor's.
constexpr float kMargin = 24;
// Both heights are used twice, for the bars themselves and for the insets of the preview area
// between them, so changing one here keeps the two in step.
constexpr float kTitleHeight = 150;
constexpr float kControlsHeight = 300;

namespace glyph {
inline constexpr const char* kSwapHorizontal = "\uf4e1";
inline constexpr const char* kSwapVertical = "\uf4e2";
} // namespace glyph

// The object must carry a Button: the component is dereferenced without a check.
Button& ButtonOf(SceneObject& object) { return *object.GetComponent<Button>(); }

// A grey checkerboard behind the preview, so erased texels read as transparent.
std::shared_ptr<Picture> Checkerboard(int w, int h, int cell)
{
    auto image = std::make_shared<PixelImage>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The parity of the cell's column plus row picks the shade. With cells of 8, pixel (8,
            // 0) is in cell (1, 0), an odd sum, and gets 205; pixel (8, 8) is in cell (1, 1), an
            // even sum, and gets 150.
            const uint8_t v = ((x / cell) + (y / cell)) % 2 == 0 ? 150 : 205;
            image->SetPixel(x, y, {v, v, v, 255});
        }
    image->Apply();
    return Picture::Whole(image);
}

// The crop box: a clear rectangle with a white outline; it takes no presses (the box moves with
// a finger anywhere on the screen).
SceneObject& CropBox(Scene& scene, SceneObject* parent)
{
    // The 400 x 300 size is only a starting value; CropPanel fits the box to the picture when it
    // shows one.
    Image& box = Panel(scene, parent, "CropBox", Placement::At({0.5f, 0.5f}, {0, 0}, {400, 300}), Color(1, 1, 1, 0.12f));
    box.raycastTarget = false;
    SceneObject* b = &box.Object();
    const Color edge(1, 1, 1, 1);
    const float t = 6;
    Panel(scene, b, "CropBoxTop", Placement::Band(1, t), edge).raycastTarget = false;
    Panel(scene, b, "CropBoxBottom", Placement::Band(0, t), edge).raycastTarget = false;
    // One placement serves both side edges. Pulling anchorMax.x to 0 makes it a full-height strip
    // on the left, t wide; the anchors then move to x = 1 for the right. The pivot sits on the
    // same side as the anchors, so each strip lies inside the box.
    Placement side = Placement::Stretch();
    side.anchorMax = {0, 1};
    side.pivot = {0, 0.5f};
    side.size = {t, 0};
    Panel(scene, b, "CropBoxLeft", side, edge).raycastTarget = false;
    side.anchorMin = {1, 0};
    side.anchorMax = {1, 1};
    side.pivot = {1, 0.5f};
    Panel(scene, b, "CropBoxRight", side, edge).raycastTarget = false;
    return *b;
}

} // namespace

void BuildCropUi(Scene& scene, SceneObject& editorCanvas)
{
    SceneObject* tools = editorCanvas.Find("ToolBar/Tools");
    SceneObject* userObject = editorCanvas.Find("CompositionArea/Composition/UserImageContainer");
    auto* eraser = scene.FindObjectOfType<EraserTool>(IncludeInactive::Yes);
    auto* userImage = userObject ? userObject->GetComponent<RawImage>() : nullptr;
    // All lookups come before anything is created, so a failed one leaves the editor as it was,
    // just without a Crop button.
    if (!tools || !userImage || !eraser) {
        Log::Error("The crop sheet needs the editor's tool bar, user image and eraser.");
        return;
    }

    // The sheet covers the editor while open: nothing under it takes a press.
    Image& sheet = Panel(scene, &editorCanvas, "CropMenu", Placement::Stretch(), palette::kEditorBackdrop);
    SceneObject* s = &sheet.Object();
    Image& bar = Panel(scene, s, "CropTitleBar", Placement::Band(1, kTitleHeight), palette::kBar);
    Label(scene, &bar.Object(), "CropTitle", Placement::Stretch({kMargin, 0}, {-kMargin, 0}), "Crop photo",
        {46, palette::kText, kUiBoldFont, TextAnchor::MiddleCenter});

    // The insets come to 324 at the bottom (300 + 24) and 174 at the top (150 + 24), a margin
    // clear of both bars.
    SceneObject& area = Box(scene, s, "CropPreviewArea",
        Placement::Stretch({kMargin, kControlsHeight + kMargin}, {-kMargin, -(kTitleHeight + kMargin)}));
    Image& frame = Panel(scene, &area, "CropPreviewFrame", Placement::Stretch(), Color::White(), Checkerboard(64, 64, 8));
    frame.raycastTarget = false;
    // The fitter is on the frame, not the preview: the checkerboard and the stretched preview then
    // keep the same shape. 0.75 is the ratio until a picture sets its own.
    auto& fitter = frame.Object().AddComponent<AspectRatioFitter>();
    fitter.aspectMode = AspectMode::FitInParent;
    fitter.aspectRatio = 0.75f;
    RawImage& preview = Box(scene, &frame.Object(), "CropPreview", Placement::Stretch()).AddComponent<RawImage>();
    preview.raycastTarget = false;
    SceneObject& box = CropBox(scene, &frame.Object());
    // Holds the cut picture between the crop and its placing; never shown.
    SceneObject& resultObject = Box(scene, s, "CropResult", Placement::At({0, 0}, {0, 0}, {0, 0}));
    RawImage& result = resultObject.AddComponent<RawImage>();
    result.raycastTarget = false;
    result.SetEnabled(false);
    SceneObject& softEraser = scene.CreateObject("CropSoftEraser", s);

    Image& controls = Panel(scene, s, "CropControls", Placement::Band(0, kControlsHeight), palette::kBar);
    SceneObject* c = &controls.Object();
    ButtonLook chip;
    chip.size = {176, 176};
    chip.cornerRadius = 36;
    chip.iconSize = 64;
    chip.captionSize = 30;
    const float y = kControlsHeight * 0.5f;
    const float step = chip.size.x + 20;
    // Five buttons centred on the bar: a step is 176 + 20 = 196, so the centres are at -392, -196,
    // 0, 196 and 392. With half a button at each end the row is 960 units wide, which just fits
    // the 966 of a tall phone; a wider chip or a sixth button would not.
    const float first = -2 * step;
    Button& cancel = ButtonOf(IconButton(scene, c, "CropCancelButton", Placement::At({0.5f, 0}, {first, y}, chip.size),
        icons::kClose, "Cancel", chip));
    Button& mirrorH = ButtonOf(IconButton(scene, c, "CropMirrorHorizontalButton",
        Placement::At({0.5f, 0}, {first + step, y}, chip.size), glyph::kSwapHorizontal, "Mirror", chip));
    Button& mirrorV = ButtonOf(IconButton(scene, c, "CropMirrorVerticalButton",
        Placement::At({0.5f, 0}, {first + 2 * step, y}, chip.size), glyph::kSwapVertical, "Upside", chip));
    SceneObject& softButton = IconButton(scene, c, "CropSoftEraseButton",
        Placement::At({0.5f, 0}, {first + 3 * step, y}, chip.size), icons::kEraserVariant, "Soft erase", chip);
    ButtonLook accent = chip;
    accent.background = palette::kAccent;
    accent.captionColor = palette::kText;
    Button& apply = ButtonOf(IconButton(scene, c, "CropApplyButton",
        Placement::At({0.5f, 0}, {first + 4 * step, y}, accent.size), icons::kCrop, "Crop", accent));

    // The selection and the cropper get the same rectangle, so the area the user moves is the area
    // that is cut.
    auto& selection = s->AddComponent<CropSelection>();
    selection.cropSelectionBox = &box.Rect();
    auto& cropper = s->AddComponent<ImageCropper>();
    cropper.previewImage = &preview;
    cropper.rawImage = &result;
    cropper.cropArea = &box.Rect();
    auto& flipper = s->AddComponent<ImageFlipperWithPixels>();
    // The flipper works on the preview's image, not on the user photo in the composition.
    flipper.rawImage = &preview;

    // On an always-active object, so the tool bar's button reaches it while the sheet is closed.
    auto& crop = scene.CreateObject("CropPanel", &editorCanvas).AddComponent<CropPanel>();
    crop.panel = s;
    crop.eraserTool = eraser;
    crop.userImage = userImage;
    crop.preview = &preview;
    crop.cropper = &cropper;
    crop.selection = &selection;
    crop.flipper = &flipper;
    crop.softEraserHolder = &softEraser;
    // The caption is found by the button's name plus "Caption", so renaming the button means
    // changing this string too. If it isn't found, softEraseCaption stays unset.
    if (SceneObject* caption = softButton.FindInChildren("CropSoftEraseButtonCaption"))
        crop.softEraseCaption = caption->GetComponent<TextLabel>();
    // The handlers are bound by name: renaming a CropPanel method means changing its string here,
    // as the compiler can't check it.
    cancel.onClick.AddPersistentCall(&crop, "Cancel");
    mirrorH.onClick.AddPersistentCall(&crop, "MirrorHorizontal");
    mirrorV.onClick.AddPersistentCall(&crop, "MirrorVertical");
    ButtonOf(softButton).onClick.AddPersistentCall(&crop, "ToggleSoftErase");
    apply.onClick.AddPersistentCall(&crop, "Apply");

    // In the tool bar right after the eraser, the other tool that works on the photo itself.
    const ButtonLook tool = ToolBarButtonLook();
    // The zero position doesn't matter, because the tool row's layout group places its children in
    // sibling order.
    SceneObject& cropButton = IconButton(scene, tools, "CropButton", Placement::At({0, 1}, {0, 0}, tool.size),
        icons::kCrop, "Crop", tool);
    // Without an eraser button the new one keeps its place at the end of the row.
    if (SceneObject* eraserButton = tools->Find("EraserButton"))
        cropButton.SetSiblingIndex(eraserButton->SiblingIndex() + 1);
    ButtonOf(cropButton).onClick.AddPersistentCall(&crop, "Open");
    s->SetActive(false);
}

} // namespace studio
