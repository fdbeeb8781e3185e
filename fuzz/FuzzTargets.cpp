#include "fuzz/FuzzTargets.h"

#include "Scripts/Draft/MontageFile.h"
#include "Scripts/ImageSelectMenu/CatalogueManifest.h"
#include "Scripts/PromotionBox.h"
#include "backends/headless/Scenario.h"
#include "backends/native/ImageDecoder.h"
#include "engine/vision/OnnxModel.h"

#include <string>

namespace studio::fuzz {

int Picture(const uint8_t* data, size_t size)
{
    // Tighter than the app's limits, so one input costs milliseconds and the fuzzer explores more.
    ImageDecodeLimits limits;
    limits.maxFileBytes = 1u << 20;
    limits.maxDeclaredPixels = 4u << 20;
    limits.maxDecodedPixels = 1u << 20;
    limits.maxSide = 2048;
    limits.maxProgressiveWork = 64u << 20;
    const std::span<const uint8_t> bytes(data, size);
    ImageLoadOptions options;
    // The signature fixes the first bytes: the last one picks a scaled or a whole decode.
    options.maxSize = size > 0 && data[size - 1] & 1 ? 64 : -1;
    const DecodedImage decoded = ImageDecoder::DecodeMemory(bytes, options, limits);
    // A picture, when there is one, is whole and within the limits.
    if (decoded.image && (decoded.image->Width() < 1 || decoded.image->Height() < 1 ||
                             uint64_t(decoded.image->Width()) * uint64_t(decoded.image->Height()) > limits.maxDecodedPixels))
        __builtin_trap();
    ImageDecoder::ReadExifOrientation(bytes);
    return 0;
}

int Promotion(const uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (const auto file = PromotionFile::Parse(body))
        ResolvePromotionAddress("http://127.0.0.1:8080/promo/promotion.txt", file->imageUrl);
    return 0;
}

int Catalogue(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (ManifestStage stage : {ManifestStage::Source, ManifestStage::Built}) {
        const auto manifest = ParseCatalogueManifest(text, "fuzz.json", stage);
        if (!manifest)
            continue;
        // What the parser lets through is what the app relies on: paths inside the folder, an
        // outfit's opening and neck inside its picture, groups that agree on premium.
        for (const CatalogueGroup& group : manifest->groups) {
            if (group.items.empty())
                __builtin_trap();
            for (const CatalogueItem& item : group.items) {
                const std::string& path = stage == ManifestStage::Source ? item.source : item.picture;
                if (!IsCataloguePath(path) || item.premium != group.premium || item.width < 1)
                    __builtin_trap();
                if (group.kind == CatalogueKind::Outfit &&
                    (item.face.cx - item.face.rx < 0 || item.face.cx + item.face.rx > 1 || item.face.rx <= 0 ||
                        item.face.cy - item.face.ry < 0 || item.face.cy + item.face.ry > 1 || item.neck.y <= item.face.cy))
                    __builtin_trap();
            }
        }
        (void)CatalogueCreditsText(manifest->credits);
    }
    return 0;
}

int Scenario(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ParseScenario(text, "/nonexistent-scenario-folder");
    return 0;
}

int Onnx(const uint8_t* data, size_t size)
{
    // Reading is the file format; running a graph the file describes is bounded by the model's
    // own limits and would make slow inputs, not failures.
    std::string error;
    const auto model = vision::OnnxModel::Load(std::span<const uint8_t>(data, size), error);
    if (!model && error.empty())
        __builtin_trap(); // a refusal always says why
    return 0;
}

namespace {

// A whole archive around `manifest`, holding small pictures under the names the seeds use.
std::vector<uint8_t> ArchiveAround(std::span<const uint8_t> manifest)
{
    static const std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures = [] {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> made;
        StoredZlibCompressor stored;
        int k = 0;
        for (const char* name : {"photo/placed.png", "photo/working.png", "pictures/0.png", "pictures/1.png", "thumbnail.png"}) {
            PixelImage image(3 + k, 4, PixelFormat::RGBA32);
            for (int y = 0; y < image.Height(); ++y)
                for (int x = 0; x < image.Width(); ++x)
                    image.SetPixel(x, y, Color32{static_cast<uint8_t>(40 * x), static_cast<uint8_t>(60 * y), static_cast<uint8_t>(k), 255});
            made.emplace_back(name, PngEncoder(stored).Encode(image).value_or(std::vector<uint8_t>{}));
            ++k;
        }
        return made;
    }();
    ZipWriter archive;
    archive.Add("montage.json", manifest);
    for (const auto& [name, png] : pictures)
        archive.Add(name, png);
    return archive.Finish();
}

} // namespace

int Montage(const uint8_t* data, size_t size)
{
    // Tighter than the app's limits, so one input costs milliseconds and the fuzzer explores more.
    MontageLimits limits;
    limits.pictures.maxSide = 1024;
    limits.pictures.maxPixels = 1u << 18;
    limits.maxThumbnailSide = 256;
    limits.maxLayers = 50;
    limits.archive.maxEntries = 64;
    limits.archive.maxEntrySize = 4u << 20;
    limits.archive.maxTotalSize = 8u << 20;
    // An input that opens like JSON is a manifest: packed into a sound archive, it reaches the
    // manifest's checks past the archive's checksums, which random bytes rarely pass.
    std::vector<uint8_t> packed;
    std::span<const uint8_t> file(data, size);
    if (size > 0 && data[0] == '{') {
        packed = ArchiveAround(file);
        file = packed;
    }
    const MontageReadResult read = DecodeMontage(file, limits);
    if (!read.document) {
        if (read.error.empty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    // What was accepted writes back and reads again, with the same layers.
    StoredZlibCompressor stored;
    const std::vector<uint8_t> again = EncodeMontage(*read.document, stored);
    MontageLimits roomy = limits;
    roomy.archive.maxEntrySize = 64u << 20;
    roomy.archive.maxTotalSize = 128u << 20;
    const MontageReadResult reread = DecodeMontage(again, roomy);
    if (!reread.document || reread.document->layers.size() != read.document->layers.size())
        __builtin_trap();
    return 0;
}

} // namespace studio::fuzz
