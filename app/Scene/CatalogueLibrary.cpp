#include "Scene/CatalogueLibrary.h"

#include "engine/core/Log.h"
#include "engine/services/Files.h"
#include "engine/services/Services.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace studio {

namespace {

// Far above any real catalogue's list (tens of KB), so a damaged path cannot fill the memory.
constexpr size_t kMaxCatalogueFileBytes = 16u << 20;

size_t KindIndex(CatalogueKind kind) { return static_cast<size_t>(kind); }

[[maybe_unused]] bool IsAddress(const std::string& location)
{
    return location.starts_with("http://") || location.starts_with("https://");
}

// An empty picture of the thumbnail's shape, so a sheet lays out before anything is loaded.
std::shared_ptr<Picture> Placeholder(CatalogueKind kind)
{
    auto image = std::make_shared<PixelImage>(1, 1, PixelFormat::RGBA32);
    // A backdrop stands in as a quiet dark grey, so a layer that waits for one is not white.
    if (kind == CatalogueKind::Backdrop)
        image->SetPixel(0, 0, {40, 42, 52, 255});
    image->Apply();
    return Picture::Whole(std::move(image));
}

#if !defined(STUDIO_CATALOGUE_URL)
bool HasManifest(const std::filesystem::path& folder)
{
    std::error_code error;
    return std::filesystem::is_regular_file(folder / "catalogue.json", error);
}
#endif

} // namespace

std::string BundledCatalogueLocation()
{
#if defined(STUDIO_CATALOGUE_URL)
    return STUDIO_CATALOGUE_URL;
#else
    // An installed copy may live elsewhere than the build tree.
    if (const char* folder = std::getenv("STUDIO_CATALOGUE"); folder && *folder)
        return folder;
    // Beside the executable, or beside one of its parent folders (the build tree puts the
    // programs a few folders down from the catalogue).
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        for (auto folder = exe.parent_path(); !folder.empty() && folder != folder.root_path();
             folder = folder.parent_path())
            if (HasManifest(folder / "catalogue"))
                return (folder / "catalogue").string();
#if defined(STUDIO_CATALOGUE_DIR)
    return STUDIO_CATALOGUE_DIR;
#else
    return "catalogue";
#endif
#endif
}

namespace {
// A point given as fractions of the picture, x right and y down, in world units.
Vector2 FramePoint(const UiRect& frame, float x, float y)
{
    const auto corners = frame.WorldCorners(); // bottom-left, top-left, top-right, bottom-right
    const Vector2 min(corners[0]), max(corners[2]);
    return min + (max - min) * Vector2(x, 1 - y);
}
} // namespace

FaceOpening OutfitFaceOpening(const CatalogueEntry& outfit, const UiRect& frame)
{
    const FaceEllipse& face = outfit.item.face;
    // The ellipse is the whole face, hairline to chin; the fit aims the face detector's box at it,
    // and that box runs from the brows to the chin, about as wide as it is tall. So the box is
    // four fifths of the ellipse's height with its bottom on the ellipse's bottom: the chin meets
    // the costume's neck and the forehead reaches up under any hat.
    const float boxHeight = 1.6f * face.ry;
    const Vector2 centre = FramePoint(frame, face.cx, face.cy + face.ry - boxHeight / 2);
    const Vector2 corner = FramePoint(frame, face.cx + face.rx, face.cy + face.ry);
    const float height = 2 * std::abs(corner.y - centre.y);
    const float width = std::min(2 * std::abs(corner.x - centre.x), height);
    return {centre, {width, height}};
}

std::pair<Vector2, Vector2> OutfitNeckLine(const CatalogueEntry& outfit, const UiRect& frame)
{
    const NeckLine& neck = outfit.item.neck;
    return {FramePoint(frame, neck.x0, neck.y), FramePoint(frame, neck.x1, neck.y)};
}

std::optional<LoadedCatalogue> ParseLoadedCatalogue(std::string_view text, const std::string& name, const std::string& base)
{
    auto manifest = ParseCatalogueManifest(text, name, ManifestStage::Built);
    if (!manifest)
        return std::nullopt;
    std::string folder = base;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return LoadedCatalogue{name, std::move(*manifest), folder};
}

std::optional<LoadedCatalogue> ReadCatalogueFile(const std::string& folder)
{
    const std::string path = (std::filesystem::path(folder) / "catalogue.json").string();
    const std::optional<std::string> text = ReadWholeFile(path, kMaxCatalogueFileBytes);
    if (!text) {
        Log::Error("{}: the catalogue cannot be read, so none of it is shown.", path);
        return std::nullopt;
    }
    auto loaded = ParseLoadedCatalogue(*text, path, folder);
    if (!loaded)
        return std::nullopt;
    // A missing file is known before anything is drawn, so its item never shows.
    for (CatalogueGroup& group : loaded->manifest.groups)
        std::erase_if(group.items, [&](const CatalogueItem& item) {
            for (const std::string* file : {&item.picture, &item.thumbnail}) {
                std::error_code error;
                if (!std::filesystem::is_regular_file(std::filesystem::path(folder) / *file, error)) {
                    Log::Warning("{}: item \"{}\" in group \"{}\" is left out: its picture {} is missing.", path, item.id,
                        group.name, *file);
                    return true;
                }
            }
            return false;
        });
    std::erase_if(loaded->manifest.groups, [](const CatalogueGroup& g) { return g.items.empty(); });
    return loaded;
}

void CatalogueLibrary::Add(const LoadedCatalogue& catalogue)
{
    for (const CatalogueGroup& group : catalogue.manifest.groups) {
        KindGroups& kind = kinds[KindIndex(group.kind)];
        kind.groups.push_back(group);
        kind.entries.emplace_back();
        for (const CatalogueItem& item : group.items) {
            auto entry = std::make_unique<CatalogueEntry>();
            entry->kind = group.kind;
            entry->item = item;
            entry->groupName = group.name;
            entry->manifestName = catalogue.name;
            // Names are checked to stay inside the catalogue's folder (IsCataloguePath).
            entry->pictureLocation = catalogue.base + item.picture;
            entry->thumbnailLocation = catalogue.base + item.thumbnail;
            entry->shown = Placeholder(group.kind);
            kind.entries.back().push_back(entry.get());
            entries.push_back(std::move(entry));
        }
    }
    credits.insert(credits.end(), catalogue.manifest.credits.begin(), catalogue.manifest.credits.end());
}

std::shared_ptr<ImagesContainerSO> CatalogueLibrary::Container(CatalogueKind kind) const
{
    auto container = std::make_shared<ImagesContainerSO>();
    container->ImageGroups = ImageGroups(kind);
    return container;
}

std::vector<ImageGroup> CatalogueLibrary::ImageGroups(CatalogueKind kind, size_t first) const
{
    std::vector<ImageGroup> out;
    const KindGroups& k = kinds[KindIndex(kind)];
    for (size_t i = first; i < k.groups.size(); ++i) {
        ImageGroup group{k.groups[i].name, {}};
        for (const CatalogueEntry* entry : k.entries[i])
            group.Images.push_back(entry->shown);
        out.push_back(std::move(group));
    }
    return out;
}

std::vector<const CatalogueGroup*> CatalogueLibrary::Groups(CatalogueKind kind, size_t first) const
{
    std::vector<const CatalogueGroup*> out;
    const auto& groups = kinds[KindIndex(kind)].groups;
    for (size_t i = first; i < groups.size(); ++i)
        out.push_back(&groups[i]);
    return out;
}

CatalogueEntry* CatalogueLibrary::EntryOf(const Picture* picture)
{
    if (!picture)
        return nullptr;
    for (const auto& entry : entries) {
        if (entry->shown.get() == picture)
            return entry.get();
        if (auto full = entry->full.lock(); full && full.get() == picture)
            return entry.get();
    }
    return nullptr;
}

CatalogueEntry* CatalogueLibrary::EntryOfPixels(const PixelImage* pixels)
{
    if (!pixels)
        return nullptr;
    for (const auto& entry : entries) {
        if (entry->shown && entry->shown->image.get() == pixels)
            return entry.get();
        if (auto full = entry->fullPixels.lock(); full && full.get() == pixels)
            return entry.get();
    }
    return nullptr;
}

CatalogueEntry* CatalogueLibrary::Find(CatalogueKind kind, std::string_view id)
{
    for (const auto& entry : entries)
        if (entry->kind == kind && !entry->failed && entry->item.id == id)
            return entry.get();
    return nullptr;
}

void CatalogueLibrary::RequestThumbnails(CatalogueKind kind)
{
    for (const auto& group : kinds[KindIndex(kind)].entries)
        for (CatalogueEntry* entry : group)
            if (!entry->thumbnailRequested && !entry->failed) {
                entry->thumbnailRequested = true;
                queue.push_back({entry, false});
            }
    Pump();
}

void CatalogueLibrary::RequestFull(CatalogueEntry& entry, std::function<void(std::shared_ptr<Picture>)> done)
{
    if (auto full = entry.full.lock()) {
        done(std::move(full));
        return;
    }
    if (auto pixels = entry.fullPixels.lock()) {
        auto full = Picture::Whole(std::move(pixels));
        entry.full = full;
        done(std::move(full));
        return;
    }
    if (entry.failed) {
        done(nullptr);
        return;
    }
    entry.waiting.push_back(std::move(done));
    if (entry.fullRequested)
        return;
    entry.fullRequested = true;
    // A choice is waited for by the user: it goes before thumbnails still queued.
    queue.push_front({&entry, true});
    Pump();
}

void CatalogueLibrary::Pump()
{
    while (running < kLoadsAtOnce && !queue.empty()) {
        const Load load = queue.front();
        queue.pop_front();
        ++running;
        Begin(load);
    }
}

void CatalogueLibrary::Begin(const Load& load)
{
    CatalogueEntry* entry = load.entry;
    const bool full = load.full;
    const std::string& location = full ? entry->pictureLocation : entry->thumbnailLocation;
    // Entries live as long as this component; a load that ends after it is dropped.
    const Ref<CatalogueLibrary> self(this);
    auto finish = [self, entry, full](std::shared_ptr<PixelImage> image) {
        if (CatalogueLibrary* library = self.Get())
            library->Finished(*entry, full, std::move(image));
    };
#if defined(STUDIO_CATALOGUE_URL)
    const bool viaWeb = true;
#else
    const bool viaWeb = IsAddress(location);
#endif
    if (viaWeb) {
        Services::Web().GetImage(location).Then([finish, location](const WebImageResponse& response) {
            if (!response.success)
                Log::Warning("The catalogue picture {} could not be fetched: {}", location, response.error);
            finish(response.success ? response.image : nullptr);
        });
        return;
    }
    // No mip chain: a full picture is drawn at most a little smaller than it is, and a layer's
    // picture kept in a draft comes back exactly as it was shown.
    PictureLoadOptions options;
    Services::Gallery().LoadImageAtPathAsync(
        location, options, [finish](std::unique_ptr<PixelImage> image) { finish(std::shared_ptr<PixelImage>(std::move(image))); });
}

void CatalogueLibrary::Finished(CatalogueEntry& entry, bool full, std::shared_ptr<PixelImage> image)
{
    --running;
    const std::string& location = full ? entry.pictureLocation : entry.thumbnailLocation;
    if (image && (image->Width() <= 0 || image->Height() <= 0))
        image.reset();
    if (!image) {
        if (!entry.failed) {
            entry.failed = true;
            ++failures;
            Log::Warning("{}: item \"{}\" in group \"{}\" is left out: its picture {} cannot be loaded.",
                entry.manifestName, entry.item.id, entry.groupName, location);
        }
    } else if (full) {
        auto picture = Picture::Whole(std::move(image));
        entry.full = picture;
        entry.fullPixels = picture->image;
        // The sheet may show the full picture too when no thumbnail came yet.
        auto waiting = std::move(entry.waiting);
        entry.fullRequested = false;
        for (auto& done : waiting)
            done(picture);
        Pump();
        return;
    } else {
        entry.shown->image = image;
        entry.shown->region = {0, 0, static_cast<float>(image->Width()), static_cast<float>(image->Height())};
    }
    if (entry.failed) {
        auto waiting = std::move(entry.waiting);
        for (auto& done : waiting)
            done(nullptr);
    }
    Pump();
}

} // namespace studio
