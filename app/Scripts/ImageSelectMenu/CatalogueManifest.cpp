/*
 * Reads a catalogue manifest from JSON into checked groups, items and credits, and holds the rules
 * on kinds, sizes and paths that go with it. ParseCatalogueManifest checks the file's frame first,
 * then walks the groups; ReadItem checks one item and passes outfits on to ReadOpening. These two
 * answer with a reason, empty meaning accepted, and the parser reports it through Problems and
 * moves on. The sets of names and ids and the item count run across all groups, so a later
 * duplicate is the one refused.
 */
#include "Scripts/ImageSelectMenu/CatalogueManifest.h"

#include "engine/core/Log.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <set>
#include <utility>

namespace studio {

using nlohmann::json;

namespace {

// Deep enough for the format (four levels), shallow enough that a hostile file cannot exhaust
// the stack of the recursive parser.
constexpr int kMaxDepth = 16;
// Far more than a catalogue needs; keeps a hostile file from making a huge sheet.
constexpr size_t kMaxItems = 4000;
// In bytes; Text cuts longer strings. Ids stop at 64 and paths at 200, so a cut one is still too
// long and is refused.
constexpr size_t kMaxText = 400;

// Words each problem with the file's name and sends it to the log and, when out is not null, to
// the caller's list. The list is not owned and must outlive this object. Reporting stops nothing:
// the caller itself skips the item or returns.
class Problems {
public:
    Problems(std::string_view file, std::vector<std::string>* out) : file(file), out(out) {}
    void Item(std::string_view group, std::string_view id, std::string_view why)
    {
        Warn(fmt::format("{}: item \"{}\" in group \"{}\" is left out: {}", file, id, group, why));
    }
    void Group(std::string_view group, std::string_view why)
    {
        Warn(fmt::format("{}: group \"{}\" is left out: {}", file, group, why));
    }
    void Other(std::string_view why) { Warn(fmt::format("{}: {}", file, why)); }
    void Fatal(std::string_view why)
    {
        const std::string text = fmt::format("{}: not a catalogue, so none of it is shown: {}", file, why);
        Log::Error("{}", text);
        if (out)
            out->push_back(text);
    }

private:
    void Warn(std::string text)
    {
        Log::Warning("{}", text);
        if (out)
            out->push_back(std::move(text));
    }
    std::string file;
    std::vector<std::string>* out;
};

std::optional<CatalogueKind> KindOf(const json& v)
{
    if (!v.is_string())
        return std::nullopt;
    const auto& s = v.get_ref<const std::string&>();
    if (s == "outfit")
        return CatalogueKind::Outfit;
    if (s == "backdrop")
        return CatalogueKind::Backdrop;
    if (s == "sticker")
        return CatalogueKind::Sticker;
    return std::nullopt;
}

bool IsId(const std::string& id)
{
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

// A short text member, or empty when absent or not a string.
std::string Text(const json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    std::string s = it->get<std::string>();
    if (s.size() > kMaxText)
        s.resize(kMaxText);
    return s;
}

std::optional<float> Number(const json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    const double v = it->get<double>();
    if (!std::isfinite(v))
        return std::nullopt;
    return static_cast<float>(v);
}

// The outfit's opening and neck, checked against the picture and turned into fractions; an
// empty answer means the item is fine, else why it is not.
std::string ReadOpening(const json& item, CatalogueItem& out)
{
    const auto face = item.find("face");
    const auto neck = item.find("neck");
    if (face == item.end() || !face->is_object())
        return "an outfit needs its face opening (\"face\": {cx, cy, rx, ry})";
    if (neck == item.end() || !neck->is_object())
        return "an outfit needs its neck line (\"neck\": {x0, x1, y})";
    const auto cx = Number(*face, "cx"), cy = Number(*face, "cy"), rx = Number(*face, "rx"), ry = Number(*face, "ry");
    if (!cx || !cy || !rx || !ry)
        return "the face opening needs the numbers cx, cy, rx and ry";
    // The limits are in pixels, so ReadItem has to set the picture's size in out before calling.
    const float w = static_cast<float>(out.width), h = static_cast<float>(out.height);
    // Touching the edge is allowed. In a 1536 x 2048 picture, centre (768, 600) with radii (300,
    // 400) spans 468..1068 by 200..1000 and passes.
    if (*rx <= 0 || *ry <= 0 || *cx - *rx < 0 || *cx + *rx > w || *cy - *ry < 0 || *cy + *ry > h)
        return fmt::format("the face opening ({}, {}) radii ({}, {}) is not inside the {} x {} picture", *cx, *cy, *rx,
            *ry, out.width, out.height);
    const auto x0 = Number(*neck, "x0"), x1 = Number(*neck, "x1"), y = Number(*neck, "y");
    if (!x0 || !x1 || !y)
        return "the neck line needs the numbers x0, x1 and y";
    // y grows downwards, so the neck must have the larger y; it may still lie within the ellipse,
    // below its centre.
    if (*x0 >= *x1 || *x0 < 0 || *x1 > w || *y <= *cy || *y > h)
        return fmt::format("the neck line {}..{} at y {} is not inside the picture below the face's centre", *x0, *x1, *y);
    out.face = {*cx / w, *cy / h, *rx / w, *ry / h};
    out.neck = {*x0 / w, *x1 / w, *y / h};
    return {};
}

// Why the item cannot be shown, or empty.
std::string ReadItem(const json& item, CatalogueKind kind, ManifestStage stage, CatalogueItem& out)
{
    // The caller has already filled in out.id, so its report can name the item whatever fails
    // here. On a refusal out may be half filled and must be dropped.
    if (out.id.empty())
        return "it has no \"id\"";
    if (!IsId(out.id))
        return "its id must be made of a-z, 0-9 and '-'";
    const auto premium = item.find("premium");
    // Absent means free, but a wrong type is refused rather than read as free.
    if (premium != item.end() && !premium->is_boolean())
        return "\"premium\" must be true or false";
    out.premium = premium != item.end() && premium->get<bool>();

    if (stage == ManifestStage::Source) {
        out.source = Text(item, "source");
        // A missing member arrives as empty text, which IsCataloguePath refuses, so this check
        // also makes it required.
        if (!IsCataloguePath(out.source))
            return fmt::format("its \"source\" \"{}\" is not a file inside the catalogue's folder", out.source);
    } else {
        out.picture = Text(item, "picture");
        out.thumbnail = Text(item, "thumbnail");
        if (!IsCataloguePath(out.picture))
            return fmt::format("its \"picture\" \"{}\" is not a file inside the catalogue's folder", out.picture);
        if (!IsCataloguePath(out.thumbnail))
            return fmt::format("its \"thumbnail\" \"{}\" is not a file inside the catalogue's folder", out.thumbnail);
    }
    const RenderSizes sizes = RenderSizesOf(kind);
    out.width = sizes.width;
    out.height = sizes.height;
    const auto w = Number(item, "width"), h = Number(item, "height");
    if (w || h) {
        // One without the other is refused. The range is checked before the casts to int, and the
        // minimum of 1 keeps ReadOpening from dividing by zero.
        if (!w || !h || *w < 1 || *h < 1 || *w > 8192 || *h > 8192 || *w != std::floor(*w) || *h != std::floor(*h))
            return "\"width\" and \"height\" must both be whole numbers from 1 to 8192";
        out.width = static_cast<int>(*w);
        out.height = static_cast<int>(*h);
    }
    if (kind == CatalogueKind::Outfit)
        return ReadOpening(item, out);
    return {};
}

} // namespace

const char* CatalogueKindName(CatalogueKind kind)
{
    switch (kind) {
    case CatalogueKind::Outfit:
        return "outfit";
    case CatalogueKind::Backdrop:
        return "backdrop";
    case CatalogueKind::Sticker:
        return "sticker";
    }
    return "outfit";
}

RenderSizes RenderSizesOf(CatalogueKind kind)
{
    if (kind == CatalogueKind::Sticker)
        return {300, 300, 128, 128};
    return {1536, 2048, 192, 256};
}

// The pointers lead into this manifest's own groups: they hold only while it lives and its list of
// groups is not altered.
std::vector<const CatalogueGroup*> CatalogueManifest::GroupsOf(CatalogueKind kind) const
{
    std::vector<const CatalogueGroup*> out;
    for (const CatalogueGroup& g : groups)
        if (g.kind == kind)
            out.push_back(&g);
    return out;
}

bool IsCataloguePath(std::string_view path)
{
    if (path.empty() || path.size() > 200)
        return false;
    size_t start = 0;
    // The <= gives a trailing slash its empty last part: for "a/" the second round starts at 2,
    // the size, and refuses it. For "a/b.png" start goes 0, 2, 8 and the loop ends.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (char c : part)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                    c == '-'))
                return false;
        start = end + 1;
    }
    return true;
}

std::optional<CatalogueManifest> ParseCatalogueManifest(
    std::string_view text, std::string_view fileName, ManifestStage stage, std::vector<std::string>* problems)
{
    Problems report(fileName, problems);
    bool tooDeep = false;
    const json::parser_callback_t depthLimit = [&tooDeep](int depth, json::parse_event_t event, json&) {
        // The root has depth 0, so depths 0 to 15 pass and a seventeenth level sets the flag,
        // after which everything else is dropped.
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) && depth >= kMaxDepth)
            tooDeep = true;
        return !tooDeep;
    };
    // The last two arguments turn exceptions off, so bad JSON comes back as a discarded value, and
    // allow comments in the file.
    const json root = json::parse(text.begin(), text.end(), depthLimit, false, true);
    // Tested first, since dropped values can also leave the root discarded or incomplete, and the
    // report should give the real cause.
    if (tooDeep) {
        report.Fatal(fmt::format("it nests deeper than {} levels", kMaxDepth));
        return std::nullopt;
    }
    if (root.is_discarded() || !root.is_object()) {
        report.Fatal("it is not a JSON object");
        return std::nullopt;
    }
    if (Text(root, "format") != "montage-catalogue") {
        report.Fatal("its \"format\" is not \"montage-catalogue\"");
        return std::nullopt;
    }
    const auto version = root.find("version");
    // The type test guards get, which throws on a non-number; 1.0 is a floating-point value and is
    // refused too.
    if (version == root.end() || !version->is_number_integer() || version->get<int64_t>() != 1) {
        report.Fatal("its \"version\" is not 1");
        return std::nullopt;
    }
    const auto groups = root.find("groups");
    if (groups == root.end() || !groups->is_array()) {
        report.Fatal("it has no \"groups\" list");
        return std::nullopt;
    }

    CatalogueManifest manifest;
    std::set<std::string> ids;
    // Names are unique within a kind, ids across the whole file: an outfit group and a sticker
    // group may share a name.
    std::set<std::pair<CatalogueKind, std::string>> names;
    size_t itemCount = 0;
    for (const json& g : *groups) {
        const std::string name = g.is_object() ? Text(g, "name") : std::string();
        if (!g.is_object()) {
            report.Other("a group that is not a JSON object is left out");
            continue;
        }
        // On a const object, [] must not be given a missing key, hence contains; the null used
        // instead is refused by KindOf.
        const auto kind = KindOf(g.contains("kind") ? g["kind"] : json());
        if (!kind) {
            report.Group(name, "its \"kind\" is not \"outfit\", \"backdrop\" or \"sticker\"");
            continue;
        }
        if (name.empty()) {
            report.Group(name, "it has no \"name\"");
            continue;
        }
        if (!names.insert({*kind, name}).second) {
            report.Group(name, fmt::format("another {} group has this name", CatalogueKindName(*kind)));
            continue;
        }
        const auto items = g.find("items");
        if (items == g.end() || !items->is_array()) {
            report.Group(name, "it has no \"items\" list");
            continue;
        }
        CatalogueGroup group{*kind, name, false, {}};
        bool first = true;
        for (const json& item : *items) {
            // Counts accepted items over all groups. At the limit this group keeps those it has;
            // the following ones get none and are left out as empty.
            if (itemCount >= kMaxItems) {
                report.Group(name, fmt::format("the catalogue has more than {} items; the rest are left out", kMaxItems));
                break;
            }
            CatalogueItem entry;
            entry.id = item.is_object() ? Text(item, "id") : std::string();
            const std::string why = item.is_object() ? ReadItem(item, *kind, stage, entry) : "it is not a JSON object";
            if (!why.empty()) {
                report.Item(name, entry.id, why);
                continue;
            }
            // Comes after ReadItem, so an item refused there does not use up its id.
            if (!ids.insert(entry.id).second) {
                report.Item(name, entry.id, "another item has this id");
                continue;
            }
            // The first accepted item decides for the group: with free, premium, free, the second
            // is left out.
            if (first) {
                group.premium = entry.premium;
                first = false;
            } else if (entry.premium != group.premium) {
                report.Item(name, entry.id,
                    group.premium ? "the group is premium and this item is free" : "the group is free and this item is premium");
                continue;
            }
            ++itemCount;
            group.items.push_back(std::move(entry));
        }
        if (group.items.empty()) {
            report.Group(name, "it has no item that can be shown");
            continue;
        }
        manifest.groups.push_back(std::move(group));
    }

    if (const auto credits = root.find("credits"); credits != root.end()) {
        if (!credits->is_array())
            report.Other("\"credits\" is not a list; no credits are shown");
        else
            for (const json& c : *credits) {
                CatalogueCredit credit;
                if (c.is_object())
                    credit = {Text(c, "name"), Text(c, "licence"), Text(c, "items")};
                // An entry that is not an object leaves credit empty and ends here as well.
                if (credit.name.empty()) {
                    report.Other("a credit without a \"name\" is left out");
                    continue;
                }
                manifest.credits.push_back(std::move(credit));
            }
    }
    return manifest;
}

std::string CatalogueCreditsText(const std::vector<CatalogueCredit>& credits)
{
    std::string text;
    for (const CatalogueCredit& c : credits) {
        // Placed before each paragraph but the first, so no blank lines trail. Name "Sky set",
        // licence "CC0" and items "Backdrops" give "Backdrops: Sky set (CC0)."
        if (!text.empty())
            text += "\n\n";
        text += c.items.empty() ? c.name : fmt::format("{}: {}", c.items, c.name);
        if (!c.licence.empty())
            text += fmt::format(" ({})", c.licence);
        text += '.';
    }
    return text;
}

} // namespace studio
