/*
 * Adds the tools to the editor, then builds a second canvas with a crop panel and a shader eraser
 * panel. On the crop panel a start component hands a sample picture to the cropper, the selection
 * and the cropper share one box, and the button asks for the cut by method name. ToolsLab sits on
 * its own active object, shows one panel at a time together with the canvas, and fits the crop
 * result to its texture each frame. Everything is wired first and hidden last.
 */
#include "Scene/test/ToolsTestScene.h"

#include "Scene/AppFonts.h"
#include "Scene/AppPictures.h"
#include "Scene/EditorScene.h"
#include "Scene/SceneWidgets.h"
#include "Scene/ToolsUi.h"
#include "Scripts/Eraser/EraserShader.h"
#include "Scripts/Eraser/EraserTool2.h"
#include "Scripts/ImageCrop/CropSelection.h"
#include "Scripts/ImageCrop/ImageCropper.h"
#include "engine/input/Input.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

#include <cmath>

namespace studio {

namespace {

// Shows one lab panel at a time, keeps the crop result at its picture's ratio, and types text.
class ToolsLab : public Component {
public:
    // Switched on and off together with the panels, so an empty lab canvas does not stay over the
    // editor.
    Ref<SceneObject> canvas;
    Ref<SceneObject> cropPanel;
    Ref<SceneObject> eraserPanel;
    Ref<RawImage> cropResult;

protected:
    void Awake() override
    {
        // Scenarios call these methods by name. Both show calls also hide the other panel, so
        // there is no need to call Close in between.
        RegisterMethod("ShowCrop", [this](const std::string&) { Show(cropPanel.Get()); });
        RegisterMethod("ShowShaderEraser", [this](const std::string&) { Show(eraserPanel.Get()); });
        RegisterMethod("Close", [this](const std::string&) { Show(nullptr); });
        RegisterMethod("Type", [](const std::string& text) { Input::FeedText(text); });
    }
    void Update() override
    {
        // The result is looked at every frame, so no signal from the cropper is needed: a new
        // texture is picked up at the next Update.
        RawImage* result = cropResult.Get();
        if (!result)
            return;
        // Nothing to show before the first crop (an empty raw image would draw a white box).
        result->SetEnabled(result->texture != nullptr);
        // A height of 0 would divide by zero below; the fitter then keeps its last ratio.
        if (!result->texture || result->texture->Height() == 0)
            return;
        // The casts avoid whole-number division: a crop of 350 by 250 must give 1.4, not 1.
        if (auto* fitter = result->GetComponent<AspectRatioFitter>())
            fitter->aspectRatio = static_cast<float>(result->texture->Width()) / static_cast<float>(result->texture->Height());
    }

private:
    // Passing null closes the lab: no live panel equals null, so both are hidden, and the canvas
    // goes with them.
    void Show(SceneObject* panel)
    {
        for (SceneObject* p : {cropPanel.Get(), eraserPanel.Get()})
            if (p)
                p->SetActive(p == panel);
        if (SceneObject* c = canvas.Get())
            c->SetActive(panel != nullptr);
    }
};

// Hands the sample picture to the cropper on its first frame.
class CropLabStart : public Component {
public:
    Ref<ImageCropper> cropper;
    std::shared_ptr<PixelImage> picture;

protected:
    // By now the builder has set both fields, which are still empty at the moment the component is
    // added.
    void Start() override
    {
        if (ImageCropper* c = cropper.Get())
            c->SetImage(picture);
    }
};

// A 4:3 sample picture: four coloured quadrants with a light grid, so a crop shows where it cut.
std::shared_ptr<PixelImage> SamplePicture(int w, int h)
{
    auto image = std::make_shared<PixelImage>(w, h);
    const Color32 quadrant[4] = {{230, 80, 70, 255}, {70, 170, 230, 255}, {250, 200, 60, 255}, {90, 200, 120, 255}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The right half adds 1 and the upper half of the y range adds 2, giving an index from
            // 0 to 3. In an 800 by 600 picture, pixel (500, 100) gets 1 and pixel (500, 400) gets
            // 3.
            const int q = (x >= w / 2 ? 1 : 0) + (y >= h / 2 ? 2 : 0);
            const bool grid = x % 40 < 3 || y % 40 < 3;
            Color32 c = quadrant[q];
            if (grid)
                c = {255, 255, 255, 255};
            image->SetPixel(x, y, c);
        }
    image->Apply();
    return image;
}

// A grey checkerboard, the usual sign of transparency.
std::shared_ptr<Picture> Checkerboard(int w, int h, int cell)
{
    auto image = std::make_shared<PixelImage>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Whole-number division gives the cell's column and row, and an even sum is dark. With
            // cells of 24, pixel (30, 10) lies in cell (1, 0) and is light, while (30, 30) lies in
            // (1, 1) and is dark. The cell size must be above 0.
            const bool dark = ((x / cell) + (y / cell)) % 2 == 0;
            const uint8_t v = dark ? 150 : 205;
            image->SetPixel(x, y, {v, v, v, 255});
        }
    image->Apply();
    return Picture::Whole(image);
}

// The crop box: a clear rectangle with a white outline and a soft shade.
SceneObject& CropBox(Scene& scene, SceneObject* parent, Vector2 anchor, Vector2 size)
{
    Image& box = Panel(scene, parent, "CropBox", Placement::At(anchor, {0, 0}, size), Color(1, 1, 1, 0.12f));
    // Neither the box nor its edges are raycast targets, so they do not block presses on what lies
    // beneath.
    box.raycastTarget = false;
    SceneObject* b = &box.Object();
    const Color edge(1, 1, 1, 1);
    const float t = 6;
    // The edges are children anchored to the sides of the box, so they follow when its rect
    // changes and stay 6 units thick.
    Panel(scene, b, "CropBoxTop", Placement::Band(1, t), edge).raycastTarget = false;
    Panel(scene, b, "CropBoxBottom", Placement::Band(0, t), edge).raycastTarget = false;
    Placement side = Placement::Stretch();
    // Narrows the stretched placement to the left side: the height follows the box and the width
    // is t. A pivot x of 0 here, and of 1 for the right edge, keeps the strip inside the box.
    side.anchorMax = {0, 1};
    side.pivot = {0, 0.5f};
    side.size = {t, 0};
    Panel(scene, b, "CropBoxLeft", side, edge).raycastTarget = false;
    // The same placement is reused, so both anchors and the pivot have to move to the right side;
    // the size carries over.
    side.anchorMin = {1, 0};
    side.anchorMax = {1, 1};
    side.pivot = {1, 0.5f};
    Panel(scene, b, "CropBoxRight", side, edge).raycastTarget = false;
    return *b;
}

// The title's object name is derived from the panel's, as in "CropLabTitle", so renaming a panel
// renames its title too.
SceneObject& LabPanel(Scene& scene, SceneObject* canvas, const std::string& name, const std::string& title)
{
    Image& panel = Panel(scene, canvas, name, Placement::Stretch(), palette::kEditorBackdrop);
    Label(scene, &panel.Object(), name + "Title", Placement::Band(1, 150), title,
        {46, palette::kText, kUiBoldFont, TextAnchor::MiddleCenter});
    return panel.Object();
}

} // namespace

void BuildToolsTestScene(Scene& scene)
{
    BuildEditorScene(scene);
    // If there is no EditorCanvas, the tools are left out without a message and the lab is still
    // built.
    if (SceneObject* editorCanvas = scene.FindObject("EditorCanvas", IncludeInactive::Yes))
        BuildToolsUi(scene, *editorCanvas);

    SceneObject& canvas = scene.CreateObject("ToolsLabCanvas");
    canvas.AddComponent<Canvas>().sortingOrder = 20;
    auto& scaler = canvas.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {1080, 1920};
    scaler.matchWidthOrHeight = 0.5f;
    canvas.AddComponent<GraphicRaycaster>();

    // Crop: the preview, the box over it, the result under it, and the button that cuts.
    SceneObject& crop = LabPanel(scene, &canvas, "CropLab", "Crop");
    // Shared by the preview and the crop box, so the box starts centred on the picture.
    const Vector2 previewAnchor{0.5f, 0.64f};
    // At 960 by 720 the preview has the 4:3 ratio of the 800 by 600 sample, so one picture pixel
    // takes 1.2 units. The starting box of 420 by 300 units then lies over 350 by 250 pixels.
    RawImage& preview = Box(scene, &crop, "CropPreview", Placement::At(previewAnchor, {0, 0}, {960, 720})).AddComponent<RawImage>();
    preview.raycastTarget = false;
    SceneObject& box = CropBox(scene, &crop, previewAnchor, {420, 300});
    Label(scene, &crop, "CropResultCaption", Placement::At({0.5f, 0.39f}, {0, 0}, {900, 60}), "Result",
        {34, palette::kMutedText, kUiFont, TextAnchor::MiddleCenter});
    // A parent of its own gives the fitter bounds to work in. A result with ratio 1.4 is limited
    // by the height and becomes 658 by 470, inside the 700 allowed.
    SceneObject& resultArea = Box(scene, &crop, "CropResultArea", Placement::At({0.5f, 0.245f}, {0, 0}, {700, 470}));
    SceneObject& resultObject = Box(scene, &resultArea, "CropResult", Placement::Stretch());
    RawImage& result = resultObject.AddComponent<RawImage>();
    result.raycastTarget = false;
    result.SetEnabled(false);
    auto& resultFitter = resultObject.AddComponent<AspectRatioFitter>();
    resultFitter.aspectMode = AspectMode::FitInParent;
    // Only a starting value; ToolsLab replaces it once the result has a texture.
    resultFitter.aspectRatio = 1;
    auto& selection = crop.AddComponent<CropSelection>();
    // The cropper's cropArea below must be this same rect, or the cut would not match the box on
    // screen.
    selection.cropSelectionBox = &box.Rect();
    auto& cropper = crop.AddComponent<ImageCropper>();
    cropper.previewImage = &preview;
    cropper.rawImage = &result;
    cropper.cropArea = &box.Rect();
    auto& start = crop.AddComponent<CropLabStart>();
    start.cropper = &cropper;
    start.picture = SamplePicture(800, 600);
    ButtonLook pill;
    pill.size = {360, 130};
    // Half the height of 130, which makes the ends of the button fully round.
    pill.cornerRadius = 65;
    pill.iconSize = 56;
    pill.captionSize = 40;
    pill.captionColor = palette::kText;
    pill.captionBeside = true;
    pill.background = palette::kAccent;
    // The click is bound by method name, so "CropImage" has to match the name the cropper answers
    // to.
    IconButton(scene, &crop, "CropButton", Placement::At({0.5f, 0}, {0, 110}, pill.size), "\uf19e", "Crop", pill)
        .GetComponent<Button>()
        ->onClick.AddPersistentCall(&cropper, "CropImage");

    // Shader eraser: the picture over a checkerboard, erased with the mouse.
    SceneObject& eraser = LabPanel(scene, &canvas, "ShaderEraserLab", "Shader eraser");
    // Created before the picture so that it lies behind it and shows where the picture is erased.
    // The 480 by 360 image has 20 by 15 cells and is drawn at twice its size, which makes each
    // cell 48 units wide.
    Panel(scene, &eraser, "ShaderEraserChecker", Placement::At({0.5f, 0.5f}, {0, 0}, {960, 720}), Color::White(),
        Checkerboard(480, 360, 24))
        .raycastTarget = false;
    RawImage& erased =
        Box(scene, &eraser, "ShaderEraserImage", Placement::At({0.5f, 0.5f}, {0, 0}, {960, 720})).AddComponent<RawImage>();
    // The eraser gets its own copy of the sample, so it does not share pixels with the crop
    // panel's picture.
    erased.texture = SamplePicture(800, 600);
    auto& eraser2 = eraser.AddComponent<EraserTool2>();
    eraser2.rawImage = &erased;
    eraser2.eraserShader = MakeEraserShader();

    // On an object of its own: the lab canvas is hidden until a panel is shown.
    auto& lab = scene.CreateObject("ToolsLab").AddComponent<ToolsLab>();
    lab.canvas = &canvas;
    lab.cropPanel = &crop;
    lab.eraserPanel = &eraser;
    lab.cropResult = &result;
    // Hidden only now that all references are set. This is the same state that Show(nullptr)
    // leaves: both panels and the canvas off.
    crop.SetActive(false);
    eraser.SetActive(false);
    canvas.SetActive(false);
}

} // namespace studio
