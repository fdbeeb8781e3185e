// The montage as a file: what a draft and a project file hold, and the format both are written in.
//
// Format "montage-studio", version 2: a zip archive (see ZipArchive.h) of
//   montage.json         the manifest, below
//   photo/placed.png     the photo as it was placed (before erasing), when there is one
//   photo/working.png    the eraser's working copy at its own size, erased texels transparent;
//                        a photo not yet edited names photo/placed.png as its working copy too
//   pictures/N.png       pictures that are not in the catalogue (gallery backdrops, items of a
//                        pack that is gone, ...)
//   thumbnail.png        a small picture of the composition for the start screen (optional)
// Pictures are 8-bit RGBA PNGs. The manifest:
//   {"format": "montage-studio", "version": 1,
//    "photo": null | {"placed": entry | null, "working": entry, "shown": bool, "enabled": bool,
//                     "transform": T, "aspectRatio": number, "rotationReverse": 1 | -1},
//    "background": null | P, "foreground": null | P,
//    "layers": [{"kind": "sticker", "picture": P, "transform": T}
//             | {"kind": "text", "text": string, "font": string, "color": [r, g, b, a],
//                "fontSize": number, "look": "plain" | "outline" | "shadow" | "pill",
//                "transform": T}],
//   (a label without "look", from a file written before it was kept, has the outline look)
//    "thumbnail": entry | null}
//   T = {"position": [x, y], "size": [w, h], "scale": [x, y, z], "rotation": [w, x, y, z]}
//       (anchored position, size delta, local scale, local rotation quaternion)
//   P = {"item": catalogue item id, "kind": "outfit" | "backdrop" | "sticker"} | {"file": entry}
//       (version 1 named catalogue pictures {"catalogue": menu object name, "group": int,
//        "index": int}, by their place in the menu; still read)
// Version 2 added "item"; version 1 files are read as ever.
// A reader of version n reads every version up to n; members it does not know are ignored, so a
// later version may add some. A file of a later version is refused with a message saying so.
#pragma once

#include "Scripts/Draft/ZipArchive.h"
#include "Scripts/EditHistory.h"
#include "Scripts/PlacedText.h"
#include "engine/gfx/PixelImage.h"
#include "engine/gfx/PngDecoder.h"
#include "engine/gfx/PngEncoder.h"
#include "engine/math/Math.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace studio {

struct MontagePicture {
    // A catalogue picture, by menu, group and index (files of version 1) ...
    std::string catalogue;
    int group = -1;
    int index = -1;
    // ... or the picture itself ...
    std::shared_ptr<const PixelImage> pixels;
    // ... or a catalogue item by kind ("outfit", "backdrop", "sticker") and id.
    std::string itemKind;
    std::string itemId;
    bool IsCatalogue() const { return !catalogue.empty(); }
    bool IsItem() const { return !itemId.empty(); }
};

struct MontageLayer {
    enum class Kind { Sticker, Text } kind = Kind::Sticker;
    LayerTransform transform;
    MontagePicture picture; // stickers
    std::string text;       // labels
    std::string font;
    Color color{0, 0, 0, 1};
    float fontSize = 32;
    TextLook look = TextLook::Outline;
};

struct MontageDocument {
    static constexpr int kVersion = 2;

    bool hasPhoto = false;
    std::shared_ptr<const PixelImage> placedPhoto;
    std::shared_ptr<const PixelImage> workingCopy;
    // The working copy is the placed photo itself, not yet edited: the file holds it once.
    bool workingIsPlaced = false;
    bool photoShown = false;
    bool photoEnabled = false;
    LayerTransform photoTransform;
    float aspectRatio = 1;
    int rotationReverse = 1;
    std::optional<MontagePicture> background;
    std::optional<MontagePicture> foreground;
    std::vector<MontageLayer> layers;
    std::shared_ptr<const PixelImage> thumbnail;
};

struct MontageLimits {
    PngLimits pictures;            // every picture
    int maxThumbnailSide = 1024;
    size_t maxLayers = 200;
    size_t maxTextLength = 2000;
    ZipLimits archive;
};

// Keeps the PNG of pictures that never change (the placed photo, gallery pictures) between saves,
// and of pictures encoded ahead of a save (see MontagePictures). An entry lasts as long as its
// picture: pictures never change in place, so a live picture's PNG is always its own.
class PngCache {
public:
    std::shared_ptr<const std::vector<uint8_t>> Find(const PixelImage* image) const;
    void Keep(const std::shared_ptr<const PixelImage>& image, std::shared_ptr<const std::vector<uint8_t>> png);
    // Lets the PNGs of pictures that are gone go.
    void Prune();

private:
    struct Entry {
        std::weak_ptr<const PixelImage> image;
        std::shared_ptr<const std::vector<uint8_t>> png;
    };
    std::vector<Entry> entries;
};

// Every picture the archive of this document holds as a PNG, each once, largest first: what a
// platform without threads encodes ahead (off the page's thread) into the cache.
std::vector<std::shared_ptr<const PixelImage>> MontagePictures(const MontageDocument& document);

// The archive's bytes; empty when a picture cannot be encoded. Any thread; the document's
// pictures must not change meanwhile. `cache` (optional) keeps pictures marked stable.
// `thisSave` (optional) holds PNGs made for this save alone: those of pictures that change in
// place (the working copy), which the lasting cache must never answer for.
std::vector<uint8_t> EncodeMontage(const MontageDocument& document, ZlibCompressor& compressor, PngCache* cache = nullptr,
    const PngCache* thisSave = nullptr);

struct MontageReadResult {
    std::optional<MontageDocument> document;
    std::string error; // what is wrong, for the user
};
// Checks everything, then decodes. Any thread.
MontageReadResult DecodeMontage(std::span<const uint8_t> file, const MontageLimits& limits = {});

} // namespace studio
