// Keeps the montage being edited: an autosaved draft, "Continue" on the start screen, and
// project files.
//
// Saving: every change of the editor history (and every stroke of the open eraser) marks the
// montage changed; half a second after the last change the montage is captured on the main
// thread (the working copy copied, the rest shared: pictures never change in place) and handed to
// the draft store, which encodes and stores it off the frame. A new montage keeps the old draft
// until its first edit. Leaving the editor (back, "Done", quitting) saves what is unsaved at once.
//
// Another instance of the app (a second tab) may store the draft meanwhile: a save that finds it
// moved on stores nothing and the user is asked which montage to keep.
//
// Starting: the stored draft is read and checked; a good one shows the start screen's Continue
// card with its thumbnail, a bad one is put aside with a message and the app starts clean.
// Continue restores the montage as it was saved (the history starts empty).
//
// Project files hold the same as the draft (format in MontageFile.h): Save project (the export
// menu's "Project") writes one,
// Open project reads one, checks all of it and only then replaces the montage.
#pragma once

#include "Scripts/CorvaneUtilityClasses/UiRectRef.h"
#include "Scripts/Draft/MontageFile.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/services/DraftStore.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace studio {

class CanvasRenderer;
class EditHistory;
class EraserTool;
class Image;
struct Picture;
class ImageSelectManager;
class RawImage;
class SetUserImage;
class StickerInstantiate;
class TextLabel;
class TextTool;

// A catalogue item as a montage names it.
struct CatalogueItemName {
    std::string kind; // "outfit", "backdrop", "sticker"
    std::string id;
};

class DraftKeeper : public Component {
public:
    static inline Ref<DraftKeeper> Instance;

    // Set in the scene.
    Ref<SceneObject> mainMenuCanvas;
    Ref<SceneObject> continueCard;   // shown when a draft can be continued
    Ref<RawImage> continueThumbnail; // shows the draft's thumbnail
    Ref<SceneObject> menuPreview;    // the start screen's sample picture, hidden behind the card
    UiRectRef composition;           // the montage's area on screen, for thumbnails
    Ref<TextLabel> projectCaption;   // the caption of the button that saves a project
    // Seconds without a change before the draft is saved.
    float quietSeconds = 0.5f;
    // The catalogue, as the scene connects it: the item a layer's picture (or a sticker's
    // texture) shows, if any; and an item's full picture, handed to `done` (on a later frame when
    // it must load; null when the catalogue has no such item or it cannot be loaded). Without
    // them layers are kept as pixels and no catalogue item can be restored.
    std::function<std::optional<CatalogueItemName>(const Picture*, const PixelImage*)> catalogueItemOf;
    std::function<void(const CatalogueItemName&, std::function<void(std::shared_ptr<Picture>)>)> loadCatalogueItem;

    // Texts the user sees.
    static constexpr const char* kDiskFullMessage =
        "Your device is full: the latest changes to your montage are not saved. Free some space to keep them.";
    static constexpr const char* kPutAsideMessage = "Your last montage could not be opened and was put aside";
    static constexpr const char* kKeptMessage = "Your montage is kept: tap Continue to go on with it";
    static constexpr const char* kProjectSavingCaption = "Saving\u2026";
    // Asked when another tab stored the draft after this one last read or stored it.
    static constexpr const char* kMovedOnTitle = "Changed in another tab";
    static constexpr const char* kMovedOnMessage =
        "Your montage was changed in another tab after this one. Open the newer montage here, or keep this one "
        "and replace the newer one?";
    static constexpr const char* kOpenNewerCaption = "Open newer";
    static constexpr const char* kKeepThisCaption = "Keep this";

    // The start screen's Continue: the draft back in the editor.
    void Continue();
    // The Continue card's delete: the draft is gone for good.
    void DeleteDraft();
    void SaveProject();
    void OpenProject();
    // Saves now what is unsaved (also before the scene goes).
    void SaveNow();

    // The montage as it is now (thumbnail: the last one taken). The working copy is copied,
    // unless `shareWorkingCopy`: then the caller must take what it needs of it before it changes.
    MontageDocument Capture(bool shareWorkingCopy = false) const;
    // Replaces the montage with the document once the catalogue items it names are loaded,
    // after checking that everything it names exists; on failure nothing changes. `done` gets
    // the reason of a failure, or none.
    void Restore(std::shared_ptr<const MontageDocument> document, std::function<void(std::optional<std::string>)> done);

    bool HasDraftToContinue() const { return static_cast<bool>(pendingDraft); }
    bool IsDirty() const;
    int SavesStarted() const { return savesStarted; }

    DraftKeeper();
    ~DraftKeeper() override;

protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    Routine SaveWhenQuiet();
    // A save whose pictures are being encoded ahead (see DraftStore::EncodesPicturesAhead). It
    // needs no keeper to finish: one begun as the editor goes (back, "Done") is stored all the same.
    struct AheadSave {
        MontageDocument document;
        // Encoded one at a time; the working copy's PNG is made at once, beside them.
        std::vector<std::shared_ptr<const PixelImage>> pictures;
        size_t next = 0;
        int outstanding = 0;
        uint64_t serial = 0;
        uint64_t revision = 0;
        Ref<DraftKeeper> keeper;
        std::shared_ptr<PngCache> cache;
        std::shared_ptr<PngCache> thisSave; // PNGs of pictures that change in place
        // A project file of this name rather than the draft.
        std::string projectName;
    };
    void SaveAhead();
    // Captures the montage into the save and encodes its pictures ahead.
    void BeginAhead(std::shared_ptr<AheadSave> save);
    static void StoreProject(Ref<DraftKeeper> keeper, const std::string& name, DraftStore::Encoder encode);
    void ShowProjectSaving(bool saving);
    static void EncodeAhead(std::shared_ptr<AheadSave> save);
    static void AheadPartDone(const std::shared_ptr<AheadSave>& save);
    void TakeThumbnail();
    static void StartSave(Ref<DraftKeeper> keeper, std::shared_ptr<PngCache> cache, std::shared_ptr<const PngCache> thisSave,
        MontageDocument document, uint64_t revision);
    void OnLoaded(std::optional<std::vector<uint8_t>> bytes);
    // The draft moved on (DraftSaveResult::MovedOn): the user chooses "newer" (the stored one
    // replaces this montage) or "this" (this one replaces the stored one).
    void AskWhichMontage();
    void WhichMontage(const std::string& reply);
    void ProjectOpened(const std::string& about, const std::optional<std::string>& error);
    // The pictures of a document's catalogue references, once loaded (null: not found).
    using LoadedItems = std::map<const MontagePicture*, std::shared_ptr<Picture>>;
    std::optional<std::string> RestoreNow(const MontageDocument& document, const LoadedItems& items);
    const ImageSelectManager* MenuNamed(const std::string& name) const;
    void ShowContinueCard(bool shown);
    void FindParts();

    Ref<SetUserImage> placer;
    Ref<EraserTool> eraser;
    Ref<Image> background;
    Ref<Image> foreground;
    Ref<ImageSelectManager> backgrounds;
    Ref<ImageSelectManager> foregrounds;
    Ref<ImageSelectManager> stickerMenu;
    Ref<StickerInstantiate> stickerMaker;
    Ref<TextTool> textTool;

    std::optional<MontageDocument> pendingDraft;
    std::shared_ptr<const PixelImage> thumbnail;
    std::unique_ptr<CanvasRenderer> thumbnailRenderer;
    std::shared_ptr<PngCache> pngCache = std::make_shared<PngCache>();
    uint64_t seenRevision = 0;
    uint64_t savedRevision = 0;
    double lastChange = 0;
    bool waiting = false;
    bool loaded = false;
    bool restoring = false;
    int savesStarted = 0;
    // The revision of the last save begun ahead (0: none), so leaving right after an autosave
    // began does not begin the same one again.
    uint64_t aheadRevision = 0;
    SubscriptionId leavingHook = 0;
    SubscriptionId appStateHook = 0;
    bool projectSaving = false;
    bool askingWhich = false;
    std::string projectIdleCaption;
    // Bumped by every save begun; a save whose pictures are still being encoded ahead gives way
    // to a later one.
    static inline uint64_t saveSerial = 0;
    // Saves still encoding ahead, and the draft reads that wait for them: the start screen after
    // leaving the editor must find the montage just left.
    static inline int aheadSaves = 0;
    static inline std::vector<std::function<void()>> afterAheadSaves;
    // Survive scene reloads: the disk-full message is told once a run; the start screen says
    // that a montage left through back or "Done" is kept.
    static inline bool diskFullTold = false;
    static inline bool leftWithDraft = false;
};

} // namespace studio
