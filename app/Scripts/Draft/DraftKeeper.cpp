#include "Scripts/Draft/DraftKeeper.h"

#include "Scripts/EditHistory.h"
#include "Scripts/EraserTool.h"
#include "Scripts/OutputResolution.h"
#include "Scripts/ImageSelectMenu/ImageSelectManager.h"
#include "Scripts/ImageSelectMenu/StickerInstantiate.h"
#include "Scripts/Movement/LayerControls.h"
#include "Scripts/Movement/ScaleRotateWithGrabAndDrag.h"
#include "Scripts/SetUserImage.h"
#include "Scripts/TextTool.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/gfx/BackgroundPngEncoder.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/RenderTarget.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/services/DraftStore.h"
#include "engine/services/Services.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace studio {

namespace {

constexpr int kThumbnailSide = 320;

// A catalogue picture's place (group, index) in a menu's asset, by the picture or its pixels.
std::optional<std::pair<int, int>> FindInCatalogue(const ImageSelectManager* menu, const Picture* picture,
    const PixelImage* pixels)
{
    if (!menu || !menu->imagesContainerSO)
        return std::nullopt;
    const auto& groups = menu->imagesContainerSO->ImageGroups;
    for (size_t g = 0; g < groups.size(); ++g)
        for (size_t i = 0; i < groups[g].Images.size(); ++i) {
            const Picture* p = groups[g].Images[i].get();
            if (p && ((picture && p == picture) || (pixels && p->image.get() == pixels)))
                return std::pair<int, int>(static_cast<int>(g), static_cast<int>(i));
        }
    return std::nullopt;
}

std::shared_ptr<Picture> CatalogueAt(const ImageSelectManager* menu, int group, int index)
{
    if (!menu || !menu->imagesContainerSO || group < 0 || index < 0)
        return nullptr;
    const auto& groups = menu->imagesContainerSO->ImageGroups;
    if (static_cast<size_t>(group) >= groups.size() || static_cast<size_t>(index) >= groups[group].Images.size())
        return nullptr;
    return groups[group].Images[index];
}

std::shared_ptr<PixelImage> CopyOf(const PixelImage& source, MipChain mips = MipChain::None)
{
    auto copy = std::make_shared<PixelImage>(source.Width(), source.Height(), source.Format(), mips);
    std::memcpy(copy->Data(), source.Data(), std::min(copy->ByteSize(), source.ByteSize()));
    return copy;
}

std::string ProjectFileName()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return fmt::format("Montage {:04}-{:02}-{:02} {:02}.{:02}.{:02}.montage", local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

} // namespace

DraftKeeper::DraftKeeper() = default;
DraftKeeper::~DraftKeeper() = default;

void DraftKeeper::Awake()
{
    Instance = this;
    RegisterMethod("Continue", [this](const std::string&) { Continue(); });
    RegisterMethod("DeleteDraft", [this](const std::string&) { DeleteDraft(); });
    RegisterMethod("SaveProject", [this](const std::string&) { SaveProject(); });
    RegisterMethod("OpenProject", [this](const std::string&) { OpenProject(); });
    RegisterMethod("SaveNow", [this](const std::string&) { SaveNow(); });
    RegisterMethod("WhichMontage", [this](const std::string& reply) { WhichMontage(reply); });
    ShowContinueCard(false);
}

void DraftKeeper::FindParts()
{
    Scene& scene = GetScene();
    placer = scene.FindObjectOfType<SetUserImage>(IncludeInactive::Yes);
    eraser = scene.FindObjectOfType<EraserTool>(IncludeInactive::Yes);
    textTool = scene.FindObjectOfType<TextTool>(IncludeInactive::Yes);
    for (ImageSelectManager* menu : scene.FindObjectsOfType<ImageSelectManager>(IncludeInactive::Yes)) {
        switch (menu->Mode()) {
        case SelectionMode::Background:
            backgrounds = menu;
            background = menu->imageToSet.Get();
            break;
        case SelectionMode::Foreground:
            foregrounds = menu;
            foreground = menu->imageToSet.Get();
            break;
        case SelectionMode::Sticker:
            stickerMenu = menu;
            stickerMaker = menu->GetComponent<StickerInstantiate>();
            break;
        case SelectionMode::Other:
            break;
        }
    }
}

void DraftKeeper::Start()
{
    FindParts();
    // Back and "Done" load the start screen at the end of the frame, and the unload takes the
    // editor apart before this keeper: what is unsaved is kept while it is all still there.
    if (Engine* engine = Engine::Current())
        leavingHook = engine->AddHook(FramePhase::EndOfFrame, [this] {
            if (const Engine* e = Engine::Current(); e && e->LoadPending())
                SaveNow();
        });
    if (EditHistory* history = EditHistory::Current())
        seenRevision = savedRevision = history->Revision();
    const Ref<DraftKeeper> self(this);
    auto load = [self] {
        DraftStore::Current().Load([self](std::optional<std::vector<uint8_t>> bytes) {
            if (DraftKeeper* keeper = self.Get())
                keeper->OnLoaded(std::move(bytes));
        });
    };
    // A save the last editor began as it went is not in the store yet: the read waits for it.
    if (aheadSaves > 0)
        afterAheadSaves.push_back(std::move(load));
    else
        load();
}

void DraftKeeper::OnLoaded(std::optional<std::vector<uint8_t>> bytes)
{
    loaded = true;
    const bool toldKept = leftWithDraft;
    leftWithDraft = false;
    if (!bytes)
        return;
    // Something was edited before the draft arrived: that montage is the draft now.
    if (IsDirty())
        return;
    MontageReadResult read = DecodeMontage(*bytes);
    if (!read.document) {
        Log::Warning("The draft cannot be read: {}. It was put aside.", read.error);
        DraftStore::Current().PutAside();
        Services::Dialogs().ShowToastMessage(std::string(kPutAsideMessage) + " (" + read.error + ").", false);
        return;
    }
    pendingDraft = std::move(read.document);
    thumbnail = pendingDraft->thumbnail;
    ShowContinueCard(true);
    if (toldKept)
        Services::Dialogs().ShowToastMessage(kKeptMessage, false);
}

void DraftKeeper::ShowContinueCard(bool shown)
{
    if (SceneObject* card = continueCard.Get())
        card->SetActive(shown);
    if (SceneObject* preview = menuPreview.Get())
        preview->SetActive(!shown);
    if (RawImage* image = continueThumbnail.Get()) {
        std::shared_ptr<PixelImage> shownThumbnail;
        if (shown && thumbnail) {
            shownThumbnail = CopyOf(*thumbnail);
            shownThumbnail->Apply();
        }
        image->texture = shownThumbnail;
        image->SetEnabled(static_cast<bool>(shownThumbnail));
    }
}

void DraftKeeper::Continue()
{
    if (!pendingDraft || restoring)
        return;
    auto draft = std::make_shared<const MontageDocument>(std::move(*pendingDraft));
    pendingDraft.reset();
    restoring = true;
    const Ref<DraftKeeper> self(this);
    Restore(std::move(draft), [self](std::optional<std::string> error) {
        DraftKeeper* keeper = self.Get();
        if (!keeper)
            return;
        keeper->restoring = false;
        if (error) {
            Log::Warning("The draft cannot be restored: {}. It was put aside.", *error);
            DraftStore::Current().PutAside();
            Services::Dialogs().ShowToastMessage(std::string(kPutAsideMessage) + " (" + *error + ").", false);
            keeper->ShowContinueCard(false);
            return;
        }
        keeper->ShowContinueCard(false);
        if (SceneObject* menu = keeper->mainMenuCanvas.Get())
            menu->SetActive(false);
    });
}

void DraftKeeper::DeleteDraft()
{
    pendingDraft.reset();
    thumbnail.reset();
    DraftStore::Current().Delete();
    ShowContinueCard(false);
}

bool DraftKeeper::IsDirty() const
{
    const EditHistory* history = EditHistory::Current();
    return history && history->Revision() != savedRevision;
}

MontageDocument DraftKeeper::Capture(bool shareWorkingCopy) const
{
    MontageDocument d;
    if (const SetUserImage* p = placer.Get()) {
        const UserPhotoState state = p->CaptureState();
        d.hasPhoto = state.workingCopy || state.placed;
        d.placedPhoto = std::dynamic_pointer_cast<PixelImage>(state.placed);
        if (d.placedPhoto && (d.placedPhoto->Format() != PixelFormat::RGBA32 ||
                                 d.placedPhoto->ByteSize() != d.placedPhoto->RowBytes() * static_cast<size_t>(d.placedPhoto->Height())))
            d.placedPhoto.reset(); // no CPU pixels to keep
        // The working copy changes in place; the others never do, so they are shared. A placed
        // photo that is its own working copy and still only on the GPU was never edited (a
        // stroke brings its pixels to the CPU): it is kept once, as both. So is a working copy
        // the eraser drew from the placed photo at its size and nothing changed since: the
        // same texels, and the placed photo never changes.
        const EraserTool* e = eraser.Get();
        const bool drawnFromPlaced = e && state.placed && e->WorkingImage() == state.workingCopy &&
                                     e->UneditedCopyOf() == state.placed;
        if (state.workingCopy && d.placedPhoto &&
            ((shareWorkingCopy && state.workingCopy == state.placed && !state.workingCopy->HasCpuPixels()) ||
             drawnFromPlaced)) {
            d.workingCopy = d.placedPhoto;
            d.workingIsPlaced = true;
        } else if (state.workingCopy) {
            d.workingCopy = shareWorkingCopy ? state.workingCopy : CopyOf(*state.workingCopy);
        }
        d.photoShown = static_cast<bool>(state.shown);
        d.photoEnabled = state.enabled;
        d.photoTransform = state.transform;
        d.aspectRatio = state.aspectRatio;
        d.rotationReverse = state.rotationReverse;
    }
    // Catalogue items by their id; pictures only for what the catalogue does not hold.
    const auto itemOf = [this](const Picture* picture, const PixelImage* pixels, MontagePicture& p) {
        const std::optional<CatalogueItemName> item = catalogueItemOf ? catalogueItemOf(picture, pixels) : std::nullopt;
        if (item) {
            p.itemKind = item->kind;
            p.itemId = item->id;
        }
        return item.has_value();
    };
    auto pictureOf = [&itemOf](const Image* image, const ImageSelectManager* menu) -> std::optional<MontagePicture> {
        if (!image || !image->picture || !image->picture->image)
            return std::nullopt;
        MontagePicture p;
        if (itemOf(image->picture.get(), nullptr, p)) {
            return p;
        } else if (const auto at = FindInCatalogue(menu, image->picture.get(), nullptr)) {
            p.catalogue = menu->Object().Name();
            p.group = at->first;
            p.index = at->second;
        } else {
            p.pixels = image->picture->image;
        }
        return p;
    };
    d.background = pictureOf(background.Get(), backgrounds.Get());
    d.foreground = pictureOf(foreground.Get(), foregrounds.Get());
    if (const StickerInstantiate* maker = stickerMaker.Get())
        if (const SceneObject* container = maker->container.Get())
            for (const auto& child : container->Children()) {
                const auto* raw = child->GetComponent<RawImage>();
                const auto pixels = raw ? std::dynamic_pointer_cast<PixelImage>(raw->texture) : nullptr;
                if (!pixels)
                    continue;
                MontageLayer layer;
                layer.kind = MontageLayer::Kind::Sticker;
                layer.transform = LayerTransform::Of(child->Rect());
                if (itemOf(nullptr, pixels.get(), layer.picture)) {
                } else if (const auto at = FindInCatalogue(stickerMenu.Get(), nullptr, pixels.get())) {
                    layer.picture.catalogue = stickerMenu->Object().Name();
                    layer.picture.group = at->first;
                    layer.picture.index = at->second;
                } else {
                    layer.picture.pixels = pixels;
                }
                d.layers.push_back(std::move(layer));
            }
    if (const TextTool* tool = textTool.Get())
        if (const SceneObject* container = tool->textsContainer.Get())
            for (const auto& child : container->Children()) {
                const auto* label = child->GetComponentInChildren<TextLabel>(IncludeInactive::Yes);
                if (!label)
                    continue;
                MontageLayer layer;
                layer.kind = MontageLayer::Kind::Text;
                layer.transform = LayerTransform::Of(child->Rect());
                layer.text = label->text;
                layer.font = label->font;
                layer.color = label->color;
                layer.fontSize = label->fontSize;
                if (const auto* placed = child->GetComponent<PlacedText>())
                    layer.look = placed->look;
                d.layers.push_back(std::move(layer));
            }
    d.thumbnail = thumbnail;
    return d;
}

const ImageSelectManager* DraftKeeper::MenuNamed(const std::string& name) const
{
    return name == "BackgroundsSelection" ? backgrounds.Get()
         : name == "ForegroundSelection"  ? foregrounds.Get()
         : name == "StickerSelection"     ? stickerMenu.Get()
                                          : nullptr;
}

void DraftKeeper::Restore(std::shared_ptr<const MontageDocument> document, std::function<void(std::optional<std::string>)> done)
{
    FindParts();
    // The catalogue's full pictures load first (an older file's place in a menu names the item
    // shown there); nothing changes until all have answered.
    struct Loading {
        LoadedItems items;
        int outstanding = 1;
        std::function<void(const LoadedItems&)> finish;
    };
    auto loading = std::make_shared<Loading>();
    const Ref<DraftKeeper> self(this);
    loading->finish = [self, document, done = std::move(done)](const LoadedItems& items) {
        if (DraftKeeper* keeper = self.Get())
            done(keeper->RestoreNow(*document, items));
    };
    const auto answered = [loading] {
        if (--loading->outstanding > 0)
            return;
        const auto finish = std::move(loading->finish);
        loading->finish = nullptr;
        if (finish)
            finish(loading->items);
    };
    std::vector<const MontagePicture*> wanted;
    for (const auto& picture : {&document->background, &document->foreground})
        if (*picture)
            wanted.push_back(&**picture);
    for (const MontageLayer& layer : document->layers)
        if (layer.kind == MontageLayer::Kind::Sticker)
            wanted.push_back(&layer.picture);
    for (const MontagePicture* picture : wanted) {
        std::optional<CatalogueItemName> name;
        if (picture->IsItem()) {
            name = CatalogueItemName{picture->itemKind, picture->itemId};
        } else if (picture->IsCatalogue()) {
            const std::shared_ptr<Picture> shown = CatalogueAt(MenuNamed(picture->catalogue), picture->group, picture->index);
            name = shown && catalogueItemOf ? catalogueItemOf(shown.get(), nullptr) : std::nullopt;
            if (!name) {
                loading->items[picture] = shown; // a catalogue without items: its picture itself
                continue;
            }
        } else {
            continue;
        }
        if (!loadCatalogueItem) {
            loading->items[picture] = nullptr;
            continue;
        }
        ++loading->outstanding;
        loadCatalogueItem(*name, [loading, picture, answered](std::shared_ptr<Picture> full) {
            loading->items[picture] = std::move(full);
            answered();
        });
    }
    answered();
}

std::optional<std::string> DraftKeeper::RestoreNow(const MontageDocument& d, const LoadedItems& items)
{
    FindParts();
    SetUserImage* p = placer.Get();
    if (!p)
        return std::string("the editor has no user photo to restore into");
    // Everything the document names must exist before anything changes.
    auto resolve = [&items](const MontagePicture& picture, const char* what) -> std::pair<std::shared_ptr<Picture>, std::string> {
        if (picture.IsItem() || picture.IsCatalogue()) {
            const auto found = items.find(&picture);
            if (found != items.end() && found->second)
                return {found->second, ""};
            if (picture.IsItem())
                return {nullptr, std::string(what) + " names the catalogue's " + picture.itemKind + " \"" +
                                     picture.itemId + "\", which this catalogue does not have"};
            return {nullptr, std::string(what) + " names catalogue picture " + picture.catalogue + " " +
                                 std::to_string(picture.group) + "/" + std::to_string(picture.index) +
                                 ", which this version does not have"};
        }
        if (!picture.pixels)
            return {nullptr, std::string(what) + " has no picture"};
        auto pixels = CopyOf(*picture.pixels);
        pixels->Apply();
        return {Picture::Whole(std::move(pixels)), ""};
    };
    std::shared_ptr<Picture> backgroundPicture, foregroundPicture;
    if (d.background) {
        auto [picture, error] = resolve(*d.background, "the background");
        if (!picture)
            return error;
        backgroundPicture = picture;
    }
    if (d.foreground) {
        auto [picture, error] = resolve(*d.foreground, "the foreground");
        if (!picture)
            return error;
        foregroundPicture = picture;
    }
    std::vector<std::shared_ptr<Picture>> stickerPictures;
    for (size_t i = 0; i < d.layers.size(); ++i) {
        const MontageLayer& layer = d.layers[i];
        if (layer.kind == MontageLayer::Kind::Sticker) {
            if (!stickerMaker.Get())
                return std::string("the editor cannot make stickers");
            auto [picture, error] = resolve(layer.picture, ("layer " + std::to_string(i + 1)).c_str());
            if (!picture)
                return error;
            stickerPictures.push_back(picture);
        } else if (!textTool.Get() || !textTool->textsContainer.Get() || !textTool->textPrefab) {
            return std::string("the editor cannot make text labels");
        }
    }

    EditHistory* history = EditHistory::Current();
    {
        EditHistory::Suspend quiet(history);
        if (EraserTool* e = eraser.Get(); e && e->IsActive())
            e->Deactivate();
        UserPhotoState state;
        if (d.hasPhoto) {
            std::shared_ptr<PixelImage> working;
            if (d.workingCopy) {
                // Made as the eraser makes its working copies, so it is drawn the same way.
                const bool best = ReadOutputResolution(PrefsKeys::kEditResolution) == OutputResolution::Best;
                working = CopyOf(*d.workingCopy, best ? MipChain::Full : MipChain::None);
                working->Apply();
            }
            // A photo kept once in the file (never edited) still becomes two pictures: the
            // working copy changes in place, and Restore paints back from the placed photo.
            std::shared_ptr<PixelImage> placed;
            if (d.placedPhoto) {
                placed = CopyOf(*d.placedPhoto);
                placed->Apply();
            }
            state.workingCopy = working;
            state.shown = d.photoShown ? std::shared_ptr<Texture>(working) : nullptr;
            state.placed = placed;
            state.enabled = d.photoEnabled;
            state.transform = d.photoTransform;
            state.aspectRatio = d.aspectRatio;
            state.rotationReverse = d.rotationReverse;
        } else {
            state = p->CaptureState();
            state.shown = nullptr;
            state.workingCopy = nullptr;
            state.placed = nullptr;
            state.enabled = false;
        }
        p->ApplyState(state);
        // The document's transform wins over the size the fitter gives.
        if (RawImage* image = p->userImage.Get())
            d.photoTransform.ApplyTo(image->Rect());
        if (Image* b = background.Get())
            b->picture = backgroundPicture;
        if (Image* f = foreground.Get())
            f->picture = foregroundPicture;
        Scene& scene = GetScene();
        SceneObject* stickers = stickerMaker.Get() ? stickerMaker->container.Get() : nullptr;
        SceneObject* texts = textTool.Get() ? textTool->textsContainer.Get() : nullptr;
        for (SceneObject* container : {stickers, texts})
            if (container)
                for (const auto& child : container->Children())
                    scene.Destroy(child.get());
        size_t nextSticker = 0;
        for (const MontageLayer& layer : d.layers) {
            if (layer.kind == MontageLayer::Kind::Sticker) {
                if (SceneObject* s = stickerMaker->InstantiateSticker(stickerPictures[nextSticker++])) {
                    layer.transform.ApplyTo(s->Rect());
                    // Restored, no sticker is selected: its handle shows on the next press.
                    if (SceneObject* handle = s->Child(0); handle && handle->GetComponent<ScaleRotateWithGrabAndDrag>())
                        handle->SetActive(false);
                }
            } else {
                SceneObject& made = scene.Instantiate(textTool->textPrefab, texts);
                if (made.Parent() != texts)
                    made.SetParent(texts);
                if (auto* label = made.GetComponentInChildren<TextLabel>(IncludeInactive::Yes)) {
                    label->text = layer.text;
                    label->font = layer.font;
                    label->color = layer.color;
                    label->fontSize = layer.fontSize;
                }
                if (auto* placed = made.GetComponent<PlacedText>()) {
                    placed->look = layer.look;
                    placed->Refresh();
                }
                // A restored label can be duplicated like a placed one.
                if (auto* controls = made.GetComponentInChildren<LayerControls>(IncludeInactive::Yes))
                    controls->layerTemplate = textTool->textPrefab;
                layer.transform.ApplyTo(made.Rect());
                if (SceneObject* handle = made.ChildCount() > 0 ? made.Child(0) : nullptr;
                    handle && handle->GetComponent<ScaleRotateWithGrabAndDrag>())
                    handle->SetActive(false);
            }
        }
    }
    thumbnail = d.thumbnail;
    aheadRevision = 0;
    if (history) {
        history->Clear();
        seenRevision = savedRevision = history->Revision();
    }
    return std::nullopt;
}

void DraftKeeper::LateUpdate()
{
    const EditHistory* history = EditHistory::Current();
    if (!history || history->Revision() == seenRevision)
        return;
    seenRevision = history->Revision();
    lastChange = Time::time();
    // Sent to the background (a hidden page gets no more frames, and a phone may end it there
    // without another word): what is unsaved is saved now, not after the quiet time. Asked for
    // at the first change, so the start screen runs none of it.
    if (appStateHook == 0)
        appStateHook = Services::Ads().SubscribeAppState([self = Ref<DraftKeeper>(this)](AppState state) {
            if (DraftKeeper* keeper = self.Get(); keeper && state == AppState::Background)
                keeper->SaveNow();
        });
    // The first edit of a new montage: the old draft is no longer offered.
    if (pendingDraft) {
        pendingDraft.reset();
        ShowContinueCard(false);
    }
    if (!waiting) {
        waiting = true;
        StartRoutine(SaveWhenQuiet());
    }
}

Routine DraftKeeper::SaveWhenQuiet()
{
    // A routine waiting on time keeps frames coming while nothing else happens. A long job that
    // holds the screen (the Best export, which the eraser's closing often just preceded) goes
    // first: the save's picture reads and encoding would take its GPU, cores and memory.
    while (Time::time() - lastChange < quietSeconds || DraftStore::Current().Busy() || CanvasRenderer::ScreenHeld())
        co_await WaitForSeconds{0.1f};
    co_await WaitForEndOfFrame{};
    waiting = false;
    TakeThumbnail();
    SaveNow();
}

void DraftKeeper::SaveAhead()
{
    const EditHistory* history = EditHistory::Current();
    if (!history || !IsDirty() || history->Revision() == aheadRevision)
        return;
    auto save = std::make_shared<AheadSave>();
    save->revision = aheadRevision = history->Revision();
    save->serial = ++saveSerial;
    ++savesStarted;
    ++aheadSaves;
    BeginAhead(std::move(save));
}

void DraftKeeper::BeginAhead(std::shared_ptr<AheadSave> save)
{
    save->keeper = Ref<DraftKeeper>(this);
    save->cache = pngCache;
    save->thisSave = std::make_shared<PngCache>();
    save->document = Capture(true);
    pngCache->Prune();
    MontageDocument& d = save->document;
    // The working copy first, at once: the next stroke changes it in place. The encoder reads
    // its texture into the page's worker; an encoder that reads the picture as it goes gets a
    // copy of its own instead.
    std::shared_ptr<const PixelImage> working = d.workingIsPlaced ? nullptr : d.workingCopy;
    save->outstanding = 1; // the other pictures, one after another
    if (working) {
        EncodeRequest exactly;
        exactly.exact = true;
        exactly.textureHoldsIt = true;
        std::shared_ptr<EncodeJob> job = StartBackgroundPng(working, exactly);
        if (!job->TookPicture()) {
            working = CopyOf(*working);
            d.workingCopy = working;
            exactly.textureHoldsIt = false;
            job = StartBackgroundPng(working, exactly);
        }
        ++save->outstanding;
        job->WhenDone([save, working, weak = std::weak_ptr<EncodeJob>(job)] {
            if (const std::shared_ptr<EncodeJob> finished = weak.lock())
                if (std::optional<std::vector<uint8_t>> png = finished->Take())
                    save->thisSave->Keep(working, std::make_shared<const std::vector<uint8_t>>(std::move(*png)));
            AheadPartDone(save);
        });
    }
    for (const auto& picture : MontagePictures(d))
        if (picture != d.workingCopy || d.workingIsPlaced)
            save->pictures.push_back(picture);
    EncodeAhead(std::move(save));
}

void DraftKeeper::EncodeAhead(std::shared_ptr<AheadSave> save)
{
    // One picture at a time through the background encoder (deflated in a Web Worker), each
    // telling when it is done, so the page's thread only packs them and no frame is drawn for
    // the waiting. A picture that fails is encoded by the save itself.
    while (save->next < save->pictures.size()) {
        std::shared_ptr<const PixelImage> picture = save->pictures[save->next++];
        // The thumbnail is remade for every save; the rest never change and are kept.
        const std::shared_ptr<PngCache>& into = picture == save->document.thumbnail ? save->thisSave : save->cache;
        if (into->Find(picture.get()))
            continue;
        EncodeRequest exactly;
        exactly.exact = true;
        const std::shared_ptr<EncodeJob> job = StartBackgroundPng(picture, exactly);
        job->WhenDone([save, picture, into, weak = std::weak_ptr<EncodeJob>(job)] {
            const std::shared_ptr<EncodeJob> finished = weak.lock();
            std::optional<std::vector<uint8_t>> png = finished ? finished->Take() : std::nullopt;
            if (png)
                into->Keep(picture, std::make_shared<const std::vector<uint8_t>>(std::move(*png)));
            else
                save->next = save->pictures.size();
            EncodeAhead(save);
        });
        return;
    }
    AheadPartDone(save);
}

void DraftKeeper::AheadPartDone(const std::shared_ptr<AheadSave>& save)
{
    if (--save->outstanding > 0)
        return;
    if (!save->projectName.empty()) {
        StoreProject(save->keeper, save->projectName,
            [document = std::make_shared<const MontageDocument>(std::move(save->document)), cache = save->cache,
                thisSave = std::move(save->thisSave)](ZlibCompressor& compressor) {
                return EncodeMontage(*document, compressor, cache.get(), thisSave.get());
            });
        return;
    }
    --aheadSaves;
    // A later save (leaving the editor, a newer autosave) holds at least as much.
    if (save->serial == saveSerial) {
        if (DraftKeeper* keeper = save->keeper.Get())
            keeper->savedRevision = save->revision;
        StartSave(save->keeper, save->cache, std::move(save->thisSave), std::move(save->document), save->revision);
    }
    if (aheadSaves == 0) {
        const std::vector<std::function<void()>> loads = std::move(afterAheadSaves);
        afterAheadSaves.clear();
        for (const auto& load : loads)
            load();
    }
}

void DraftKeeper::TakeThumbnail()
{
    const UiRect* area = composition.Get();
    const EraserTool* e = eraser.Get();
    // The composition alone, drawn off the screen (no hint, menu or handle over it); while the
    // eraser dims the other layers the last thumbnail stays.
    if (!area || (e && e->IsActive()) || !GraphicsDevice::Current())
        return;
    const auto corners = area->WorldCorners();
    const float x0 = std::min(corners[0].x, corners[2].x), y0 = std::min(corners[0].y, corners[2].y);
    const float w = std::fabs(corners[2].x - corners[0].x), h = std::fabs(corners[2].y - corners[0].y);
    if (w < 2 || h < 2)
        return;
    const float k = std::min(1.0f, static_cast<float>(kThumbnailSide) / std::max(w, h));
    const int tw = std::max(1, static_cast<int>(w * k)), th = std::max(1, static_cast<int>(h * k));
    if (!thumbnailRenderer)
        thumbnailRenderer = std::make_unique<CanvasRenderer>();
    RenderTarget target(tw, th, PixelFormat::RGBA32, DepthBuffer::None);
    const SceneObject* layers[] = {&area->Object()};
    thumbnailRenderer->RenderLayers(GetScene(), layers, studio::Rect{x0, y0, w, h}, target, Color(0, 0, 0, 1),
        [](const SceneObject& o) { return o.GetComponent<ScaleRotateWithGrabAndDrag>() != nullptr; });
    auto shot = std::make_shared<PixelImage>(tw, th);
    RenderTarget* previous = RenderTarget::Active();
    RenderTarget::SetActive(&target);
    shot->ReadPixels({0, 0, tw, th}, 0, 0);
    RenderTarget::SetActive(previous);
    thumbnail = std::move(shot);
}

void DraftKeeper::SaveNow()
{
    const EditHistory* history = EditHistory::Current();
    if (!history || !IsDirty())
        return;
    // Where the store's encoding would run on the page's thread, the pictures go ahead through
    // the background encoder, leaving the editor included.
    if (DraftStore::Current().EncodesPicturesAhead()) {
        SaveAhead();
        return;
    }
    ++saveSerial;
    ++savesStarted;
    savedRevision = history->Revision();
    StartSave(Ref<DraftKeeper>(this), pngCache, nullptr, Capture(), savedRevision);
}

void DraftKeeper::StartSave(Ref<DraftKeeper> self, std::shared_ptr<PngCache> cache,
    std::shared_ptr<const PngCache> thisSave, MontageDocument document, uint64_t revision)
{
    auto shared = std::make_shared<const MontageDocument>(std::move(document));
    DraftStore::Current().Save(
        [shared, cache, thisSave](ZlibCompressor& compressor) mutable {
            std::vector<uint8_t> bytes = EncodeMontage(*shared, compressor, cache.get(), thisSave.get());
            // The PNGs encoded ahead for this save go with its pictures.
            shared.reset();
            thisSave.reset();
            cache->Prune();
            return bytes;
        },
        [self, revision](DraftSaveResult result, const std::string& error) {
            if (result == DraftSaveResult::Saved) {
                return;
            }
            if (result == DraftSaveResult::NoSpace && !diskFullTold) {
                diskFullTold = true;
                Services::Dialogs().ShowToastMessage(kDiskFullMessage, false);
            } else if (result == DraftSaveResult::Failed) {
                Log::Error("The draft could not be saved: {}", error);
            }
            // Not saved: the next change tries again, and so does leaving the editor.
            DraftKeeper* keeper = self.Get();
            if (keeper && keeper->savedRevision == revision) {
                keeper->savedRevision = revision - 1;
                if (keeper->aheadRevision == revision)
                    keeper->aheadRevision = 0;
            }
            if (keeper && result == DraftSaveResult::MovedOn)
                keeper->AskWhichMontage();
        });
}

void DraftKeeper::AskWhichMontage()
{
    // Once until answered; the saves meanwhile are refused as this one was.
    if (askingWhich)
        return;
    askingWhich = true;
    Log::Warning("The draft was stored by another instance of the app since this one read it: asking which to keep.");
    Services::Dialogs().ShowYesNoDialog(kMovedOnTitle, kMovedOnMessage, Object().Name(), "WhichMontage",
        kOpenNewerCaption, "newer", kKeepThisCaption, "this", kDialogTheme);
}

void DraftKeeper::WhichMontage(const std::string& reply)
{
    askingWhich = false;
    if (reply == "newer") {
        const Ref<DraftKeeper> self(this);
        DraftStore::Current().Load([self](std::optional<std::vector<uint8_t>> bytes) {
            DraftKeeper* keeper = self.Get();
            if (!keeper)
                return;
            MontageReadResult read = bytes ? DecodeMontage(*bytes) : MontageReadResult{};
            if (!read.document) {
                // Gone or unreadable: nothing newer to open, so this montage is the one kept.
                Log::Warning("The newer draft cannot be opened ({}): this montage is kept.",
                    bytes ? read.error : "there is none");
                keeper->WhichMontage("this");
                return;
            }
            keeper->Restore(std::make_shared<const MontageDocument>(std::move(*read.document)),
                [self](std::optional<std::string> error) {
                    if (DraftKeeper* restored = self.Get(); restored && error) {
                        Log::Warning("The newer draft cannot be restored ({}): this montage is kept.", *error);
                        restored->WhichMontage("this");
                    }
                });
        });
        return;
    }
    // This montage replaces the newer one, at once.
    DraftStore::Current().TakeOver();
    aheadRevision = 0;
    if (const EditHistory* history = EditHistory::Current())
        savedRevision = history->Revision() - 1;
    SaveNow();
}

void DraftKeeper::OnDestroy()
{
    if (Engine* engine = Engine::Current(); engine && leavingHook)
        engine->RemoveHook(FramePhase::EndOfFrame, leavingHook);
    leavingHook = 0;
    if (appStateHook != 0)
        Services::Ads().UnsubscribeAppState(appStateHook);
    appStateHook = 0;
    // Quitting: what is unsaved goes to the draft now (back and "Done" saved it as the load
    // began; by now the history is gone with the editor, and nothing is saved from a half
    // taken-apart scene), and the next start screen says the montage is kept.
    SaveNow();
    const SetUserImage* p = placer.Get();
    leftWithDraft = savesStarted > 0 || (p && p->CaptureState().workingCopy);
    if (Instance.Get() == this)
        Instance.Reset();
}

void DraftKeeper::SaveProject()
{
    const SetUserImage* p = placer.Get();
    if (!p || !p->CaptureState().workingCopy) {
        Services::Dialogs().ShowToastMessage("You have not selected any image yet", false);
        return;
    }
    // One at a time: the button says it is saving until the file is made.
    if (projectSaving)
        return;
    ShowProjectSaving(true);
    // The export menu covers the composition now: the thumbnail is the last autosave's. Where the
    // store would encode on the page's thread, the pictures go ahead through the background
    // encoder, as a draft's do, and the store only packs them.
    if (DraftStore::Current().EncodesPicturesAhead()) {
        auto save = std::make_shared<AheadSave>();
        save->projectName = ProjectFileName();
        BeginAhead(std::move(save));
        return;
    }
    auto shared = std::make_shared<const MontageDocument>(Capture());
    std::shared_ptr<PngCache> cache = pngCache;
    StoreProject(Ref<DraftKeeper>(this), ProjectFileName(),
        [shared, cache](ZlibCompressor& compressor) { return EncodeMontage(*shared, compressor, cache.get()); });
}

void DraftKeeper::StoreProject(Ref<DraftKeeper> keeper, const std::string& name, DraftStore::Encoder encode)
{
    DraftStore::Current().SaveProject(name, std::move(encode), [keeper](bool ok, const std::string& whereOrError) {
        if (DraftKeeper* k = keeper.Get())
            k->ShowProjectSaving(false);
        if (ok) {
            Log::Info("Project saved to {}", whereOrError);
            Services::Dialogs().ShowToastMessage("Project saved", false);
        } else {
            Log::Error("The project could not be saved: {}", whereOrError);
            Services::Dialogs().ShowToastMessage("The project could not be saved", false);
        }
    });
}

void DraftKeeper::ShowProjectSaving(bool saving)
{
    projectSaving = saving;
    if (TextLabel* caption = projectCaption.Get()) {
        if (saving && projectIdleCaption.empty())
            projectIdleCaption = caption->text;
        caption->text = saving ? kProjectSavingCaption : projectIdleCaption;
    }
}

void DraftKeeper::OpenProject()
{
    const Ref<DraftKeeper> self(this);
    DraftStore::Current().OpenProject([self](std::optional<std::vector<uint8_t>> bytes, const std::string& about) {
        DraftKeeper* keeper = self.Get();
        if (!keeper)
            return;
        if (!bytes) {
            if (!about.empty())
                Services::Dialogs().ShowToastMessage("This project cannot be opened: " + about, false);
            return;
        }
        MontageReadResult read = DecodeMontage(*bytes);
        if (!read.document) {
            Log::Warning("The project {} cannot be opened: {}", about, read.error);
            Services::Dialogs().ShowToastMessage("This project cannot be opened: " + read.error, false);
            return;
        }
        keeper->Restore(std::make_shared<const MontageDocument>(std::move(*read.document)),
            [self, about](std::optional<std::string> error) {
                if (DraftKeeper* opened = self.Get())
                    opened->ProjectOpened(about, error);
            });
    });
}

void DraftKeeper::ProjectOpened(const std::string& about, const std::optional<std::string>& error)
{
    if (error) {
        Log::Warning("The project {} cannot be opened: {}", about, *error);
        Services::Dialogs().ShowToastMessage("This project cannot be opened: " + *error, false);
        return;
    }
    pendingDraft.reset();
    ShowContinueCard(false);
    if (SceneObject* menu = mainMenuCanvas.Get())
        menu->SetActive(false);
    // The opened project is the montage being edited now: it becomes the draft.
    savedRevision = savedRevision - 1;
    SaveNow();
    Log::Info("Project {} opened", about);
}

} // namespace studio
