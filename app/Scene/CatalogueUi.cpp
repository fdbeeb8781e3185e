#include "Scene/CatalogueUi.h"

#include "Scene/AppFonts.h"
#include "Scene/AppPictures.h"
#include "Scene/CatalogueLibrary.h"
#include "Scene/CataloguePacks.h"
#include "Scene/EditorScene.h"
#include "Scene/LayerFrame.h"
#include "Scene/SceneWidgets.h"
#include "Scene/WideLayoutUi.h"
#include "Scripts/ImageSelectMenu/ImageItem.h"
#include "Scripts/ImageSelectMenu/ImageSelectManager.h"
#include "Scripts/ImageSelectMenu/StickerInstantiate.h"
#include "Scripts/ImageColorAnim.h"
#include "Scripts/ImageSelection.h"
#include "Scripts/Movement/ScaleRotateWithGrabAndDrag.h"
#include "Scripts/Movement/ScaleRotateWithGrabAndDragManager.h"
#include "Scripts/PremiumSelectWall.h"
#include "engine/core/Log.h"
#include "engine/services/Services.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace studio {

namespace {

// Material Design Icons glyphs the catalogue uses, as UTF-8.
namespace glyph {
constexpr const char* kTshirt = "\uf53f";
constexpr const char* kLandscape = "\uf2f5";
constexpr const char* kSticker = "\uf5d0";
constexpr const char* kLock = "\uf33e";
constexpr const char* kPlayCircle = "\uf40c";
constexpr const char* kTimerSand = "\uf51f";
} // namespace glyph

// Canvas units at the reference resolution of 1080 x 1920.
constexpr float kSheetHeight = 1180;
constexpr float kHeaderHeight = 150;
constexpr float kMargin = 24;
constexpr float kGroupTitleHeight = 72;
constexpr float kGroupSpacing = 28;

const Color kWallColor{0.075f, 0.078f, 0.094f, 0.78f};
const Color kDimmer{0, 0, 0, 0.45f};
const Color kItemBackdrop{1, 1, 1, 0.07f};
const Color kOnLight{0.10f, 0.10f, 0.14f, 1};

struct MenuKind {
    const char* objectName; // the name that gives the manager its mode
    const char* prefix;     // of the menu's own objects
    const char* title;
    const char* toolCaption;
    const char* icon;
    CatalogueKind kind;
    Image* imageToSet;
    PremiumType premiumType;
    int columns;
    Vector2 cell;
};

Vector2 GridSize(const MenuKind& kind, size_t count, Vector2 spacing)
{
    const int rows = count == 0 ? 0 : static_cast<int>((count + kind.columns - 1) / kind.columns);
    const float height = rows == 0 ? 0 : rows * kind.cell.y + (rows - 1) * spacing.y;
    return {kind.columns * kind.cell.x + (kind.columns - 1) * spacing.x, height};
}

// A rounded rectangle painted at half the element's size, so its corners stay round.
std::shared_ptr<Picture> RoundedTile(Vector2 size)
{
    return PaintRoundedRect(std::max(8, static_cast<int>(size.x * 0.5f)), std::max(8, static_cast<int>(size.y * 0.5f)), 14);
}

CatalogueLibrary* LibraryOf(const Component& c) { return c.GetScene().FindObjectOfType<CatalogueLibrary>(IncludeInactive::Yes); }

// What a catalogue item's button does: the item delivers its full-size picture, loaded first
// when it is not held yet (a sign on the item shows it is coming). A picture that cannot be
// loaded leaves the item out of the sheet; anything else (a picture not from the catalogue)
// selects the item as it is.
class CatalogueItemChoice : public Component {
public:
    CatalogueItemChoice()
    {
        RegisterMethod("Choose", [this](const std::string&) { Choose(); });
    }
    Ref<ImageItem> item;
    Ref<SceneObject> loading;

    void Choose()
    {
        ImageItem* chosen = item.Get();
        if (!chosen)
            return;
        const Image* shown = chosen->image.Get();
        CatalogueLibrary* library = LibraryOf(*this);
        CatalogueEntry* entry = library && shown ? library->EntryOf(shown->picture.get()) : nullptr;
        if (!entry) {
            chosen->Select();
            return;
        }
        if (waiting)
            return; // one choice at a time per item; the first answer delivers it
        waiting = true;
        if (SceneObject* sign = loading.Get())
            sign->SetActive(true);
        const Ref<CatalogueItemChoice> self(this);
        library->RequestFull(*entry, [self](std::shared_ptr<Picture> picture) {
            CatalogueItemChoice* choice = self.Get();
            if (!choice || choice->Object().IsBeingDestroyed())
                return;
            choice->waiting = false;
            if (SceneObject* sign = choice->loading.Get())
                sign->SetActive(false);
            ImageItem* it = choice->item.Get();
            if (picture && it)
                it->OnSelect.Invoke(std::move(picture), it->GroupName(), it->Index());
        });
    }

private:
    bool waiting = false;
};

// The item template: a rounded tile whose button chooses the picture it shows.
ObjectTemplate ItemTemplate(Vector2 cell)
{
    auto tile = RoundedTile(cell);
    auto disc = PaintDisc(64);
    return [cell, tile, disc](Scene& scene, SceneObject* parent) -> SceneObject& {
        Image& backdrop = Panel(scene, parent, "ImageItem", Placement::At({0, 1}, {0, 0}, cell), kItemBackdrop, tile);
        SceneObject& object = backdrop.Object();
        auto& button = object.AddComponent<Button>();
        Image& picture = Panel(scene, &object, "ImageItemPicture", Placement::Stretch({10, 10}, {-10, -10}), Color::White());
        picture.preserveAspect = true;
        picture.raycastTarget = false;
        // Shown on the item whose picture the layer shows now.
        Image& chosen = Panel(scene, &object, "ImageItemChosen", Placement::At({1, 1}, {-30, -30}, {56, 56}),
            palette::kAccent, disc);
        chosen.raycastTarget = false;
        Label(scene, &chosen.Object(), "ImageItemChosenIcon", Placement::Stretch(), icons::kCheck,
            {40, palette::kText, kIconFont, TextAnchor::MiddleCenter});
        chosen.Object().SetActive(false);
        // Shown while the chosen picture loads.
        Image& loading = Panel(scene, &object, "ImageItemLoading", Placement::At({0.5f, 0.5f}, {0, 0}, {96, 96}),
            Color(0, 0, 0, 0.55f), disc);
        loading.raycastTarget = false;
        Label(scene, &loading.Object(), "ImageItemLoadingIcon", Placement::Stretch(), glyph::kTimerSand,
            {56, palette::kText, kIconFont, TextAnchor::MiddleCenter});
        loading.Object().SetActive(false);
        auto& item = object.AddComponent<ImageItem>();
        item.image = &picture;
        auto& choice = object.AddComponent<CatalogueItemChoice>();
        choice.item = &item;
        choice.loading = &loading.Object();
        button.onClick.AddPersistentCall(&choice, "Choose");
        return object;
    };
}

// Marks, while a menu is open, the item whose picture its layer shows, so the sheet says what
// is chosen.
class ChosenItemMark : public Component {
public:
    Ref<Image> layer;
    Ref<SceneObject> menu;

protected:
    void LateUpdate() override
    {
        SceneObject* root = menu.Get();
        const Image* shown = layer.Get();
        if (!root || !root->ActiveInHierarchy() || !shown)
            return;
        CatalogueLibrary* library = LibraryOf(*this);
        const CatalogueEntry* entry = library ? library->EntryOf(shown->picture.get()) : nullptr;
        Mark(*root, shown->picture.get(), entry ? entry->shown.get() : nullptr);
    }

private:
    // An item is chosen when the layer shows its picture, or the full-size picture of its entry.
    static void Mark(SceneObject& object, const Picture* shown, const Picture* shownEntry)
    {
        if (auto* item = object.GetComponent<ImageItem>()) {
            const Image* picture = item->image.Get();
            const Picture* own = picture ? picture->picture.get() : nullptr;
            if (SceneObject* mark = object.FindInChildren("ImageItemChosen"))
                mark->SetActive(own && (own == shown || own == shownEntry));
            return;
        }
        for (const auto& child : object.Children())
            Mark(*child, shown, shownEntry);
    }
};

// The sticker template: a raw image that can be selected, tagged "Sticker", with its frame (the
// handle, delete and duplicate) as the first child.
ObjectTemplate StickerTemplate()
{
    auto disc = LayerFrameDisc();
    return [disc](Scene& scene, SceneObject* parent) -> SceneObject& {
        SceneObject& sticker = Box(scene, parent, "Sticker", Placement::At({0.5f, 0.5f}, {0, 0}, {300, 300}));
        sticker.SetTag("Sticker");
        sticker.AddComponent<RawImage>();
        sticker.AddComponent<ImageSelection>();
        BuildLayerFrame(scene, sticker, disc);
        return sticker;
    };
}

// A wall over a premium group's items: it covers their cells (the grid fills from the top left,
// so that is the box of the first min(count, columns) columns and every row) and no free item,
// takes the presses meant for them and offers the unlock button, whose light background keeps
// changing colour to draw the eye. What it says is laid out for the wall's own size: a tall wall
// (a row of outfits) shows a lock over "Premium" over the button; a short one (a row of
// stickers) has room for the button alone, which then carries the lock, under the group's
// title that already says "Premium".
void BuildPremiumWall(Scene& scene, SceneObject& section, const MenuKind& kind, size_t count, Vector2 spacing,
    const Placement& grid)
{
    const std::string prefix = kind.prefix;
    const int columns = static_cast<int>(std::min<size_t>(count, static_cast<size_t>(kind.columns)));
    const int rows = static_cast<int>((count + kind.columns - 1) / kind.columns);
    const Vector2 size{columns * kind.cell.x + (columns - 1) * spacing.x, rows * kind.cell.y + (rows - 1) * spacing.y};
    const Vector2 gridTopLeft = grid.position - Vector2(grid.size.x * grid.pivot.x, grid.size.y * (grid.pivot.y - 1));
    Placement over = Placement::At(grid.anchorMin, gridTopLeft, size, {0, 1});
    Image& wall = Panel(scene, &section, prefix + "PremiumWall", over, kWallColor, RoundedTile(size));
    auto& component = wall.Object().AddComponent<PremiumSelectWall>();
    component.premiumType = kind.premiumType;

    constexpr float kPad = 12;
    constexpr float kCaption = 34, kIcon = 56;
    constexpr float kTitleRow = 64, kLockRow = 72, kGap = 16;
    // 44 pixels on the smallest phone, where it fits.
    const float buttonHeight = std::min(132.0f, size.y - 2 * kPad);
    const bool tall = size.y >= kLockRow + kTitleRow + kGap + buttonHeight + 2 * kPad;
    const float buttonWidth = std::min(460.0f, size.x - 2 * kPad);

    SceneObject& column = Box(scene, &wall.Object(), prefix + "PremiumWallContent", Placement::Stretch({kPad, kPad}, {-kPad, -kPad}));
    if (tall) {
        const float block = kLockRow + kTitleRow + kGap + buttonHeight;
        const float top = (size.y - 2 * kPad - block) * 0.5f;
        TextLabel& lock = Label(scene, &column, prefix + "PremiumWallIcon",
            Placement::At({0.5f, 1}, {0, -top}, {96, kLockRow}, {0.5f, 1}), glyph::kLock,
            {60, palette::kText, kIconFont, TextAnchor::MiddleCenter});
        // The wall lets the locked items show through; a soft shadow keeps its words off them.
        TextLabel& title = Label(scene, &column, prefix + "PremiumWallText",
            Placement::At({0.5f, 1}, {0, -(top + kLockRow)}, {size.x - 2 * kPad, kTitleRow}, {0.5f, 1}), "Premium",
            {42, palette::kText, kUiBoldFont, TextAnchor::MiddleCenter});
        title.effects.shadowColor = Color(0, 0, 0, 0.85f);
        title.effects.shadowOffset = {0, -3};
        title.effects.shadowBlur = 8;
        lock.effects = title.effects;
    }
    const float buttonY = tall ? -((size.y - 2 * kPad - (kLockRow + kTitleRow + kGap + buttonHeight)) * 0.5f + kLockRow + kTitleRow + kGap) : 0;
    const Placement buttonAt = tall ? Placement::At({0.5f, 1}, {0, buttonY}, {buttonWidth, buttonHeight}, {0.5f, 1})
                                    : Placement::At({0.5f, 0.5f}, {0, 0}, {buttonWidth, buttonHeight});
    const Color light(0.86f, 0.84f, 1.0f, 1);
    const float radius = buttonHeight * 0.5f;
    Image& pill = Panel(scene, &column, prefix + "UnlockButton", buttonAt, light,
        PaintRoundedRect(std::max(8, static_cast<int>(buttonWidth * 0.5f)), std::max(8, static_cast<int>(buttonHeight * 0.5f)),
            radius * 0.5f));
    SceneObject& button = pill.Object();
    button.AddComponent<Button>().onClick.AddPersistentCall(&component, "OnClickUnlock");
    // A slim icon box keeps the caption whole on the narrowest wall.
    constexpr float kIconBox = 72;
    Label(scene, &button, prefix + "UnlockButtonIcon", Placement::At({0, 0.5f}, {kPad + kIconBox * 0.5f, 0}, {kIconBox, kIconBox}),
        tall ? glyph::kPlayCircle : glyph::kLock, {kIcon, kOnLight, kIconFont, TextAnchor::MiddleCenter});
    Label(scene, &button, prefix + "UnlockButtonCaption", Placement::Stretch({kPad + kIconBox + 8, 0}, {-20, 0}),
        "Watch to unlock", {kCaption, kOnLight, kUiFont, TextAnchor::MiddleLeft});
    auto& glow = button.AddComponent<ImageColorAnim>();
    glow.minValue = 200;
    glow.maxValue = 255;
}

struct BuiltMenu {
    SceneObject* root = nullptr;
    SceneObject* content = nullptr;
    std::vector<Ref<SceneObject>> containers;
    Button* close = nullptr;
    Button* dimmer = nullptr;
    Button* gallery = nullptr;
};

// One section per group under the sheet's scrolling column, numbered from first: a title, the
// grid that receives the group's items, and a wall over a premium group.
std::vector<Ref<SceneObject>> AddSections(
    Scene& scene, SceneObject& content, const MenuKind& kind, const std::vector<const CatalogueGroup*>& groups, size_t first)
{
    const std::string prefix = kind.prefix;
    const Vector2 spacing{20, 20};
    std::vector<Ref<SceneObject>> containers;
    for (size_t i = 0; i < groups.size(); ++i) {
        const Vector2 grid = GridSize(kind, groups[i]->items.size(), spacing);
        const std::string index = std::to_string(first + i);
        // Fixed heights: the catalogue is known here, so each section is sized to its rows.
        SceneObject& section = Box(scene, &content, prefix + "Group" + index,
            Placement::At({0, 1}, {0, 0}, {0, kGroupTitleHeight + grid.y}));
        // The title and the grid share one centred column, so the title lines up with the items.
        Label(scene, &section, prefix + "GroupTitle" + index,
            Placement::At({0.5f, 1}, {0, 0}, {grid.x, kGroupTitleHeight}, {0.5f, 1}), groups[i]->name,
            {36, palette::kMutedText, kUiBoldFont, TextAnchor::MiddleLeft});
        const Placement gridAt = Placement::At({0.5f, 1}, {0, -kGroupTitleHeight}, grid, {0.5f, 1});
        SceneObject& container = Box(scene, &section, prefix + "Container" + index, gridAt);
        auto& layout = container.AddComponent<GridLayoutGroup>();
        layout.cellSize = kind.cell;
        layout.spacing = spacing;
        layout.constraint = GridConstraint::FixedColumnCount;
        layout.constraintCount = kind.columns;
        layout.childAlignment = TextAnchor::UpperLeft;
        containers.emplace_back(&container);
        if (groups[i]->premium)
            BuildPremiumWall(scene, section, kind, groups[i]->items.size(), spacing, gridAt);
    }
    return containers;
}

BuiltMenu BuildMenu(Scene& scene, SceneObject& canvas, const MenuKind& kind, const std::vector<const CatalogueGroup*>& groups)
{
    const std::string prefix = kind.prefix;
    BuiltMenu menu;
    SceneObject& root = Box(scene, &canvas, prefix + "Menu", Placement::Stretch());
    menu.root = &root;

    // Presses above the sheet close the menu.
    Image& dimmer = Panel(scene, &root, prefix + "MenuDimmer", Placement::Stretch(), kDimmer);
    menu.dimmer = &dimmer.Object().AddComponent<Button>();

    Image& sheet = Panel(scene, &root, prefix + "MenuSheet", Placement::Band(0, kSheetHeight), palette::kBar);
    SceneObject* s = &sheet.Object();
    Panel(scene, s, prefix + "MenuSheetLine", Placement::Band(1, 3), palette::kAccentSoft).raycastTarget = false;
    Panel(scene, s, prefix + "MenuGrabber", Placement::At({0.5f, 1}, {0, -18}, {96, 10}), Color(1, 1, 1, 0.25f),
        PaintRoundedRect(48, 10, 5))
        .raycastTarget = false;

    // The header spans the item column, so the title lines up with the groups under it.
    const Vector2 spacing{20, 20};
    const float columnWidth = GridSize(kind, 1, spacing).x;
    SceneObject& header = Box(scene, s, prefix + "MenuHeader",
        Placement::At({0.5f, 1}, {0, -10}, {columnWidth, kHeaderHeight}, {0.5f, 1}));
    Label(scene, &header, prefix + "MenuTitle", Placement::At({0, 0.5f}, {0, 0}, {420, 100}, {0, 0.5f}), kind.title,
        {48, palette::kText, kUiBoldFont, TextAnchor::MiddleLeft});
    ButtonLook round;
    // 44 pixels on the smallest phone.
    round.size = {132, 132};
    round.cornerRadius = 66;
    round.iconSize = 60;
    menu.close = IconButton(scene, &header, prefix + "MenuCloseButton",
        Placement::At({1, 0.5f}, {-66, 0}, round.size), icons::kClose, "", round)
                     .GetComponent<Button>();
    ButtonLook pill;
    pill.size = {250, 96};
    pill.cornerRadius = 48;
    pill.iconSize = 48;
    pill.captionSize = 34;
    pill.captionColor = palette::kText;
    pill.captionBeside = true;
    pill.background = palette::kAccentSoft;
    menu.gallery = IconButton(scene, &header, prefix + "MenuGalleryButton",
        Placement::At({1, 0.5f}, {-(132 + 20), 0}, pill.size, {1, 0.5f}), icons::kImageMultiple, "Gallery", pill)
                       .GetComponent<Button>();

    // The groups scroll vertically under the header.
    SceneObject& scroll = Box(scene, s, prefix + "MenuScroll", Placement::Stretch({0, 0}, {0, -(kHeaderHeight + 10)}));
    Image& scrollHit = scroll.AddComponent<Image>();
    scrollHit.color = Color(0, 0, 0, 0);
    auto& view = scroll.AddComponent<ScrollView>();
    view.horizontal = false;
    Placement top;
    top.anchorMin = {0, 1};
    top.anchorMax = {1, 1};
    top.pivot = {0.5f, 1};
    top.size = {0, 0};
    SceneObject& content = Box(scene, &scroll, prefix + "MenuContent", top);
    auto& column = content.AddComponent<VerticalLayoutGroup>();
    column.spacing = kGroupSpacing;
    column.controlChildWidth = true;
    column.padding = {kMargin, kMargin, 8, 60};
    content.AddComponent<ContentSizeFitter>().verticalFit = FitMode::PreferredSize;
    view.content = &content;

    menu.content = &content;
    menu.containers = AddSections(scene, content, kind, groups, 0);
    root.SetActive(false);
    return menu;
}

// A sheet loads its thumbnails when it first opens, and drops the items whose pictures could not
// be loaded.
class CatalogueSheet : public Component {
public:
    CatalogueKind kind = CatalogueKind::Outfit;

protected:
    // Each time: a pack may have brought groups since it last opened.
    void OnEnable() override
    {
        if (CatalogueLibrary* library = LibraryOf(*this))
            library->RequestThumbnails(kind);
    }
    void LateUpdate() override
    {
        CatalogueLibrary* library = LibraryOf(*this);
        if (!library || library->Failures() == seenFailures)
            return;
        seenFailures = library->Failures();
        DropFailed(*library, Object());
    }

private:
    void DropFailed(CatalogueLibrary& library, SceneObject& object)
    {
        if (auto* item = object.GetComponent<ImageItem>()) {
            const Image* image = item->image.Get();
            const CatalogueEntry* entry = image ? library.EntryOf(image->picture.get()) : nullptr;
            if (entry && entry->failed && !object.IsBeingDestroyed())
                GetScene().Destroy(&object);
            return;
        }
        for (const auto& child : object.Children())
            DropFailed(library, *child);
    }
    int seenFailures = 0;
};

// A layer that shows a catalogue item's sheet picture (the default picture at start) gets the
// item's full-size picture as soon as it is loaded.
class CatalogueLayerPicture : public Component {
public:
    Ref<Image> layer;

protected:
    void LateUpdate() override
    {
        Image* shown = layer.Get();
        CatalogueLibrary* library = LibraryOf(*this);
        if (!shown || !library || !shown->picture || shown->picture.get() == asked)
            return;
        CatalogueEntry* entry = library->EntryOf(shown->picture.get());
        if (!entry || entry->shown != shown->picture)
            return;
        asked = shown->picture.get();
        const Ref<Image> target = layer;
        const std::shared_ptr<Picture> was = shown->picture;
        library->RequestFull(*entry, [target, was](std::shared_ptr<Picture> full) {
            Image* image = target.Get();
            if (image && full && image->picture == was)
                image->picture = std::move(full);
        });
    }

private:
    const Picture* asked = nullptr;
};

// The catalogue's menus, built once its manifest is read: at once natively, when the fetch
// answers in the browser. Until then the tool bar's buttons are there and open nothing.
class CatalogueMenus : public Component {
public:
    struct Kind {
        MenuKind look;
        Ref<ImageSelectManager> manager;
        Ref<SceneObject> stickers;
        Ref<SceneObject> menu, content;
    };
    std::vector<Kind> kinds;
    Ref<SceneObject> canvas;

    void Build(const LoadedCatalogue& catalogue)
    {
        CatalogueLibrary* library = LibraryOf(*this);
        SceneObject* root = canvas.Get();
        if (!library || !root || built)
            return;
        built = true;
        library->Add(catalogue);
        Scene& scene = GetScene();
        for (Kind& k : kinds) {
            ImageSelectManager* manager = k.manager.Get();
            if (!manager)
                continue;
            const auto groups = library->Groups(k.look.kind);
            BuiltMenu menu = BuildMenu(scene, *root, k.look, groups);
            PlaceCatalogueMenuWhenWide(*root, *menu.root);
            menu.root->AddComponent<CatalogueSheet>().kind = k.look.kind;
            k.menu = menu.root;
            k.content = menu.content;
            manager->imagesContainerSO = library->Container(k.look.kind);
            manager->containers = menu.containers;
            // The frame and backdrop layers start on the catalogue's first picture.
            manager->setDefaultImage = k.look.imageToSet != nullptr && !groups.empty();
            manager->imageItemPrefab = ItemTemplate(k.look.cell);
            manager->menuObject = menu.root;
            SceneObject& holder = manager->Object();
            if (k.look.imageToSet) {
                auto& mark = holder.AddComponent<ChosenItemMark>();
                mark.layer = k.look.imageToSet;
                mark.menu = menu.root;
            }
            menu.close->onClick.AddPersistentCall(manager, "Close");
            menu.dimmer->onClick.AddPersistentCall(manager, "Close");
            menu.gallery->onClick.AddPersistentCall(manager, "SelectFromGallery");
            // Awake, then Start on the next frame: the items are made then.
            holder.SetActive(true);
        }
        ShowCredits();
        FetchPack();
    }

    // A content pack's groups, after the bundled ones in each sheet.
    void AddPack(const LoadedCatalogue& pack)
    {
        CatalogueLibrary* library = LibraryOf(*this);
        if (!library || !built)
            return;
        size_t before[3];
        for (CatalogueKind kind : {CatalogueKind::Outfit, CatalogueKind::Backdrop, CatalogueKind::Sticker})
            before[static_cast<size_t>(kind)] = library->Groups(kind).size();
        library->Add(pack);
        for (Kind& k : kinds) {
            ImageSelectManager* manager = k.manager.Get();
            SceneObject* content = k.content.Get();
            const size_t first = before[static_cast<size_t>(k.look.kind)];
            const auto groups = library->Groups(k.look.kind, first);
            if (!manager || !content || groups.empty())
                continue;
            const auto containers = AddSections(GetScene(), *content, k.look, groups, first);
            manager->AddGroups(library->ImageGroups(k.look.kind, first), containers);
            // An open sheet shows the new thumbnails at once; a closed one when it opens.
            if (SceneObject* menu = k.menu.Get(); menu && menu->ActiveInHierarchy())
                library->RequestThumbnails(k.look.kind);
        }
        ShowCredits();
    }

protected:
    void Start() override
    {
#if defined(STUDIO_CATALOGUE_URL)
        StartRoutine(FetchAfterTheFirstFrame());
#endif
    }

private:
#if defined(STUDIO_CATALOGUE_URL)
    // In the browser the manifest is fetched once the first frame is shown, so what the page
    // loads before it does not grow with the catalogue.
    Routine FetchAfterTheFirstFrame()
    {
        co_await NextFrame{};
        const std::string location = BundledCatalogueLocation();
        const std::string url = location + "catalogue.json";
        const WebTextResponse response = co_await Services::Web().GetText(url);
        if (!response.success) {
            Log::Error("{}: the catalogue cannot be fetched, so none of it is shown: {}", url, response.error);
            co_return;
        }
        if (auto loaded = ParseLoadedCatalogue(response.body, url, location))
            Build(*loaded);
    }
#endif
    // The pack named in the settings, if any: fetched once the menus are there.
    void FetchPack()
    {
        const std::string address = Services::Prefs().GetString(kCataloguePackKey, "");
        if (address.empty())
            return;
#if defined(STUDIO_CATALOGUE_URL)
        const std::string folder; // the browser keeps its own copy
#else
        const std::string folder = CataloguePackFolder(Services::Files().PersistentDataPath(), address);
#endif
        const Ref<CatalogueMenus> self(this);
        Object().AddComponent<CataloguePackFetch>().Fetch(address, folder, [self](std::optional<LoadedCatalogue> pack) {
            CatalogueMenus* menus = self.Get();
            if (menus && pack)
                menus->AddPack(*pack);
        });
    }

    // The about screen credits the catalogue's art after the app's own credits.
    void ShowCredits()
    {
        CatalogueLibrary* library = LibraryOf(*this);
        SceneObject* about = GetScene().FindObject("AboutCredits", IncludeInactive::Yes);
        TextLabel* label = about ? about->GetComponent<TextLabel>() : nullptr;
        if (!library || !label || library->Credits().empty())
            return;
        label->text = std::string(AboutCreditsText()) + "\n\nCatalogue art: " + CatalogueCreditsText(library->Credits());
    }
    bool built = false;
};

} // namespace

void BuildCatalogueUi(Scene& scene, SceneObject& editorCanvas)
{
    auto* background = editorCanvas.FindInChildren("Background");
    auto* foreground = editorCanvas.FindInChildren("Foreground");
    SceneObject* stickers = editorCanvas.FindInChildren("StickersContainer");
    SceneObject* tools = editorCanvas.Find("ToolBar/Tools");
    Image* backgroundImage = background ? background->GetComponent<Image>() : nullptr;
    Image* foregroundImage = foreground ? foreground->GetComponent<Image>() : nullptr;
    if (!backgroundImage || !foregroundImage || !stickers || !tools) {
        Log::Error("The catalogue needs the editor's Background, Foreground, StickersContainer and ToolBar/Tools.");
        return;
    }
    // Stickers come with handles; one watcher hides the shown handle on a press elsewhere.
    if (!scene.FindObjectOfType<ScaleRotateWithGrabAndDragManager>(IncludeInactive::Yes))
        scene.CreateObject("ScaleRotateWithGrabAndDragManager").AddComponent<ScaleRotateWithGrabAndDragManager>();
    if (!scene.FindObjectOfType<CatalogueLibrary>(IncludeInactive::Yes))
        scene.CreateObject("CatalogueLibrary").AddComponent<CatalogueLibrary>();

    const MenuKind looks[] = {
        {"ForegroundSelection", "Foreground", "Outfits", "Outfits", glyph::kTshirt, CatalogueKind::Outfit, foregroundImage,
            PremiumType::Suits, 3, {276, 368}},
        {"BackgroundsSelection", "Backgrounds", "Backdrops", "Backdrops", glyph::kLandscape, CatalogueKind::Backdrop,
            backgroundImage, PremiumType::Backgrounds, 3, {276, 368}},
        {"StickerSelection", "Sticker", "Stickers", "Stickers", glyph::kSticker, CatalogueKind::Sticker, nullptr,
            PremiumType::Stickers, 4, {204, 204}},
    };

    SceneObject& menusObject = scene.CreateObject("CatalogueMenus");
    auto& menus = menusObject.AddComponent<CatalogueMenus>();
    menus.canvas = &editorCanvas;

    const ButtonLook tool = ToolBarButtonLook();
    for (const MenuKind& kind : looks) {
        // Inactive until the catalogue is there, so the menu fills itself only then.
        SceneObject& holder = Box(scene, &editorCanvas, kind.objectName, Placement::Stretch());
        holder.SetActive(false);
        auto& manager = holder.AddComponent<ImageSelectManager>();
        manager.imageToSet = kind.imageToSet;
        if (ImageSelectManager::ModeOf(kind.objectName) == SelectionMode::Sticker) {
            auto& instantiate = holder.AddComponent<StickerInstantiate>();
            instantiate.container = stickers;
            instantiate.stickerPrefab = StickerTemplate();
        }
        if (kind.imageToSet)
            menusObject.AddComponent<CatalogueLayerPicture>().layer = kind.imageToSet;
        menus.kinds.push_back({kind, &manager, stickers});
        SceneObject& open = IconButton(scene, tools, std::string(kind.prefix) + "Button",
            Placement::At({0, 1}, {0, 0}, tool.size), kind.icon, kind.toolCaption, tool);
        open.GetComponent<Button>()->onClick.AddPersistentCall(&manager, "Open");
    }

#if !defined(STUDIO_CATALOGUE_URL)
    // A small file beside the program: read now, so the menus are there from the first frame.
    if (auto loaded = ReadCatalogueFile(BundledCatalogueLocation()))
        menus.Build(*loaded);
#endif
}

} // namespace studio
