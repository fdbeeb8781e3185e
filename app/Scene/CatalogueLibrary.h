// The catalogue as the running app holds it: the items of the bundled manifest (and of a
// content pack, see CataloguePacks.h), each with the picture its sheet item shows and the
// full-size picture a choice delivers, both loaded only when needed:
//   - the manifest is read at start (natively a file beside the executables, in the browser a
//     fetch from the site), never the pictures;
//   - a sheet's thumbnails load when the sheet first opens;
//   - a full-size picture loads when its item is chosen (natively decoded on the photo import's
//     worker, in the browser fetched and decoded by the browser), and is shared while anything
//     shows it.
// A picture that cannot be loaded is logged with its file and item, and the item is left out of
// its sheet; the rest of the catalogue works on.
#pragma once

#include "Scripts/FaceFit/FaceFit.h"
#include "Scripts/ImageSelectMenu/CatalogueManifest.h"
#include "Scripts/ImageSelectMenu/ImagesContainerSO.h"
#include "engine/core/Component.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace studio {

// One item: what the manifest says and where its pictures are.
struct CatalogueEntry {
    CatalogueKind kind = CatalogueKind::Outfit;
    CatalogueItem item;
    std::string groupName;
    // The manifest it came from, for the log.
    std::string manifestName;
    // A file path natively, an address in the browser or for a pack.
    std::string pictureLocation, thumbnailLocation;
    // What the sheet item shows: an empty picture until the thumbnail is loaded.
    std::shared_ptr<Picture> shown;
    std::weak_ptr<Picture> full;
    // Its pixels, which a sticker holds without the picture.
    std::weak_ptr<PixelImage> fullPixels;
    bool thumbnailRequested = false;
    bool fullRequested = false;
    bool failed = false;
    std::vector<std::function<void(std::shared_ptr<Picture>)>> waiting;
};

// One catalogue manifest, read and checked, with the locations of its pictures resolved.
struct LoadedCatalogue {
    std::string name;
    CatalogueManifest manifest;
    // Where the pictures' relative names are resolved: a folder or an address ending in '/'.
    std::string base;
};

// Where the bundled built catalogue is: a folder natively, an address in the browser.
std::string BundledCatalogueLocation();

class CatalogueLibrary : public Component {
public:
    // Adds a catalogue's groups after those already held (the bundled catalogue first, then
    // packs); groups of a kind keep their order.
    void Add(const LoadedCatalogue& catalogue);

    // The catalogue asset of one kind: one group per manifest group, each picture the entry's
    // shown picture.
    std::shared_ptr<ImagesContainerSO> Container(CatalogueKind kind) const;
    // The container's groups from the first-th on.
    std::vector<ImageGroup> ImageGroups(CatalogueKind kind, size_t first = 0) const;
    // The manifest groups of a kind from the first-th on, in the container's order (valid until
    // the next Add).
    std::vector<const CatalogueGroup*> Groups(CatalogueKind kind, size_t first = 0) const;

    // The entry whose shown or full picture this is, or null.
    CatalogueEntry* EntryOf(const Picture* picture);
    // The entry whose shown or full picture has these pixels (a sticker's texture), or null.
    CatalogueEntry* EntryOfPixels(const PixelImage* pixels);
    // The entry of a kind with this id (the bundled catalogue's before a pack's), or null.
    CatalogueEntry* Find(CatalogueKind kind, std::string_view id);
    // Loads the thumbnails of a kind's entries that are not loaded yet.
    void RequestThumbnails(CatalogueKind kind);
    // Calls done with the entry's full-size picture, on a later frame when it must load (at
    // once when it is held); with null when it cannot be loaded.
    void RequestFull(CatalogueEntry& entry, std::function<void(std::shared_ptr<Picture>)> done);

    const std::vector<CatalogueCredit>& Credits() const { return credits; }
    // Grows by one whenever an entry fails, so sheets know to drop its item.
    int Failures() const { return failures; }

    // How many loads may run at once: enough to keep the decoder busy, few enough that a sheet
    // of 120 stickers does not start 120 threads or requests at once.
    static constexpr int kLoadsAtOnce = 6;

private:
    struct Load {
        CatalogueEntry* entry;
        bool full;
    };
    void Pump();
    void Begin(const Load& load);
    void Finished(CatalogueEntry& entry, bool full, std::shared_ptr<PixelImage> image);

    std::deque<std::unique_ptr<CatalogueEntry>> entries;
    struct KindGroups {
        std::vector<CatalogueGroup> groups;
        std::vector<std::vector<CatalogueEntry*>> entries;
    };
    KindGroups kinds[3];
    std::vector<CatalogueCredit> credits;
    std::deque<Load> queue;
    int running = 0;
    int failures = 0;
};

// Where "Fit face" puts the face in an outfit, in world units, for the frame element that shows
// the outfit stretched over it: where a face detector's box (brows to chin) belongs in the opening.
FaceOpening OutfitFaceOpening(const CatalogueEntry& outfit, const UiRect& frame);
// The outfit's neck line in world units: its left and right ends.
std::pair<Vector2, Vector2> OutfitNeckLine(const CatalogueEntry& outfit, const UiRect& frame);

// Reads a built manifest file: null when it cannot be read or is not a catalogue (logged).
std::optional<LoadedCatalogue> ReadCatalogueFile(const std::string& folder);
// Parses a built manifest whose pictures are relative to base.
std::optional<LoadedCatalogue> ParseLoadedCatalogue(std::string_view text, const std::string& name, const std::string& base);

} // namespace studio
