/*
 * Stores a montage as a zip archive holding one JSON manifest and the PNGs it names, and reads
 * such an archive back. Encoding builds the manifest through Writer, which gathers the PNGs on the
 * way, and the archive is put together once all of them exist. Decoding unzips, parses and then
 * walks the manifest with Reader, whose Checks base remembers the first problem; a document comes
 * out if none was recorded. PngCache lets later saves reuse PNGs already made, and MontagePictures
 * lists what a save will need, so a caller can encode it beforehand. Both directions must agree on
 * member names, value order and limits.
 */
#include "Scripts/Draft/MontageFile.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include <cmath>

namespace studio {

namespace {

using nlohmann::json;

// Written into each manifest and compared on reading, so changing it makes existing files
// unreadable.
constexpr const char* kFormat = "montage-studio";
constexpr const char* kManifest = "montage.json";
// Positions, sizes and scales beyond these are not a montage anyone made.
constexpr float kMaxCoordinate = 1e6f;
// Applied to the absolute value, so a mirrored layer with scale -1 passes.
constexpr float kMaxScale = 1e3f;

json ToJson(const LayerTransform& t)
{
    // A list made of pairs that start with a string becomes a JSON object, while the inner number
    // lists become arrays. Checks::Transform reads these by position, so the rotation must stay w,
    // x, y, z.
    return {{"position", {t.anchoredPosition.x, t.anchoredPosition.y}},
        {"size", {t.sizeDelta.x, t.sizeDelta.y}},
        {"scale", {t.localScale.x, t.localScale.y, t.localScale.z}},
        {"rotation", {t.localRotation.w, t.localRotation.x, t.localRotation.y, t.localRotation.z}}};
}

// Reading: every member is checked. The first problem is kept as the message and every later
// check does nothing, so the reader runs to its end without exceptions (the web build has none)
// and nothing half-read is ever used.
struct Checks {
    // Empty means no problem so far, so a message passed to Fail must not be empty.
    std::string error;
    bool ok() const { return error.empty(); }
    void Fail(std::string why)
    {
        if (error.empty())
            error = std::move(why);
    }

    // The result refers into `object`, which must outlive it. After a failure it is a JSON null,
    // which callers can hand straight to the other checks, since those return early too.
    const json& Member(const json& object, const char* name, const std::string& where)
    {
        // Static, because a reference to it is returned.
        static const json kNull;
        if (!ok())
            return kNull;
        // The const operator[] below must not be used with a missing key, so presence is tested
        // first.
        if (!object.is_object() || !object.contains(name)) {
            Fail(where + " has no \"" + name + "\"");
            return kNull;
        }
        return object[name];
    }
    // The limit is inclusive and holds for both signs: with 1000000, the value -1000000 passes and
    // 1000001 fails. Callers that need a positive number test that themselves.
    float Number(const json& value, const std::string& where, float limit)
    {
        if (!ok())
            return 0;
        if (!value.is_number()) {
            Fail(where + " is not a number");
            return 0;
        }
        // Checked as a double before narrowing, since a value such as 1e300 does not fit a float.
        const double v = value.get<double>();
        if (!std::isfinite(v) || std::fabs(v) > limit) {
            Fail(where + " is out of range");
            return 0;
        }
        return static_cast<float>(v);
    }
    // The result has `count` elements even after a failure (zeros where nothing was read), so
    // callers may index it without asking ok() first.
    std::vector<float> Numbers(const json& value, size_t count, const std::string& where, float limit)
    {
        std::vector<float> out(count, 0.0f);
        if (!ok())
            return out;
        if (!value.is_array() || value.size() != count) {
            Fail(where + " is not a list of " + std::to_string(count) + " numbers");
            return out;
        }
        for (size_t i = 0; i < count; ++i)
            out[i] = Number(value[i], where, limit);
        return out;
    }
    // The length counts UTF-8 bytes, not characters: "é" takes two.
    std::string Text(const json& value, const std::string& where, size_t maxLength)
    {
        if (!ok())
            return {};
        if (!value.is_string()) {
            Fail(where + " is not a text");
            return {};
        }
        std::string s = value.get<std::string>();
        if (s.size() > maxLength) {
            Fail(where + " is longer than " + std::to_string(maxLength) + " bytes");
            return {};
        }
        return s;
    }
    bool Flag(const json& value, const std::string& where)
    {
        if (ok() && !value.is_boolean())
            Fail(where + " is not true or false");
        // ok() is asked again because the line above may just have failed, and get<bool>() on
        // another type would throw.
        return ok() && value.get<bool>();
    }
    LayerTransform Transform(const json& value, const std::string& where)
    {
        LayerTransform t;
        const auto p = Numbers(Member(value, "position", where), 2, where + " position", kMaxCoordinate);
        const auto s = Numbers(Member(value, "size", where), 2, where + " size", kMaxCoordinate);
        const auto k = Numbers(Member(value, "scale", where), 3, where + " scale", kMaxScale);
        // The limit of 2 is a coarse bound on each component; the length test below decides
        // whether this is a rotation.
        const auto r = Numbers(Member(value, "rotation", where), 4, where + " rotation", 2);
        if (!ok())
            return t;
        t.anchoredPosition = {p[0], p[1]};
        t.sizeDelta = {s[0], s[1]};
        t.localScale = {k[0], k[1], k[2]};
        // A rotation is a quaternion of length 1, with 0.001 left for rounding. (0.5, 0.5, 0.5,
        // 0.5) has length 1 and passes; (1, 1, 0, 0) has length 1.414 and is refused. The values
        // are kept as read, not normalised.
        const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
        if (std::fabs(length - 1) > 1e-3f)
            Fail(where + " rotation is not a rotation");
        t.localRotation = Quaternion(r[0], r[1], r[2], r[3]);
        return t;
    }
};

struct Writer {
    // In archive order. The bytes are shared with the caches, so reusing a PNG copies nothing.
    std::vector<std::pair<std::string, std::shared_ptr<const std::vector<uint8_t>>>> files;
    ZlibCompressor& compressor;
    PngCache* cache;
    const PngCache* thisSave;
    int pictures = 0;
    // Set by Add and looked at once, after the whole manifest is built, so the code that builds it
    // needs no error handling of its own.
    bool failed = false;

    // Adds the picture under `name` and returns the name.
    std::string Add(const std::string& name, const std::shared_ptr<const PixelImage>& image, bool stable)
    {
        // A stable picture's PNG lasts; one that changes in place has a PNG of this save only.
        std::shared_ptr<const std::vector<uint8_t>> png = cache && (stable || !thisSave) ? cache->Find(image.get()) : nullptr;
        // PNGs made beforehand for this save come second. What neither source holds is encoded
        // here, on the calling thread.
        if (!png && thisSave)
            png = thisSave->Find(image.get());
        if (!png) {
            auto encoded = PngEncoder(compressor).Encode(*image);
            if (!encoded) {
                failed = true;
                return name;
            }
            png = std::make_shared<const std::vector<uint8_t>>(std::move(*encoded));
            // The cache goes by the image's address. A picture that changes in place keeps its
            // address, so keeping its PNG would bring back old pixels in a later save.
            if (stable && cache)
                cache->Keep(image, png);
        }
        files.emplace_back(name, std::move(png));
        return name;
    }
    // The forms are tried in the same order as in Reader::PictureRef: item, catalogue, file. The
    // first two store a reference and add no PNG to the archive.
    json Picture(const MontagePicture& p)
    {
        if (p.IsItem())
            return {{"item", p.itemId}, {"kind", p.itemKind}};
        if (p.IsCatalogue())
            return {{"catalogue", p.catalogue}, {"group", p.group}, {"index", p.index}};
        if (!p.pixels)
            return nullptr;
        // Each call takes the next number, so two stickers sharing one image become pictures/0.png
        // and pictures/1.png. With a cache the second one reuses the PNG of the first.
        return {{"file", Add("pictures/" + std::to_string(pictures++) + ".png", p.pixels, true)}};
    }
};

// Holds references to the unzipped entries and the limits, so both must outlive it.
struct Reader : Checks {
    const std::map<std::string, std::vector<uint8_t>>& entries;
    const MontageLimits& limits;
    // Entries named more than once are decoded once.
    std::map<std::string, std::shared_ptr<const PixelImage>> decoded;

    Reader(const std::map<std::string, std::vector<uint8_t>>& e, const MontageLimits& l) : entries(e), limits(l) {}

    std::shared_ptr<const PixelImage> Picture(const json& name, const std::string& where, const PngLimits& pngLimits)
    {
        const std::string entry = Text(name, where, 255);
        if (!ok())
            return nullptr;
        // Handing out the same pointer for the same name also lets DecodeMontage see that the
        // working copy is the placed photo.
        if (const auto known = decoded.find(entry); known != decoded.end())
            return known->second;
        const auto it = entries.find(entry);
        if (it == entries.end()) {
            Fail(where + " names \"" + entry + "\", which the archive does not hold");
            return nullptr;
        }
        PngDecodeResult result = DecodePng(it->second, pngLimits);
        if (!result.image) {
            Fail(where + " (\"" + entry + "\") cannot be read: " + result.error);
            return nullptr;
        }
        std::shared_ptr<const PixelImage> image(std::move(result.image));
        this->decoded[entry] = image;
        return image;
    }
    // Checks the shape of a reference but not whether the catalogue has such an item; that is left
    // to whoever restores the document.
    MontagePicture PictureRef(const json& value, const std::string& where)
    {
        MontagePicture p;
        if (!ok())
            return p;
        if (value.is_object() && value.contains("item")) {
            p.itemId = Text(value["item"], where + " item", 200);
            p.itemKind = Text(Member(value, "kind", where), where + " kind", 20);
            if (ok() && p.itemId.empty())
                Fail(where + " names no catalogue item");
            if (ok() && p.itemKind != "outfit" && p.itemKind != "backdrop" && p.itemKind != "sticker")
                Fail(where + " is of an unknown kind \"" + p.itemKind + "\"");
            return p;
        }
        if (value.is_object() && value.contains("catalogue")) {
            p.catalogue = Text(value["catalogue"], where + " catalogue", 100);
            // The limit keeps the conversion to int in range. A fraction is cut off, so 2.7
            // becomes 2.
            p.group = static_cast<int>(Number(Member(value, "group", where), where + " group", 100000));
            p.index = static_cast<int>(Number(Member(value, "index", where), where + " index", 100000));
            // Number's limit lets negative values through, so they are refused here.
            if (ok() && (p.catalogue.empty() || p.group < 0 || p.index < 0))
                Fail(where + " names no catalogue picture");
            return p;
        }
        p.pixels = Picture(Member(value, "file", where), where, limits.pictures);
        return p;
    }
};

} // namespace

std::shared_ptr<const std::vector<uint8_t>> PngCache::Find(const PixelImage* image) const
{
    for (const Entry& e : entries)
        if (auto alive = e.image.lock(); alive && alive.get() == image)
            return e.png;
    return nullptr;
}

void PngCache::Keep(const std::shared_ptr<const PixelImage>& image, std::shared_ptr<const std::vector<uint8_t>> png)
{
    // Dropping dead entries first keeps the cache in step with the images still alive, however
    // many saves are made.
    Prune();
    entries.push_back({image, std::move(png)});
}

void PngCache::Prune()
{
    // Entries hold their image weakly: the cache does not keep pixels in memory, but a PNG stays
    // until the first prune after its image is gone.
    std::erase_if(entries, [](const Entry& e) { return e.image.expired(); });
}

// Gives each picture that EncodeMontage would turn into a PNG once, largest first: sizes of 4, 1
// and 8 MB come out as 8, 4, 1. Pictures of equal size keep the order in which they were added.
std::vector<std::shared_ptr<const PixelImage>> MontagePictures(const MontageDocument& d)
{
    std::vector<std::shared_ptr<const PixelImage>> pictures;
    const auto add = [&pictures](const std::shared_ptr<const PixelImage>& p) {
        // Compares pointers, not pixels, so a working copy that is the placed photo itself is
        // listed once.
        if (p && std::find(pictures.begin(), pictures.end(), p) == pictures.end())
            pictures.push_back(p);
    };
    if (d.hasPhoto) {
        add(d.placedPhoto);
        add(d.workingCopy);
    }
    for (const auto& p : {d.background, d.foreground})
        if (p && !p->IsCatalogue() && !p->IsItem())
            add(p->pixels);
    for (const MontageLayer& l : d.layers)
        if (l.kind == MontageLayer::Kind::Sticker && !l.picture.IsCatalogue() && !l.picture.IsItem())
            add(l.picture.pixels);
    add(d.thumbnail);
    std::stable_sort(pictures.begin(), pictures.end(),
        [](const auto& a, const auto& b) { return a->ByteSize() > b->ByteSize(); });
    return pictures;
}

// Returns an empty vector when a picture cannot be encoded. Either cache may be null; then more is
// encoded here.
std::vector<uint8_t> EncodeMontage(const MontageDocument& d, ZlibCompressor& compressor, PngCache* cache,
    const PngCache* thisSave)
{
    Writer w{{}, compressor, cache, thisSave};
    json manifest = {{"format", kFormat}, {"version", MontageDocument::kVersion}};
    if (d.hasPhoto) {
        json photo = {{"shown", d.photoShown}, {"enabled", d.photoEnabled}, {"transform", ToJson(d.photoTransform)},
            {"aspectRatio", d.aspectRatio}, {"rotationReverse", d.rotationReverse < 0 ? -1 : 1}};
        photo["placed"] = d.placedPhoto ? json(w.Add("photo/placed.png", d.placedPhoto, true)) : json(nullptr);
        // Both members then name photo/placed.png, so the picture is stored once and reading gives
        // one shared image, from which workingIsPlaced is found again.
        if (d.workingIsPlaced && d.placedPhoto && d.workingCopy == d.placedPhoto)
            photo["working"] = photo["placed"];
        else
            photo["working"] = d.workingCopy ? json(w.Add("photo/working.png", d.workingCopy, false)) : json(nullptr);
        manifest["photo"] = photo;
    } else {
        manifest["photo"] = nullptr;
    }
    // Order sets the numbering: with a background of pixels, a catalogue foreground and one pixel
    // sticker, the background is pictures/0.png and the sticker pictures/1.png.
    manifest["background"] = d.background ? w.Picture(*d.background) : json(nullptr);
    manifest["foreground"] = d.foreground ? w.Picture(*d.foreground) : json(nullptr);
    json layers = json::array();
    // The list order is the layer order, and reading keeps it.
    for (const MontageLayer& l : d.layers) {
        if (l.kind == MontageLayer::Kind::Sticker)
            layers.push_back({{"kind", "sticker"}, {"picture", w.Picture(l.picture)}, {"transform", ToJson(l.transform)}});
        else
            layers.push_back({{"kind", "text"}, {"text", l.text}, {"font", l.font},
                {"color", {l.color.r, l.color.g, l.color.b, l.color.a}}, {"fontSize", l.fontSize},
                {"look", TextLookName(l.look)},
                {"transform", ToJson(l.transform)}});
    }
    manifest["layers"] = layers;
    // Passed as not stable, so its PNG is not kept for later saves.
    manifest["thumbnail"] = d.thumbnail ? json(w.Add("thumbnail.png", d.thumbnail, false)) : json(nullptr);
    // Leaves before the archive is begun, so a manifest naming a picture without its PNG never
    // gets out.
    if (w.failed)
        return {};
    const std::string text = manifest.dump(1);
    // The manifest goes first, so a reader can tell the format from the first entry.
    ZipWriter archive;
    archive.Add(kManifest, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    for (const auto& [name, bytes] : w.files)
        archive.Add(name, *bytes);
    return archive.Finish();
}

// All or nothing: the result holds either a document or an error. Everything is read into a local
// document, which is handed over at the end if no check failed.
MontageReadResult DecodeMontage(std::span<const uint8_t> file, const MontageLimits& limits)
{
    MontageReadResult result;
    ZipReadResult zip = ReadZip(file, limits.archive);
    if (!zip.ok()) {
        result.error = zip.error;
        return result;
    }
    const auto manifestEntry = zip.entries.find(kManifest);
    if (manifestEntry == zip.entries.end()) {
        result.error = "the archive holds no montage.json: it is not a montage";
        return result;
    }
    // The last argument turns exceptions off; a syntax error then gives a discarded value, tested
    // below.
    const json manifest = json::parse(manifestEntry->second.begin(), manifestEntry->second.end(), nullptr, false);
    Reader r(zip.entries, limits);
    if (manifest.is_discarded() || !manifest.is_object())
        r.Fail("montage.json is not valid JSON");
    else if (!manifest.contains("format") || manifest["format"] != kFormat)
        r.Fail("montage.json is not a Montage Studio montage");
    const json& version = r.Member(manifest, "version", "montage.json");
    // The tests run in this order because get() would throw on a value that is not a number. A
    // version written as 1.0 is refused, as it is not an integer.
    if (r.ok() && (!version.is_number_integer() || version.get<int64_t>() < 1))
        r.Fail("montage.json has no valid version");
    if (r.ok() && version.get<int64_t>() > MontageDocument::kVersion)
        r.Fail("the montage was made by a newer version (format version " + std::to_string(version.get<int64_t>()) +
               "); this one reads up to version " + std::to_string(MontageDocument::kVersion));

    MontageDocument d;
    const json& photo = r.Member(manifest, "photo", "montage.json");
    // The member must be present; null is how a montage without a photo is stored.
    if (r.ok() && !photo.is_null()) {
        d.hasPhoto = true;
        const json& placed = r.Member(photo, "placed", "the photo");
        if (r.ok() && !placed.is_null())
            d.placedPhoto = r.Picture(placed, "the placed photo", limits.pictures);
        const json& working = r.Member(photo, "working", "the photo");
        if (r.ok() && !working.is_null()) {
            d.workingCopy = r.Picture(working, "the photo's working copy", limits.pictures);
            // Compares pointers, which are equal when both members name the same entry.
            d.workingIsPlaced = d.workingCopy && d.workingCopy == d.placedPhoto;
        }
        // A photo without a working copy has nothing to show, so it is read as not shown whatever
        // the file says.
        d.photoShown = r.Flag(r.Member(photo, "shown", "the photo"), "the photo's shown") && d.workingCopy;
        d.photoEnabled = r.Flag(r.Member(photo, "enabled", "the photo"), "the photo's enabled");
        d.photoTransform = r.Transform(r.Member(photo, "transform", "the photo"), "the photo's transform");
        d.aspectRatio = r.Number(r.Member(photo, "aspectRatio", "the photo"), "the photo's aspect ratio", 1e4f);
        // Number has bounded the size; this refuses zero and negative ratios.
        if (r.ok() && !(d.aspectRatio > 0))
            r.Fail("the photo's aspect ratio is out of range");
        d.rotationReverse = r.Number(r.Member(photo, "rotationReverse", "the photo"), "the photo's rotation", 1) < 0 ? -1 : 1;
    }
    const json& background = r.Member(manifest, "background", "montage.json");
    if (r.ok() && !background.is_null())
        d.background = r.PictureRef(background, "the background");
    const json& foreground = r.Member(manifest, "foreground", "montage.json");
    if (r.ok() && !foreground.is_null())
        d.foreground = r.PictureRef(foreground, "the foreground");
    const json& layers = r.Member(manifest, "layers", "montage.json");
    if (r.ok() && !layers.is_array())
        r.Fail("the layers are not a list");
    // Tested before the loop, so no layer's picture is decoded for a list that is too long.
    if (r.ok() && layers.size() > limits.maxLayers)
        r.Fail("the montage has " + std::to_string(layers.size()) + " layers, more than " + std::to_string(limits.maxLayers));
    for (size_t i = 0; r.ok() && i < layers.size(); ++i) {
        // Counted from 1 for the message: index 0 is "layer 1".
        const std::string where = "layer " + std::to_string(i + 1);
        const json& l = layers[i];
        const std::string kind = r.Text(r.Member(l, "kind", where), where + " kind", 20);
        MontageLayer layer;
        layer.transform = r.Transform(r.Member(l, "transform", where), where + " transform");
        if (!r.ok())
            break;
        if (kind == "sticker") {
            layer.kind = MontageLayer::Kind::Sticker;
            layer.picture = r.PictureRef(r.Member(l, "picture", where), where + " picture");
        } else if (kind == "text") {
            layer.kind = MontageLayer::Kind::Text;
            layer.text = r.Text(r.Member(l, "text", where), where + " text", limits.maxTextLength);
            layer.font = r.Text(r.Member(l, "font", where), where + " font", 200);
            const auto c = r.Numbers(r.Member(l, "color", where), 4, where + " colour", 1);
            layer.color = Color(c[0], c[1], c[2], c[3]);
            layer.fontSize = r.Number(r.Member(l, "fontSize", where), where + " font size", 2000);
            if (r.ok() && !(layer.fontSize > 0))
                r.Fail(where + " font size is out of range");
            // May be absent, unlike the other text members; the layer then keeps its default look.
            // An unknown name is still refused.
            if (r.ok() && l.contains("look")) {
                const std::string look = r.Text(l["look"], where + " look", 20);
                if (const auto known = TextLookFromName(look))
                    layer.look = *known;
                else if (r.ok())
                    r.Fail(where + " has an unknown look \"" + look + "\"");
            }
        } else {
            r.Fail(where + " is of an unknown kind \"" + kind + "\"");
        }
        // A layer whose last checks failed may be added too; the loop then ends and the whole
        // document is dropped.
        d.layers.push_back(std::move(layer));
    }
    if (r.ok() && manifest.contains("thumbnail") && !manifest["thumbnail"].is_null()) {
        // Thumbnails get a tighter limit than other pictures. The side is widened before
        // multiplying, since 70000 × 70000 is 4.9 billion and does not fit 32 bits.
        const PngLimits small{limits.maxThumbnailSide,
            static_cast<uint64_t>(limits.maxThumbnailSide) * static_cast<uint64_t>(limits.maxThumbnailSide)};
        d.thumbnail = r.Picture(manifest["thumbnail"], "the thumbnail", small);
    }
    if (r.ok())
        result.document = std::move(d);
    else
        result.error = r.error;
    return result;
}

} // namespace studio
