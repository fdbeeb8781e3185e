#include "Scene/ExportUi.h"

#include "Scene/AppFonts.h"
#include "Scene/SceneWidgets.h"
#include "Scene/TextFit.h"
#include "Scripts/CanvasScalerAdjuster.h"
#include "Scripts/DeviceChecker.h"
#include "Scripts/Movement/ScaleRotateWithGrabAndDrag.h"
#include "Scripts/ToolCursor.h"
#include "Scripts/PhotoExport.h"
#include "Scripts/PhotoExportMenu.h"
#include "Scripts/RateUs/RateUs.h"
#include "Scripts/RateUs/RateUsPrompt.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/ToastKeepClear.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextLabel.h"

#include <string_view>

namespace studio {

namespace {

// Glyphs of the icon font that only the export uses.
namespace glyphs {
constexpr const char* kWhatsApp = "\uf5a3";
constexpr const char* kFacebook = "\uf20c";
constexpr const char* kInstagram = "\uf2fe";
constexpr const char* kMusicNote = "\uf387";
constexpr const char* kCheckCircle = "\uf5e0";
constexpr const char* kContentSave = "\uf193";
constexpr const char* kImage = "\uf2e9";
} // namespace glyphs

// Between the editor (0) and the main menu (10).
constexpr int kExportCanvasOrder = 5;
// Canvas units at the reference resolution of 1080 x 1920, as the editor's.
constexpr float kTopBarHeight = 150;
constexpr float kMargin = 24;
// The preview as built, at the composition's 3:4; tablets get the taller box of
// ChangeSizeOfExportedImageIfTablet, in which the picture keeps its aspect. Once the screen's
// shape is known, the export canvas's layout gives it the room the screen has (WideLayoutUi).
constexpr Vector2 kPreviewSize { 285, 380 };
constexpr Vector2 kPreviewPosition { 0, -650 };

const Color kSaved { 0.30f, 0.82f, 0.52f, 1 };

struct ShareButtonSpec {
    const char* target;
    const char* name;
    const char* glyph;
    const char* caption;
    Color iconColor;
};

const ShareButtonSpec kShareButtons[] = {
    { "WhatsApp", "ShareWhatsAppButton", glyphs::kWhatsApp, "WhatsApp", Color(0.15f, 0.83f, 0.40f, 1) },
    { "Facebook", "ShareFacebookButton", glyphs::kFacebook, "Facebook", Color(0.25f, 0.55f, 1.0f, 1) },
    { "Instagram", "ShareInstagramButton", glyphs::kInstagram, "Instagram", Color(0.93f, 0.33f, 0.50f, 1) },
    // The X mark is a bold letter of the UI font: the icon font predates it.
    { "X", "ShareXButton", nullptr, "X", palette::kText },
    { "Tiktok", "ShareTiktokButton", glyphs::kMusicNote, "TikTok", Color(0.15f, 0.92f, 0.93f, 1) },
    { "Other", "ShareOtherButton", icons::kShareVariant, "More", palette::kText },
};

SceneObject* Require(const SceneObject& root, std::string_view name)
{
    SceneObject* found = root.FindInChildren(name);
    if (!found)
        Log::Error("The export found no \"{}\" in the editor canvas.", name);
    return found;
}

SceneObject& ExportCanvas(Scene& scene)
{
    SceneObject& root = scene.CreateObject("ExportMenuCanvas");
    root.AddComponent<Canvas>().sortingOrder = kExportCanvasOrder;
    auto& scaler = root.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = { 1080, 1920 };
    scaler.matchWidthOrHeight = 0.5f;
    root.AddComponent<GraphicRaycaster>();
    root.AddComponent<CanvasScalerAdjuster>().canvasScaler = &scaler;
    return root;
}

// Over the editor's tool bar, so it never lies inside the captured composition and no tool
// takes a press while the picture is saved (or a photo loads).
SceneObject& BuildBusyIndicator(Scene& scene, SceneObject& canvas, const SceneObject* toolBar, const std::string& name,
    const char* glyph, const char* caption)
{
    Image& panel = Panel(scene, &canvas, name, Placement::Band(0, 300), palette::kBar);
    if (toolBar) {
        const UiRect& bar = toolBar->Rect();
        UiRect& r = panel.Rect();
        r.anchorMin = bar.anchorMin;
        r.anchorMax = bar.anchorMax;
        r.pivot = bar.pivot;
        r.anchoredPosition = bar.anchoredPosition;
        r.sizeDelta = bar.sizeDelta;
    }
    SceneObject* p = &panel.Object();
    Panel(scene, p, name + "Line", Placement::Band(1, 2), palette::kAccentSoft).raycastTarget = false;
    Label(scene, p, name + "Icon", Placement::At({ 0.5f, 0.5f }, { -230, 0 }, { 90, 90 }), glyph,
        { 64, palette::kAccent, kIconFont, TextAnchor::MiddleCenter });
    Label(scene, p, name + "Caption", Placement::At({ 0.5f, 0.5f }, { 40, 0 }, { 440, 90 }), caption,
        { 40, palette::kText, kUiBoldFont, TextAnchor::MiddleLeft });
    Label(scene, p, name + "Progress", Placement::At({ 0.5f, 0.5f }, { 40, -70 }, { 440, 50 }), "",
        { 30, palette::kMutedText, kUiFont, TextAnchor::MiddleLeft });
    p->SetActive(false);
    return *p;
}

SceneObject& BuildSavingIndicator(Scene& scene, SceneObject& canvas, const SceneObject* toolBar)
{
    return BuildBusyIndicator(scene, canvas, toolBar, "SavingText", glyphs::kContentSave, "Saving to gallery\u2026");
}

struct ExportMenuParts {
    SceneObject* menu = nullptr;
    Image* preview = nullptr;
    TextLabel* savedText = nullptr;
    Button* back = nullptr;
    Button* done = nullptr;
    Button* size = nullptr;
    TextLabel* sizeText = nullptr;
    std::vector<std::pair<Button*, const char*>> shares;
};

ExportMenuParts BuildExportMenu(Scene& scene, SceneObject& canvas)
{
    ExportMenuParts parts;
    // Opaque and a hit target: the editor under it takes no press while the menu is open.
    Image& backdrop = Panel(scene, &canvas, "ExportMenu", Placement::Stretch(), palette::kEditorBackdrop);
    SceneObject* m = &backdrop.Object();
    parts.menu = m;

    Image& bar = Panel(scene, m, "ExportTopBar", Placement::Band(1, kTopBarHeight), palette::kBar);
    SceneObject* top = &bar.Object();
    Panel(scene, top, "ExportTopBarLine", Placement::Band(0, 2), palette::kBarLine).raycastTarget = false;
    ButtonLook round;
    round.size = { 112, 112 };
    round.cornerRadius = 56;
    round.iconSize = 60;
    parts.back = IconButton(scene, top, "ExportBackButton", Placement::At({ 0, 0.5f }, { kMargin + 56, 0 }, round.size),
        icons::kArrowLeft, "", round)
                     .GetComponent<Button>();
    // Between the back button and the buttons at the right (Done, the size and the project,
    // which the editor adds: 240 + 250 + 220 units and their gaps). A phone too narrow for the
    // word leaves it out: "Share to" over the tiles says it too.
    Placement title = Placement::Stretch({ kMargin + 136, 0 }, { -(kMargin + 240 + 16 + 250 + 16 + 220 + 16), 0 });
    title.anchorMin.y = title.anchorMax.y = 0.5f;
    title.size.y = 100;
    title.position.y = 0;
    Label(scene, top, "ExportTitle", title, "Share", { 46, palette::kText, kUiBoldFont, TextAnchor::MiddleLeft })
        .Object()
        .AddComponent<TextFit>()
        .hideBelow = 0.8f;
    ButtonLook done;
    done.size = { 240, 100 };
    done.cornerRadius = 50;
    done.iconSize = 50;
    done.captionSize = 34;
    done.captionColor = palette::kText;
    done.captionBeside = true;
    done.background = palette::kAccent;
    parts.done = IconButton(scene, top, "DoneButton",
        Placement::At({ 1, 0.5f }, { -kMargin, 0 }, done.size, { 1, 0.5f }), icons::kCheck, "Done", done)
                     .GetComponent<Button>();
    // The export size, chosen once here and kept for every later export.
    ButtonLook size = done;
    size.background = palette::kChip;
    size.size = { 250, 100 };
    // A slim icon box, as the project button's, so "Size: Screen" keeps a readable size.
    size.iconBox = 64;
    SceneObject& sizeButton = IconButton(scene, top, "ExportSizeButton",
        Placement::At({ 1, 0.5f }, { -(kMargin + done.size.x + 16), 0 }, size.size, { 1, 0.5f }), icons::kImageMultiple,
        "Size: Best", size);
    parts.size = sizeButton.GetComponent<Button>();
    if (SceneObject* caption = sizeButton.FindInChildren("ExportSizeButtonCaption"))
        parts.sizeText = caption->GetComponent<TextLabel>();

    Label(scene, m, "ExportSavedIcon", Placement::At({ 0.5f, 1 }, { 0, -250 }, { 100, 100 }), glyphs::kCheckCircle,
        { 84, kSaved, kIconFont, TextAnchor::MiddleCenter });
    // Two lines tall and as wide as the screen: a download's line names the file, which wraps
    // onto the second.
    Placement savedAt = Placement::Band(1, 110, -355);
    savedAt.pivot = { 0.5f, 0.5f };
    savedAt.size.x = -2 * kMargin;
    parts.savedText = &Label(scene, m, "ExportSavedText", savedAt,
        "Saved to your gallery", { 38, palette::kMutedText, kUiFont, TextAnchor::MiddleCenter });

    Image& preview
        = Panel(scene, m, "ExportedImage", Placement::At({ 0.5f, 1 }, kPreviewPosition, kPreviewSize), Color::White());
    preview.preserveAspect = true;
    preview.raycastTarget = false;
    // The picture a person came to see: the export's toasts go beside it where they can.
    preview.Object().AddComponent<ToastKeepClear>();
    parts.preview = &preview;

    Label(scene, m, "ShareToText", Placement::At({ 0.5f, 1 }, { 0, -1000 }, { 900, 60 }), "Share to",
        { 38, palette::kMutedText, kUiBoldFont, TextAnchor::MiddleCenter });
    ButtonLook tile;
    tile.size = { 280, 220 };
    tile.cornerRadius = 40;
    tile.iconSize = 100;
    tile.captionSize = 32;
    tile.captionColor = palette::kText;
    for (size_t i = 0; i < std::size(kShareButtons); ++i) {
        const ShareButtonSpec& s = kShareButtons[i];
        const float x = (static_cast<float>(i % 3) - 1) * (tile.size.x + 24);
        const float y = -1150 - static_cast<float>(i / 3) * (tile.size.y + 24);
        ButtonLook look = tile;
        look.iconColor = s.iconColor;
        SceneObject& button = IconButton(scene, m, s.name, Placement::At({ 0.5f, 1 }, { x, y }, tile.size),
            s.glyph ? s.glyph : "X", s.caption, look);
        if (!s.glyph)
            if (SceneObject* icon = button.FindInChildren(std::string(s.name) + "Icon"))
                if (auto* label = icon->GetComponent<TextLabel>())
                    label->font = kUiBoldFont;
        parts.shares.emplace_back(button.GetComponent<Button>(), s.target);
    }
    m->SetActive(false);
    return parts;
}

} // namespace

SceneObject& BuildPhotoLoadingIndicator(Scene& scene, SceneObject& editorCanvas)
{
    return BuildBusyIndicator(
        scene, editorCanvas, editorCanvas.FindInChildren("ToolBar"), "LoadingPhoto", glyphs::kImage, "Loading photo\u2026");
}

void BuildExportUi(Scene& scene, SceneObject& editorCanvas)
{
    SceneObject* exportButton = Require(editorCanvas, "ExportButton");
    SceneObject* markers[] = { Require(editorCanvas, "TopLeftMarker"), Require(editorCanvas, "TopRightMarker"),
        Require(editorCanvas, "BottomLeftMarker") };

    // Named for the rating dialog's reply, which calls RateCallback on this object.
    SceneObject& rate = scene.CreateObject("RateUsPrompt");
    auto& prompt = rate.AddComponent<RateUsPrompt>();
    rate.AddComponent<RateUs>();

    SceneObject& canvas = ExportCanvas(scene);
    SceneObject& saving = BuildSavingIndicator(scene, canvas, editorCanvas.FindInChildren("ToolBar"));
    ExportMenuParts parts = BuildExportMenu(scene, canvas);
    auto& menu = parts.menu->AddComponent<PhotoExportMenu>();
    menu.image = parts.preview;
    menu.rateUsPrompt = &prompt;
    menu.savedText = parts.savedText;
    for (auto& [button, target] : parts.shares)
        button->onClick.AddPersistentCall(&menu, "Share", target);
    parts.back->onClick.AddPersistentCall(&menu, "BackButton");
    parts.done->onClick.AddPersistentCall(&menu, "DoneButton");
    parts.size->onClick.AddPersistentCall(&menu, "ToggleExportResolution");
    menu.exportSizeText = parts.sizeText;

    scene.CreateObject("DeviceChecker").AddComponent<ChangeSizeOfExportedImageIfTablet>().exportedImageRect
        = &parts.preview->Rect();

    auto& photoExport = scene.CreateObject("PhotoExport").AddComponent<PhotoExport>();
    photoExport.topLeft = markers[0];
    photoExport.topRight = markers[1];
    photoExport.bottomLeft = markers[2];
    photoExport.photoExportMenu = &menu;
    photoExport.savingText = &saving;
    if (SceneObject* progress = saving.FindInChildren("SavingTextProgress"))
        photoExport.progressText = progress->GetComponent<TextLabel>();
    for (const char* layer : { "Background", "UserImageContainer", "Foreground", "StickersContainer", "TextContainer" })
        if (SceneObject* object = Require(editorCanvas, layer))
            photoExport.layers.emplace_back(object);
    if (SceneObject* user = editorCanvas.FindInChildren("UserImageContainer"))
        photoExport.userPhoto = user->GetComponent<RawImage>();
    // Handles, outlines and the brush ring belong to the editing, never to the picture.
    photoExport.leaveOut = [](const SceneObject& object) {
        return object.GetComponent<ScaleRotateWithGrabAndDrag>() != nullptr || object.GetComponent<ToolCursor>() != nullptr;
    };
    photoExport.composition = markers[0] ? markers[0]->Parent() : nullptr;

    if (!exportButton)
        return;
    exportButton->SetActive(true);
    if (auto* button = exportButton->GetComponent<Button>())
        button->onClick.AddPersistentCall(&photoExport, "OnExportButtonPressed");
    // The export takes the top bar's right corner; the photo button moves to its left.
    if (SceneObject* photo = editorCanvas.FindInChildren("ReplacePhotoButton")) {
        const UiRect& e = exportButton->Rect();
        photo->Rect().anchoredPosition.x = e.anchoredPosition.x - e.sizeDelta.x - 16;
    }
}

} // namespace studio
