#include "Scene/EditorScene.h"

#include "Scene/AppFonts.h"
#include "Scene/AppPictures.h"
#include "Scene/CatalogueLibrary.h"
#include "Scene/CatalogueUi.h"
#include "engine/core/MainThread.h"
#include "Scene/CutoutUi.h"
#include "Scene/CropPanel.h"
#include "Scene/CropUi.h"
#include "Scene/ExportUi.h"
#include "Scene/FaceFitUi.h"
#include "Scene/LayerFrame.h"
#include "Scene/HistoryButtons.h"
#include "Scene/PanelToggle.h"
#include "Scene/PromotionUi.h"
#include "Scene/SceneWidgets.h"
#include "Scene/StartSample.h"
#include "Scene/TextFit.h"
#include "Scene/ToolsUi.h"
#include "Scene/WideLayoutUi.h"
#include "Scripts/Ads/AdsManager.h"
#include "Scripts/CanvasScalerAdjuster.h"
#include "Scripts/DeleteDropDetect.h"
#include "Scripts/KeyboardShortcuts.h"
#include "Scripts/Draft/DraftKeeper.h"
#include "Scripts/EraserTool.h"
#include "Scripts/FaceFit/FaceFit.h"
#include "Scripts/FirebaseManager.h"
#include "Scripts/Haptics.h"
#include "Scripts/ImageSelection.h"
#include "Scripts/MainMenu.h"
#include "Scripts/Movement/LayerOrderBar.h"
#include "Scripts/PhotoImportFromGallery.h"
#include "Scripts/SetUserImage.h"
#include "Scripts/ToolCursor.h"
#include "Scripts/ToolsPanel.h"
#include "Scripts/TouchZoom/TouchZoom.h"
#include "Scripts/TouchImageController.h"
#include "Scripts/UserImageProminent.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CaptureExcluded.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"

namespace studio {

namespace {

// Canvas units at the reference resolution of 1080 x 1920.
constexpr float kTopBarHeight = 150;
constexpr float kBottomBarHeight = 300;
constexpr float kMargin = 24;
// The top bar's Photo and Export pills: their captions at 34 units and the icon beside them.
constexpr float kTopPillWidth = 220;
// The composition's width-to-height ratio: the bundled background and frame are painted at it.
constexpr float kCompositionAspect = 3.0f / 4.0f;

// What the editor canvas builder hands to the wiring and the main menu.
struct Editor {
    SceneObject* canvas = nullptr;
    SceneObject* composition = nullptr;
    RawImage* userImage = nullptr;
    Image* background = nullptr;
    Image* foreground = nullptr;
    SceneObject* stickers = nullptr;
    SceneObject* eraserMenu = nullptr;
    Slider* brushSlider = nullptr;
    TextLabel* brushSizeText = nullptr;
    SceneObject* deleteArea = nullptr;
    SceneObject* deleteTarget = nullptr;
    ToolCursor* cursor = nullptr;
    TouchZoom* zoom = nullptr;
    Button* back = nullptr;
    Button* replacePhoto = nullptr;
    Button* eraser = nullptr;
    Button* undo = nullptr;
    Button* redo = nullptr;
    Button* historyUndo = nullptr;
    Button* historyRedo = nullptr;
    Button* reset = nullptr;
    Button* restore = nullptr;
    Button* closeEraser = nullptr;
};

// A screen-space canvas scaled against the reference resolution; the adjuster sets its match
// on the first frame.
SceneObject& ScaledCanvas(Scene& scene, const std::string& name, int sortingOrder)
{
    SceneObject& root = scene.CreateObject(name);
    root.AddComponent<Canvas>().sortingOrder = sortingOrder;
    auto& scaler = root.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {1080, 1920};
    scaler.matchWidthOrHeight = 0.5f;
    root.AddComponent<GraphicRaycaster>();
    root.AddComponent<CanvasScalerAdjuster>().canvasScaler = &scaler;
    return root;
}

Button& ButtonOf(SceneObject& object) { return *object.GetComponent<Button>(); }

void BuildTopBar(Scene& scene, Editor& e)
{
    Image& bar = Panel(scene, e.canvas, "TopBar", Placement::Band(1, kTopBarHeight), palette::kBar);
    SceneObject* top = &bar.Object();
    Panel(scene, top, "TopBarLine", Placement::Band(0, 2), palette::kBarLine).raycastTarget = false;

    // Every control here is at least 132 units, 44 pixels on the smallest phone (scale 1/3).
    ButtonLook round;
    round.size = {132, 132};
    round.cornerRadius = 66;
    round.iconSize = 64;
    e.back = &ButtonOf(IconButton(scene, top, "BackButton",
        Placement::At({0, 0.5f}, {kMargin + 66, 0}, round.size), icons::kArrowLeft, "", round));
    // The editor history's Undo and Redo beside the back button. The bar has no title: on a tall
    // phone (966 units) and in the narrowest dock (940) only these five controls fit at full size.
    constexpr float kGap = 8;
    SceneObject& steps = Box(scene, top, "HistoryButtons",
        Placement::At({0, 0.5f}, {kMargin + 132 + kGap, 0}, {2 * 132 + kGap, 132}, {0, 0.5f}));
    e.historyUndo = &ButtonOf(IconButton(scene, &steps, "HistoryUndoButton",
        Placement::At({0, 0.5f}, {66, 0}, round.size), icons::kUndo, "", round));
    e.historyRedo = &ButtonOf(IconButton(scene, &steps, "HistoryRedoButton",
        Placement::At({0, 0.5f}, {132 + kGap + 66, 0}, round.size), icons::kRedo, "", round));

    // In Undo and Redo's place while a sticker or label is selected: send back, bring forward
    // (the keyboard's undo still works then).
    SceneObject& order = Box(scene, top, "LayerOrderButtons",
        Placement::At({0, 0.5f}, {kMargin + 132 + kGap, 0}, {2 * 132 + kGap, 132}, {0, 0.5f}));
    auto& orderBar = top->AddComponent<LayerOrderBar>();
    orderBar.bar = &order;
    orderBar.coveredWhileShown = &steps;
    ButtonLook chip = round;
    chip.background = palette::kAccentSoft;
    SceneObject& back = IconButton(scene, &order, "SendBackwardButton", Placement::At({0, 0.5f}, {66, 0}, round.size),
        icons::kArrangeSendBackward, "", chip);
    SceneObject& forward = IconButton(scene, &order, "BringForwardButton",
        Placement::At({0, 0.5f}, {132 + kGap + 66, 0}, round.size), icons::kArrangeBringForward, "", chip);
    // A press on them keeps the layer's frame shown, as one on the layer does.
    back.SetTag("Sticker");
    forward.SetTag("Sticker");
    ButtonOf(back).onClick.AddPersistentCall(&orderBar, "SendBackward");
    ButtonOf(forward).onClick.AddPersistentCall(&orderBar, "BringForward");
    order.SetActive(false);

    ButtonLook pill;
    pill.size = {kTopPillWidth, 132};
    pill.cornerRadius = 66;
    pill.iconSize = 50;
    pill.iconBox = 80;
    pill.captionSize = 34;
    pill.captionColor = palette::kText;
    pill.captionBeside = true;
    // Export belongs to the photo export; it is shown once that is wired.
    ButtonLook accent = pill;
    accent.background = palette::kAccent;
    SceneObject& exportButton = IconButton(scene, top, "ExportButton",
        Placement::At({1, 0.5f}, {-kMargin, 0}, accent.size, {1, 0.5f}), icons::kExport, "Export", accent);
    exportButton.SetActive(false);
    e.replacePhoto = &ButtonOf(IconButton(scene, top, "ReplacePhotoButton",
        Placement::At({1, 0.5f}, {-kMargin, 0}, pill.size, {1, 0.5f}), icons::kImageMultiple, "Photo", pill));
}

void BuildComposition(Scene& scene, Editor& e)
{
    SceneObject& area = Box(scene, e.canvas, "CompositionArea",
        Placement::Stretch({kMargin, kBottomBarHeight + kMargin}, {-kMargin, -(kTopBarHeight + kMargin)}));
    SceneObject& composition = Box(scene, &area, "Composition", Placement::Stretch());
    auto& fitter = composition.AddComponent<AspectRatioFitter>();
    fitter.aspectMode = AspectMode::FitInParent;
    fitter.aspectRatio = kCompositionAspect;
    composition.AddComponent<RectMask>();
    e.composition = &composition;

    // Layers, back to front. The full-size layers take no presses, so a press reaches the user
    // image and the stickers under the costume frame.
    // The background and frame start on the catalogue's first pictures (its menus set them);
    // until then, and without a catalogue, they show nothing.
    auto nothing = [] { return Picture::Whole(std::make_shared<PixelImage>(1, 1)); };
    e.background = &Panel(scene, &composition, "Background", Placement::Stretch(), Color::White(), nothing());
    e.background->raycastTarget = false;

    // The user photo: 70% of the composition's width, its height from the photo's ratio.
    Placement photo = Placement::Stretch();
    photo.anchorMin = {0.15f, 0.5f};
    photo.anchorMax = {0.85f, 0.5f};
    photo.size = {0, 600};
    SceneObject& user = Box(scene, &composition, "UserImageContainer", photo);
    e.userImage = &user.AddComponent<RawImage>();
    // No picture until one is placed; the eraser's preparation enables it.
    e.userImage->SetEnabled(false);
    auto& userFitter = user.AddComponent<AspectRatioFitter>();
    userFitter.aspectMode = AspectMode::WidthControlsHeight;
    userFitter.aspectRatio = 0.75f;
    user.AddComponent<ImageSelection>();

    e.foreground = &Panel(scene, &composition, "Foreground", Placement::Stretch(), Color::White(), nothing());
    e.foreground->raycastTarget = false;
    e.stickers = &Box(scene, &composition, "StickersContainer", Placement::Stretch());
    Box(scene, &composition, "TextContainer", Placement::Stretch());

    // The brush cursor, anchored at the composition's pivot so its position is a local point.
    Image& cursor = Panel(scene, &composition, "EraserCursor", Placement::At({0.5f, 0.5f}, {0, 0}, {100, 100}),
        Color(1, 1, 1, 0.9f), PaintDisc(128, 5));
    cursor.raycastTarget = false;
    cursor.Object().AddComponent<CaptureExcluded>();
    e.cursor = &cursor.Object().AddComponent<ToolCursor>();
    e.cursor->container = &composition.Rect();
    e.cursor->rectTransform = &cursor.Rect();
    cursor.Object().SetActive(false);

    // Corners of the exported rectangle.
    Box(scene, &composition, "TopLeftMarker", Placement::At({0, 1}, {0, 0}, {0, 0}));
    Box(scene, &composition, "TopRightMarker", Placement::At({1, 1}, {0, 0}, {0, 0}));
    Box(scene, &composition, "BottomLeftMarker", Placement::At({0, 0}, {0, 0}, {0, 0}));
}

void BuildToolBar(Scene& scene, Editor& e)
{
    Image& bar = Panel(scene, e.canvas, "ToolBar", Placement::Band(0, kBottomBarHeight), palette::kBar);
    Panel(scene, &bar.Object(), "ToolBarLine", Placement::Band(1, 2), palette::kBarLine).raycastTarget = false;
    // The tools sit in a row that scrolls sideways once there are more than the bar shows; the
    // row grows with its buttons (the later tools add theirs to "ToolBar/Tools").
    SceneObject& tools = Box(scene, &bar.Object(), "Tools", Placement::Stretch({0, 0}, {0, 0}));
    tools.Rect().anchorMax = {0, 1};
    tools.Rect().pivot = {0, 0.5f};
    tools.Rect().sizeDelta.x = 0;
    tools.Rect().anchoredPosition = {0, 0};
    auto& row = tools.AddComponent<HorizontalLayoutGroup>();
    row.spacing = 20;
    row.padding = {kMargin, kMargin, 0, 0};
    row.childAlignment = TextAnchor::MiddleLeft;
    tools.AddComponent<ContentSizeFitter>().horizontalFit = FitMode::PreferredSize;
    auto& scroller = bar.Object().AddComponent<ScrollView>();
    scroller.content = &tools;
    scroller.vertical = false;

    const ButtonLook tool = ToolBarButtonLook();
    e.eraser = &ButtonOf(IconButton(scene, &tools, "EraserButton", Placement::At({0, 1}, {0, 0}, tool.size),
        icons::kEraser, "Eraser", tool));
}

void BuildEraserMenu(Scene& scene, Editor& e)
{
    Image& menu = Panel(scene, e.canvas, "EraserMenu", Placement::Band(0, kBottomBarHeight), palette::kBar);
    SceneObject* m = &menu.Object();
    e.eraserMenu = m;
    Panel(scene, m, "EraserMenuLine", Placement::Band(1, 2), palette::kAccentSoft).raycastTarget = false;

    // Row 1: "Brush size", the slider, the value.
    SceneObject& sizeRow = Box(scene, m, "BrushSizeRow", Placement::Band(1, 132, -8));
    Label(scene, &sizeRow, "BrushSizeLabel", Placement::At({0, 0.5f}, {kMargin + 8, 0}, {220, 90}, {0, 0.5f}),
        "Brush size", {34, palette::kMutedText, kUiFont, TextAnchor::MiddleLeft});
    e.brushSlider = &MakeSlider(scene, &sizeRow, "BrushSizeSlider",
        Placement::Stretch({kMargin + 240, -66}, {-(kMargin + 110), 66}), 10, 150);
    e.brushSlider->Rect().anchorMin = {0, 0.5f};
    e.brushSlider->Rect().anchorMax = {1, 0.5f};
    e.brushSizeText = &Label(scene, &sizeRow, "BrushSizeText",
        Placement::At({1, 0.5f}, {-kMargin, 0}, {100, 90}, {1, 0.5f}), "50",
        {36, palette::kText, kUiBoldFont, TextAnchor::MiddleRight});

    // Row 2: undo, redo, clear the undo history, back to the photo as placed at the left; close
    // at the right.
    // Five of them and the margins fit the narrowest home the menu has: a phone's 966 units, and
    // the wide dock's least width (940).
    ButtonLook chip;
    chip.size = {160, 150};
    chip.cornerRadius = 32;
    chip.iconSize = 60;
    chip.captionSize = 30;
    const float y = 8 + chip.size.y * 0.5f;
    float x = kMargin + chip.size.x * 0.5f;
    auto next = [&]() {
        const Placement at = Placement::At({0, 0}, {x, y}, chip.size);
        x += chip.size.x + 16;
        return at;
    };
    e.undo = &ButtonOf(IconButton(scene, m, "UndoButton", next(), icons::kUndo, "Undo", chip));
    e.redo = &ButtonOf(IconButton(scene, m, "RedoButton", next(), icons::kRedo, "Redo", chip));
    // Keeps the current look and forgets the steps before it: say so, not "Reset".
    e.reset = &ButtonOf(IconButton(scene, m, "ResetButton", next(), icons::kHistory, "Clear undo", chip));
    e.restore = &ButtonOf(IconButton(scene, m, "RestorePhotoButton", next(), icons::kBackupRestore, "Original", chip));
    ButtonLook close = chip;
    close.background = palette::kAccent;
    close.iconColor = close.captionColor = palette::kText;
    e.closeEraser = &ButtonOf(IconButton(scene, m, "CloseEraserButton",
        Placement::At({1, 0}, {-(kMargin + chip.size.x * 0.5f), y}, chip.size), icons::kClose, "Close", close));
    m->SetActive(false);
}

void BuildDeleteArea(Scene& scene, Editor& e)
{
    // Over the tool bar while a layer is dragged; the bin is the drop target.
    Image& area = Panel(scene, e.canvas, "DeleteArea", Placement::Band(0, kBottomBarHeight), Color(0.16f, 0.05f, 0.08f, 1));
    area.raycastTarget = false;
    Label(scene, &area.Object(), "DeleteAreaCaption", Placement::Band(1, 70, -14), "Drop here to delete",
        {32, Color(1, 0.8f, 0.82f, 1), kUiFont, TextAnchor::MiddleCenter});
    Image& bin = Panel(scene, &area.Object(), "DeleteTarget", Placement::At({0.5f, 0}, {0, 24 + 95}, {190, 190}),
        palette::kDanger, PaintDisc(128));
    Label(scene, &bin.Object(), "DeleteTargetIcon", Placement::Stretch(), icons::kDelete,
        {88, Color::White(), kIconFont, TextAnchor::MiddleCenter});
    e.deleteArea = &area.Object();
    e.deleteTarget = &bin.Object();
    area.Object().SetActive(false);
}

void BuildMagnifier(Scene& scene, Editor& e)
{
    // The magnifier moves its box between the right corners of the area between the bars, away
    // from the finger, so it never covers the top bar's buttons or the tool menus.
    SceneObject* area = e.composition ? e.composition->Parent() : e.canvas;
    RawImage& box = Box(scene, area, "ZoomBox", Placement::At({1, 1}, {-10, -10}, {300, 300}, {1, 1}))
                        .AddComponent<RawImage>();
    box.raycastTarget = false;
    const Color edge(1, 1, 1, 0.85f);
    Panel(scene, &box.Object(), "ZoomBoxTop", Placement::Band(1, 4), edge).raycastTarget = false;
    Panel(scene, &box.Object(), "ZoomBoxBottom", Placement::Band(0, 4), edge).raycastTarget = false;
    Placement side = Placement::Stretch();
    side.anchorMax = {0, 1};
    side.pivot = {0, 0.5f};
    side.size = {4, 0};
    Panel(scene, &box.Object(), "ZoomBoxLeft", side, edge).raycastTarget = false;
    side.anchorMin = {1, 0};
    side.anchorMax = {1, 1};
    side.pivot = {1, 0.5f};
    Panel(scene, &box.Object(), "ZoomBoxRight", side, edge).raycastTarget = false;
    SceneObject& holder = scene.CreateObject("TouchZoom", e.canvas);
    e.zoom = &holder.AddComponent<TouchZoom>();
    e.zoom->zoomBoxTransform = &box.Rect();
    e.zoom->zoomBoxRawImage = &box;
    e.zoom->touchArea = e.composition;
    // Started and stopped with the eraser; the box shows only while a finger is down.
    e.zoom->SetEnabled(false);
    box.Object().SetActive(false);
}

Editor BuildEditorCanvas(Scene& scene)
{
    Editor e;
    e.canvas = &ScaledCanvas(scene, "EditorCanvas", 0);
    Panel(scene, e.canvas, "EditorBackdrop", Placement::Stretch(), palette::kEditorBackdrop).raycastTarget = false;
    BuildComposition(scene, e);
    BuildTopBar(scene, e);
    BuildToolBar(scene, e);
    BuildEraserMenu(scene, e);
    BuildDeleteArea(scene, e);
    BuildMagnifier(scene, e);
    return e;
}

// Material Design Icons glyphs the shared list does not have.
namespace glyph {
inline constexpr const char* kContentSave = "\uf193";
inline constexpr const char* kFolderUpload = "\uf259";
inline constexpr const char* kPlay = "\uf40a";
} // namespace glyph

struct MainMenuParts {
    SceneObject* canvas = nullptr;
    SceneObject* preview = nullptr;
    SceneObject* continueCard = nullptr;
    RawImage* continueThumbnail = nullptr;
    Button* continueButton = nullptr;
    Button* deleteDraft = nullptr;
    Button* openProject = nullptr;
    Button* gallery = nullptr;
    Button* shareApp = nullptr;
    Button* rate = nullptr;
    Button* website = nullptr;
    Button* about = nullptr;
    Button* closeAbout = nullptr;
    SceneObject* aboutPanel = nullptr;
};

// The start screen's column, in canvas units: the title's top under the promotion card (24 +
// 120 + a gap), and the centres of the chips, the project link and the photo button up from the
// bottom edge.
constexpr float kMenuTitleTop = 180;
constexpr float kMenuRoundButton = 132;
constexpr float kMenuChipsY = 176;
constexpr float kMenuLinkHeight = 132;
constexpr float kMenuLinkY = kMenuChipsY + 80 + 12 + kMenuLinkHeight * 0.5f;
constexpr float kMenuGalleryY = kMenuLinkY + kMenuLinkHeight * 0.5f + 16 + 85;

MainMenuParts BuildMainMenuCanvas(Scene& scene)
{
    MainMenuParts m;
    m.canvas = &ScaledCanvas(scene, "MainMenuCanvas", 10);
    SceneObject* c = m.canvas;
    // Opaque and a hit target, so nothing of the editor under it takes a press.
    Panel(scene, c, "MainMenuBackdrop", Placement::Stretch(), Color::White(), PaintMenuBackdropPicture());

    // The title under the promotion card's place at the top; the buttons stacked up from the
    // bottom edge in fixed steps, so a squat window (a square one, say) keeps them apart; the
    // preview takes what is left between.
    Placement title = Placement::Band(1, 130, -kMenuTitleTop);
    title.pivot = {0.5f, 1};
    title.size.x = -2 * kMargin;
    Label(scene, c, "ProductTitle", title, "Montage Studio", {92, palette::kText, kUiBoldFont, TextAnchor::MiddleCenter})
        .Object()
        .AddComponent<TextFit>();
    Placement tagline = Placement::Band(1, 70, -(kMenuTitleTop + 130 + 30));
    tagline.pivot = {0.5f, 1};
    tagline.size.x = -2 * kMargin;
    Label(scene, c, "Tagline", tagline, "Put your face in the picture",
        {40, palette::kMutedText, kUiFont, TextAnchor::MiddleCenter})
        .Object()
        .AddComponent<TextFit>();

    // A preview of what the app makes: a costume and a backdrop of the catalogue with a face in it.
    Placement previewArea = Placement::Stretch();
    previewArea.anchorMin = {0.12f, 0};
    previewArea.anchorMax = {0.88f, 1};
    previewArea.position.y = (kMenuGalleryY + 85 + 60 - (kMenuTitleTop + 130 + 30 + 70 + 40)) * 0.5f;
    previewArea.size.y = -(kMenuGalleryY + 85 + 60) - (kMenuTitleTop + 130 + 30 + 70 + 40);
    SceneObject& area = Box(scene, c, "PreviewArea", previewArea);
    SceneObject& preview = Box(scene, &area, "Preview", Placement::Stretch());
    auto& fitter = preview.AddComponent<AspectRatioFitter>();
    fitter.aspectMode = AspectMode::FitInParent;
    fitter.aspectRatio = kCompositionAspect;
    preview.AddComponent<RectMask>();
    // The sample montage, once it is loaded; a faint card until then.
    Image& sample = Panel(scene, &preview, "PreviewPicture", Placement::Stretch(), Color(1, 1, 1, 0.08f));
    sample.raycastTarget = false;
    preview.AddComponent<StartSample>().image = &sample;
    // Toasts keep clear of the pictures, and so of their faces, where they can.
    preview.AddComponent<ToastKeepClear>();
    m.preview = &preview;

    // In the preview's place when a draft can be continued: its thumbnail, Continue, delete.
    SceneObject& card = Box(scene, &area, "ContinueCard", Placement::Stretch());
    m.continueCard = &card;
    SceneObject& shotArea = Box(scene, &card, "ContinueThumbnailArea", Placement::Stretch({0, 152}, {0, 0}));
    SceneObject& shot = Box(scene, &shotArea, "ContinueThumbnail", Placement::Stretch());
    auto& shotFitter = shot.AddComponent<AspectRatioFitter>();
    shotFitter.aspectMode = AspectMode::FitInParent;
    shotFitter.aspectRatio = kCompositionAspect;
    m.continueThumbnail = &shot.AddComponent<RawImage>();
    m.continueThumbnail->raycastTarget = false;
    shot.AddComponent<ToastKeepClear>();
    ButtonLook resume;
    resume.size = {420, 132};
    resume.cornerRadius = 66;
    resume.background = palette::kAccent;
    resume.iconSize = 56;
    resume.captionSize = 40;
    resume.captionColor = palette::kText;
    resume.captionBeside = true;
    // Both hang on the thumbnail, not the card's corners: where the thumbnail's shape leaves the
    // card wider or taller than the picture, they stay with the picture they act on.
    m.continueButton = &ButtonOf(IconButton(scene, &shot, "ContinueButton",
        Placement::At({0.5f, 0}, {0, -(16 + resume.size.y * 0.5f)}, resume.size), glyph::kPlay, "Continue", resume));
    ButtonLook small;
    small.size = {kMenuRoundButton, kMenuRoundButton};
    small.cornerRadius = kMenuRoundButton * 0.5f;
    small.iconSize = 60;
    m.deleteDraft = &ButtonOf(IconButton(scene, &shot, "DeleteDraftButton", Placement::At({1, 1}, {-16, -16}, small.size, {1, 1}),
        icons::kDelete, "", small));
    card.SetActive(false);

    ButtonLook big;
    big.size = {760, 170};
    big.cornerRadius = 85;
    big.background = palette::kAccent;
    big.iconSize = 76;
    big.captionSize = 50;
    big.captionColor = palette::kText;
    big.captionBeside = true;
    SceneObject& gallery = IconButton(scene, c, "GalleryButton", Placement::At({0.5f, 0}, {0, kMenuGalleryY}, big.size),
        icons::kImageMultiple, "Choose a photo", big);
    m.gallery = &ButtonOf(gallery);
    // A quiet link under it: a project file saved earlier. Small letters, but a full finger's
    // height to press.
    ButtonLook link;
    link.size = {400, kMenuLinkHeight};
    link.background = Color(0, 0, 0, 0);
    link.iconSize = 44;
    link.iconBox = 84;
    link.captionSize = 34;
    link.captionBeside = true;
    m.openProject = &ButtonOf(IconButton(scene, c, "OpenProjectButton", Placement::At({0.5f, 0}, {0, kMenuLinkY}, link.size),
        glyph::kFolderUpload, "Open a project", link));

    ButtonLook chip;
    chip.size = {220, 160};
    chip.cornerRadius = 36;
    chip.iconSize = 60;
    chip.captionSize = 32;
    m.shareApp = &ButtonOf(IconButton(scene, c, "ShareAppButton", Placement::At({0.5f, 0}, {-250, kMenuChipsY}, chip.size),
        icons::kShareVariant, "Share app", chip));
    m.rate = &ButtonOf(IconButton(scene, c, "RateButton", Placement::At({0.5f, 0}, {0, kMenuChipsY}, chip.size),
        icons::kStar, "Rate us", chip));
    m.website = &ButtonOf(IconButton(scene, c, "WebsiteButton", Placement::At({0.5f, 0}, {250, kMenuChipsY}, chip.size),
        icons::kWeb, "Website", chip));

    // 132 units: 44 CSS pixels on the narrowest phone's canvas.
    ButtonLook round;
    round.size = {kMenuRoundButton, kMenuRoundButton};
    round.cornerRadius = kMenuRoundButton * 0.5f;
    round.iconSize = 64;
    const Vector2 corner{-(kMargin + kMenuRoundButton * 0.5f), -(kMargin + kMenuRoundButton * 0.5f)};
    m.about = &ButtonOf(IconButton(scene, c, "AboutButton", Placement::At({1, 1}, corner, round.size),
        icons::kInformationOutline, "", round));

    // The about screen: credits for every bundled asset.
    Image& about = Panel(scene, c, "AboutPanel", Placement::Stretch(), palette::kScrim);
    m.aboutPanel = &about.Object();
    // Inset on both sides so the title keeps clear of the close button.
    Placement aboutTitle = Placement::Band(1, 120, -(kMargin + 20));
    aboutTitle.size.x = -2 * (kMargin + kMenuRoundButton + 16);
    Label(scene, m.aboutPanel, "AboutTitle", aboutTitle, "About",
        {64, palette::kText, kUiBoldFont, TextAnchor::MiddleCenter});
    TextLabel& credits = Label(scene, m.aboutPanel, "AboutCredits", Placement::Stretch({72, 200}, {-72, -220}),
        AboutCreditsText(), {34, palette::kText, kUiFont, TextAnchor::UpperLeft});
    credits.lineSpacing = 1.15f;
    m.closeAbout = &ButtonOf(IconButton(scene, m.aboutPanel, "CloseAboutButton",
        Placement::At({1, 1}, corner, round.size), icons::kClose, "", round));
    m.aboutPanel->SetActive(false);
    return m;
}

// A catalogue item's full picture for a restored montage. The catalogue is read as the app
// starts: until it is (a few frames, in the browser a fetch), the request waits, for ten
// seconds at most.
void LoadCatalogueItem(Scene& scene, CatalogueItemName name, std::function<void(std::shared_ptr<Picture>)> done, int tries)
{
    const CatalogueKind kind = name.kind == "outfit" ? CatalogueKind::Outfit
                             : name.kind == "backdrop" ? CatalogueKind::Backdrop
                                                        : CatalogueKind::Sticker;
    auto* library = scene.FindObjectOfType<CatalogueLibrary>(IncludeInactive::Yes);
    if ((!library || library->Groups(kind).empty()) && tries < 600) {
        MainThread::Post([&scene, name = std::move(name), done = std::move(done), tries]() mutable {
            LoadCatalogueItem(scene, std::move(name), std::move(done), tries + 1);
        });
        return;
    }
    CatalogueEntry* entry = library ? library->Find(kind, name.id) : nullptr;
    if (!entry) {
        done(nullptr);
        return;
    }
    library->RequestFull(*entry, std::move(done));
}

} // namespace

const EditorSceneSettings& EditorSettings()
{
    static const EditorSceneSettings settings{StorePageUrl, "https://montage.studio/"};
    return settings;
}

const char* AboutCreditsText()
{
    return "Montage Studio puts your photo under a costume frame, over a background.\n\n"
           "Icons: Material Design Icons, by Austin Andrews and contributors, including icons by Google. "
           "The font is licensed under the SIL Open Font License 1.1; the icons under Creative Commons "
           "Attribution (CC BY).\n\n"
           "Text: DejaVu Sans, by the DejaVu fonts team, from the Bitstream Vera fonts. Free licence "
           "that allows use, change and redistribution (Bitstream Vera licence, Arev additions public "
           "domain).\n\n"
           "Face detection: MediaPipe BlazeFace, by Google, converted to ONNX by Katsuya Hyodo and "
           "Keijiro Takahashi; Apache License 2.0.\n\n"
           "The start screen's sample face: the astronaut Eileen Collins, NASA, public domain.\n\n"
           "The main menu's backdrop and the controls' shapes are drawn by Montage Studio's own code.";
}

void BuildEditorScene(Scene& scene)
{
    EnsureAppFonts();
    // Singletons first: the ads coordinator and the analytics manager keep the first copy for the
    // app's life; the later copies a reload brings remove themselves at creation.
    scene.CreateObject("AdsManager").AddComponent<AdsManager>();
    scene.CreateObject("FirebaseManager").AddComponent<FirebaseManager>();
    scene.CreateObject("FacebookInit").AddComponent<FacebookInit>();
    scene.CreateObject("Haptics").AddComponent<Haptics>();
    scene.CreateObject("EventSystem").AddComponent<EventSystem>();

    Editor e = BuildEditorCanvas(scene);

    // The components without a place of their own in the canvases. The drop test is created
    // before the gesture controller and runs before it by its execution order too.
    SceneObject& drop = scene.CreateObject("DeleteDropDetect");
    auto& deleteDrop = drop.AddComponent<DeleteDropDetect>();
    deleteDrop.toolDelete = e.deleteTarget;
    deleteDrop._raycaster = e.canvas->GetComponent<GraphicRaycaster>();

    auto& importer = scene.CreateObject("PhotoImportFromGallery").AddComponent<PhotoImportFromGallery>();
    importer.loadingIndicator = &BuildPhotoLoadingIndicator(scene, *e.canvas);

    // The user photo's controller: gestures, placement and the eraser on one object.
    SceneObject& userPhoto = scene.CreateObject("UserImageController");
    auto& controller = userPhoto.AddComponent<TouchImageController>();
    auto& placer = userPhoto.AddComponent<SetUserImage>();
    placer.userImage = e.userImage;
    placer.photoImportFromGallery = &importer;
    auto& eraser = userPhoto.AddComponent<EraserTool>();
    eraser.imageToErase = e.userImage;
    eraser.sizeSlider = e.brushSlider;
    eraser.sizeText = e.brushSizeText;
    eraser.eraserCursor = e.cursor;
    eraser.mainSection = &e.composition->Rect();
    eraser.useZoom = true;
    eraser.zoomBox = e.zoom;

    auto& prominent = scene.CreateObject("UserImageProminent").AddComponent<UserImageProminent>();
    prominent.bgImage = e.background;
    prominent.fgImage = e.foreground;
    prominent.stickersContainer = e.stickers;
    prominent.darkColor = Color(0.45f, 0.45f, 0.5f, 1);

    // One history for every edit; while the eraser is open its Undo and Redo are the eraser's.
    SceneObject& historyObject = scene.CreateObject("EditHistory");
    auto& history = historyObject.AddComponent<EditHistory>();
    history.eraserTool = &eraser;
    auto& historyButtons = historyObject.AddComponent<HistoryButtons>();
    historyButtons.history = &history;
    historyButtons.undo = e.historyUndo;
    historyButtons.redo = e.historyRedo;
    e.historyUndo->onClick.AddPersistentCall(&history, "Undo");
    e.historyRedo->onClick.AddPersistentCall(&history, "Redo");

    // Named for the back dialog's reply, which calls GoToMainMenu on this object.
    auto& panel = scene.CreateObject("ToolsPanel").AddComponent<ToolsPanel>();
    panel.eraserTool = &eraser;
    panel.eraserToolMenu = e.eraserMenu;
    panel.userImageProminent = &prominent;
    panel.deleteArea = e.deleteArea;
    panel.touchImageController = &controller;
    panel.userImage = e.userImage;

    e.back->onClick.AddPersistentCall(&panel, "BackButton");
    e.replacePhoto->onClick.AddPersistentCall(&placer, "Select");
    e.eraser->onClick.AddPersistentCall(&panel, "OpenEraser");
    e.closeEraser->onClick.AddPersistentCall(&panel, "CloseEraser");
    e.undo->onClick.AddPersistentCall(&eraser, "Undo");
    e.redo->onClick.AddPersistentCall(&eraser, "Redo");
    e.reset->onClick.AddPersistentCall(&eraser, "Reset");
    e.restore->onClick.AddPersistentCall(&eraser, "RestorePlaced");

    // The later tools add their menus, buttons and bindings to the editor canvas.
    BuildCatalogueUi(scene, *e.canvas);
    BuildExportUi(scene, *e.canvas);
    BuildToolsUi(scene, *e.canvas);
    BuildFaceFitUi(scene, *e.canvas);
    BuildCutoutUi(scene, *e.canvas);
    BuildCropUi(scene, *e.canvas);

    // The main menu over it all.
    MainMenuParts m = BuildMainMenuCanvas(scene);
    auto& menu = scene.CreateObject("MainMenu").AddComponent<MainMenu>();
    menu.mainMenuCanvas = m.canvas;
    menu.setUserImage = &placer;
    menu.photoImportFromGallery = &importer;
    m.gallery->onClick.AddPersistentCall(&menu, "OnClicKGalleryButton");
    m.shareApp->onClick.AddPersistentCall(&menu, "ShareApp");
    m.rate->onClick.AddPersistentCall(&menu, "OpenURL", EditorSettings().rateUrl);
    m.website->onClick.AddPersistentCall(&menu, "OpenURL", EditorSettings().websiteUrl);
    auto& aboutToggle = m.canvas->AddComponent<PanelToggle>();
    aboutToggle.target = m.aboutPanel;
    m.about->onClick.AddPersistentCall(&aboutToggle, "Show");
    m.closeAbout->onClick.AddPersistentCall(&aboutToggle, "Hide");

    if (auto* faceFit = scene.FindObjectOfType<FaceFit>(IncludeInactive::Yes)) {
        auto& face = faceFit->Object().AddComponent<FaceOpeningKeepClear>();
        face.faceFit = faceFit;
        face.coveredBy = {m.canvas, scene.FindObject("ExportMenu", IncludeInactive::Yes)};
    }
    auto& keys = scene.CreateObject("KeyboardShortcuts").AddComponent<KeyboardShortcuts>();
    keys.aboutPanel = m.aboutPanel;
    if (auto* crop = scene.FindObjectOfType<CropPanel>(IncludeInactive::Yes)) {
        Ref<CropPanel> cropPanel = crop;
        keys.sheets.push_back({crop->panel, [cropPanel] { if (CropPanel* c = cropPanel.Get()) c->Cancel(); },
            [cropPanel] { if (CropPanel* c = cropPanel.Get()) c->Apply(); }});
    }
    // The draft and project files; a project is saved from the tool bar's end.
    auto& keeper = scene.CreateObject("DraftKeeper").AddComponent<DraftKeeper>();
    keeper.mainMenuCanvas = m.canvas;
    keeper.continueCard = m.continueCard;
    keeper.continueThumbnail = m.continueThumbnail;
    keeper.menuPreview = m.preview;
    keeper.composition = &e.composition->Rect();
    // Layers from the catalogue are kept by item; their pictures come back from the catalogue.
    keeper.catalogueItemOf = [&scene](const Picture* picture, const PixelImage* pixels) -> std::optional<CatalogueItemName> {
        auto* library = scene.FindObjectOfType<CatalogueLibrary>(IncludeInactive::Yes);
        const CatalogueEntry* entry = !library ? nullptr : picture ? library->EntryOf(picture) : library->EntryOfPixels(pixels);
        if (!entry || entry->item.id.empty())
            return std::nullopt;
        return CatalogueItemName{CatalogueKindName(entry->kind), entry->item.id};
    };
    keeper.loadCatalogueItem = [&scene](const CatalogueItemName& name, std::function<void(std::shared_ptr<Picture>)> done) {
        LoadCatalogueItem(scene, name, std::move(done), 0);
    };
    m.continueButton->onClick.AddPersistentCall(&keeper, "Continue");
    m.deleteDraft->onClick.AddPersistentCall(&keeper, "DeleteDraft");
    m.openProject->onClick.AddPersistentCall(&keeper, "OpenProject");
    // "Save project" sits in the export menu's top bar, left of Done and the size: where a finished montage
    // is kept. The montage is autosaved as the draft meanwhile.
    if (SceneObject* exportBar = scene.FindObject("ExportTopBar", IncludeInactive::Yes)) {
        ButtonLook pill;
        pill.size = {220, 100};
        pill.cornerRadius = 50;
        pill.iconSize = 50;
        // A slim icon box leaves the caption room for the whole word.
        pill.iconBox = 64;
        pill.captionSize = 34;
        pill.captionColor = palette::kText;
        pill.captionBeside = true;
        SceneObject& saveProject = IconButton(scene, exportBar, "SaveProjectButton",
            Placement::At({1, 0.5f}, {-(kMargin + 240 + 16 + 250 + 16), 0}, pill.size, {1, 0.5f}), glyph::kContentSave, "Project", pill);
        ButtonOf(saveProject).onClick.AddPersistentCall(&keeper, "SaveProject");
        // The caption says "Saving…" while the file is made.
        if (SceneObject* caption = saveProject.FindInChildren("SaveProjectButtonCaption"))
            keeper.projectCaption = caption->GetComponent<TextLabel>();
    }

    // The promotion boxes: one on the main menu, one under the credits.
    BuildPromotionUi(scene, *m.canvas);

    // Last, so every canvas is complete: the layouts of wide screens.
    BuildWideLayouts(scene);
}

} // namespace studio
