// The catalogue manifest: a JSON file listing the catalogue's groups of outfits, backdrops and
// stickers, each item with its picture, its thumbnail, its premium flag and, for an outfit, where
// the face opening and the neck line are. The same format describes the bundled catalogue (as
// its sources are written, with SVG "source"s, and as the build writes it, with PNG "picture"
// and "thumbnail") and a content pack fetched from an address (PNG files named directly).
//
// Parsing never throws and never gives up on the whole file for one bad item: an item with a
// bad member is logged with the file and the item named and left out, and so is a group that
// ends up empty; only a file that is not a catalogue at all (not JSON, wrong "format", a
// "version" this code does not know, no "groups") gives no catalogue.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace studio {

enum class CatalogueKind { Outfit, Backdrop, Sticker };

// "outfit", "backdrop", "sticker".
const char* CatalogueKindName(CatalogueKind kind);

// The face opening: an ellipse, as fractions of the picture (x right, y down from its top-left).
struct FaceEllipse {
    float cx = 0, cy = 0, rx = 0, ry = 0;
};
// The neck line: where the neck meets the costume, same fractions.
struct NeckLine {
    float x0 = 0, x1 = 0, y = 0;
};

struct CatalogueItem {
    std::string id;
    // Paths relative to the manifest (or addresses made absolute against a pack's address).
    std::string source;    // the SVG of a source manifest
    std::string picture;   // the full-size PNG of a built manifest or pack
    std::string thumbnail; // the sheet's small PNG
    bool premium = false;
    // The full-size picture's size in pixels: the file's own "width"/"height", else the size
    // the build renders this kind at.
    int width = 0, height = 0;
    // Outfits only (always set for them).
    FaceEllipse face;
    NeckLine neck;
};

struct CatalogueGroup {
    CatalogueKind kind = CatalogueKind::Outfit;
    std::string name;
    // Every item of a group agrees with it; a premium group gets a wall.
    bool premium = false;
    std::vector<CatalogueItem> items;
};

struct CatalogueCredit {
    std::string name, licence, items;
};

struct CatalogueManifest {
    std::vector<CatalogueGroup> groups;
    std::vector<CatalogueCredit> credits;

    // The groups of one kind, in the file's order.
    std::vector<const CatalogueGroup*> GroupsOf(CatalogueKind kind) const;
};

// Which members an item must have: a source manifest names SVG "source"s; a built manifest or a
// pack names "picture" and "thumbnail".
enum class ManifestStage { Source, Built };

// The full-size and thumbnail sizes the build renders a kind at.
struct RenderSizes {
    int width, height, thumbWidth, thumbHeight;
};
RenderSizes RenderSizesOf(CatalogueKind kind);

// fileName names the manifest in the log. Every problem is logged (a warning for a left-out item
// or group, an error for a file that gives no catalogue) and, when problems is given, appended
// there too.
std::optional<CatalogueManifest> ParseCatalogueManifest(std::string_view text, std::string_view fileName,
    ManifestStage stage, std::vector<std::string>* problems = nullptr);

// A path inside the manifest's folder: relative, made of [A-Za-z0-9._-] parts split by '/',
// no empty, "." or ".." part.
bool IsCataloguePath(std::string_view path);

// The credits as the about screen shows them, one paragraph per source.
std::string CatalogueCreditsText(const std::vector<CatalogueCredit>& credits);

} // namespace studio
