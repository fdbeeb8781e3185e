// The montage file format: a document survives a write and a read exactly, and a table of
// damaged and hostile files is refused, each with a message naming what is wrong.
#include "Scripts/Draft/MontageFile.h"
#include "Scripts/Draft/ZipArchive.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>

namespace studio {
namespace {

// A picture whose pixels depend on place and seed, so that swapped axes or mixed-up pictures show.
// Values wrap at 256. With seed 2 and holes, pixel (2, 3) has red 2 * 9 + 2 = 20, green 21, blue 2
// and alpha 0, because 2 + 3 divides by 5. The clear pixels keep their colour, so a comparison
// also notices if that is lost.
std::shared_ptr<const PixelImage> Pattern(int w, int h, uint8_t seed, bool holes = false)
{
    auto image = std::make_shared<PixelImage>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->SetPixel(x, y, Color32{static_cast<uint8_t>(x * 9 + seed), static_cast<uint8_t>(y * 7), seed,
                                      static_cast<uint8_t>(holes && (x + y) % 5 == 0 ? 0 : 255)});
    return image;
}

// Two null pictures do not count as the same, so a picture lost in reading fails the check. The
// sizes are compared first, which keeps memcmp within both buffers.
bool SamePixels(const PixelImage* a, const PixelImage* b)
{
    return a && b && a->Width() == b->Width() && a->Height() == b->Height() &&
           std::memcmp(a->Data(), b->Data(), a->ByteSize()) == 0;
}

// Holds one of each thing the format can keep: a photo with a partly erased working copy of
// another size, a catalogue item known by kind and id, a picture with its own pixels, a sticker
// known by its place in a menu, and a text label. The table of damaged files below edits this
// document's manifest by searching for values such as 12.5, "backdrop" and "text", so a change
// here can break those cases.
MontageDocument Sample()
{
    MontageDocument d;
    d.hasPhoto = true;
    d.placedPhoto = Pattern(30, 20, 1);
    d.workingCopy = Pattern(15, 10, 2, true);
    d.photoShown = true;
    d.photoEnabled = true;
    d.photoTransform = {{12.5f, -3}, {0, 480}, {1.25f, 1.25f, 1}, Quaternion(0, 0, 1, 0)};
    d.aspectRatio = 1.5f;
    d.rotationReverse = -1;
    d.background = MontagePicture{"", -1, -1, nullptr, "backdrop", "beach-sunset"};
    d.foreground = MontagePicture{"", -1, -1, Pattern(8, 12, 3)};
    MontageLayer sticker;
    sticker.picture = {"StickerSelection", 0, 1, nullptr};
    // The rotation has length one: 0.9238795 and 0.3826834 squared add up to 1. The reader refuses
    // others.
    sticker.transform = {{40, 50}, {300, 300}, {0.5f, 0.5f, 1}, Quaternion(0.9238795f, 0, 0, 0.3826834f)};
    d.layers.push_back(sticker);
    MontageLayer text;
    text.kind = MontageLayer::Kind::Text;
    // Accented letters in UTF-8 and quotation marks, which the JSON must escape and give back
    // unchanged.
    text.text = "Hello \xc3\xa9t\xc3\xa9 \"quoted\"";
    text.font = "Lato Black";
    text.color = Color(0.25f, 0.5f, 1, 1);
    text.fontSize = 110;
    text.look = TextLook::Pill;
    d.layers.push_back(text);
    d.thumbnail = Pattern(12, 16, 4);
    return d;
}

std::vector<uint8_t> Encode(const MontageDocument& d)
{
    StoredZlibCompressor stored;
    return EncodeMontage(d, stored);
}

TEST(MontageFile, ADocumentReadsBackAsItWasWritten)
{
    const MontageDocument d = Sample();
    const std::vector<uint8_t> file = Encode(d);
    ASSERT_FALSE(file.empty());
    const MontageReadResult read = DecodeMontage(file);
    ASSERT_TRUE(read.document) << read.error;
    const MontageDocument& r = *read.document;
    EXPECT_TRUE(r.hasPhoto);
    EXPECT_TRUE(SamePixels(r.placedPhoto.get(), d.placedPhoto.get()));
    EXPECT_TRUE(SamePixels(r.workingCopy.get(), d.workingCopy.get())) << "erased texels included";
    EXPECT_TRUE(r.photoShown && r.photoEnabled);
    EXPECT_EQ(r.photoTransform, d.photoTransform);
    EXPECT_EQ(r.aspectRatio, d.aspectRatio);
    EXPECT_EQ(r.rotationReverse, -1);
    ASSERT_TRUE(r.background && r.foreground);
    EXPECT_EQ(r.background->itemKind, "backdrop");
    EXPECT_EQ(r.background->itemId, "beach-sunset");
    EXPECT_FALSE(r.background->pixels) << "a catalogue item is kept by its id";
    EXPECT_TRUE(SamePixels(r.foreground->pixels.get(), d.foreground->pixels.get()));
    ASSERT_EQ(r.layers.size(), 2u);
    EXPECT_EQ(r.layers[0].transform, d.layers[0].transform);
    EXPECT_EQ(r.layers[0].picture.catalogue, "StickerSelection") << "a place in a menu, as version 1 named it";
    EXPECT_EQ(r.layers[1].kind, MontageLayer::Kind::Text);
    EXPECT_EQ(r.layers[1].text, d.layers[1].text);
    EXPECT_EQ(r.layers[1].font, "Lato Black");
    EXPECT_EQ(r.layers[1].color, d.layers[1].color);
    EXPECT_EQ(r.layers[1].fontSize, 110);
    EXPECT_EQ(r.layers[1].look, TextLook::Pill);
    EXPECT_TRUE(SamePixels(r.thumbnail.get(), d.thumbnail.get()));
    // The manifest comes first, so the format shows from the first entry.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[30]), 12), "montage.json");
}

TEST(MontageFile, AnUneditedPhotoIsHeldOnceAndAWorkingCopysPngComesOnlyFromItsOwnSave)
{
    StoredZlibCompressor stored;
    MontageDocument d = Sample();
    auto photo = std::make_shared<PixelImage>(40, 30);
    // Pattern returns a picture that can't be changed, so its pixels are copied into one this test
    // can erase later.
    photo->SetPixels(Pattern(40, 30, 5)->GetPixels());
    d.placedPhoto = d.workingCopy = photo;
    d.workingIsPlaced = true;
    const std::vector<uint8_t> once = EncodeMontage(d, stored);
    ZipReadResult zip = ReadZip(once);
    EXPECT_EQ(zip.entries.count("photo/working.png"), 0u) << "the photo is written once";
    const MontageReadResult read = DecodeMontage(once);
    ASSERT_TRUE(read.document) << read.error;
    EXPECT_TRUE(read.document->workingIsPlaced);
    // Compares the pointers, not the pixels: the reader must hand out one picture for both.
    EXPECT_EQ(read.document->workingCopy, read.document->placedPhoto) << "and read once";
    EXPECT_TRUE(SamePixels(read.document->workingCopy.get(), photo.get()));

    // Files that name two entries (as every earlier one does) read as two pictures.
    const MontageReadResult two = DecodeMontage(Encode(Sample()));
    ASSERT_TRUE(two.document);
    EXPECT_FALSE(two.document->workingIsPlaced);
    EXPECT_NE(two.document->workingCopy, two.document->placedPhoto);

    // Erased in place afterwards: the lasting cache still holds the placed photo's PNG, which
    // the working copy must not take; it takes the PNG made for its own save.
    PngCache lasting;
    // The cache finds a PNG by its picture, not by the pixels, so erasing in place on the next
    // line leaves this entry describing the photo as it was before.
    lasting.Keep(photo, std::make_shared<const std::vector<uint8_t>>(*PngEncoder(stored).Encode(*photo)));
    photo->SetPixel(3, 4, Color32{0, 0, 0, 0});
    // Both members still point to the same picture; the cleared flag alone tells the writer to
    // make two entries.
    d.workingIsPlaced = false;
    PngCache thisSave;
    thisSave.Keep(photo, std::make_shared<const std::vector<uint8_t>>(*PngEncoder(stored).Encode(*photo)));
    const MontageReadResult erased = DecodeMontage(EncodeMontage(d, stored, &lasting, &thisSave));
    ASSERT_TRUE(erased.document) << erased.error;
    EXPECT_EQ(erased.document->workingCopy->GetPixel(3, 4).a, 0) << "the stroke is kept";
    // The picture in memory is already erased at this point, so an alpha of 255 can only have come
    // from the PNG in the lasting cache.
    EXPECT_EQ(erased.document->placedPhoto->GetPixel(3, 4).a, 255) << "the placed photo as it was placed";
    // Without a PNG of its own save it is encoded from its pixels, not taken from the cache.
    const PngCache none;
    const MontageReadResult fresh = DecodeMontage(EncodeMontage(d, stored, &lasting, &none));
    ASSERT_TRUE(fresh.document);
    EXPECT_EQ(fresh.document->workingCopy->GetPixel(3, 4).a, 0);
}

// The archive with one entry changed (or added); the other entries as written.
std::vector<uint8_t> Rewritten(const std::vector<uint8_t>& file, const std::string& name, std::vector<uint8_t> bytes)
{
    // Unpacks and packs again instead of patching bytes, so the new entry has a correct checksum
    // and the reader gets as far as the content the test has spoiled.
    ZipReadResult zip = ReadZip(file);
    zip.entries[name] = std::move(bytes);
    ZipWriter w;
    // The manifest goes first, as in a file the app writes, and the loop passes over it so that it
    // isn't added twice.
    w.Add("montage.json", zip.entries["montage.json"]);
    for (const auto& [n, b] : zip.entries)
        if (n != "montage.json")
            w.Add(n, b);
    return w.Finish();
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string Manifest(const std::vector<uint8_t>& file)
{
    // Copies the entry, because the archive it is read from is a temporary that is gone after this
    // line. A missing manifest throws.
    const auto bytes = ReadZip(file).entries.at("montage.json");
    return {bytes.begin(), bytes.end()};
}

std::string Replace(std::string s, const std::string& from, const std::string& to)
{
    // Changes the first match only. Text that isn't found fails the test; otherwise a change in
    // how the manifest is written would leave a case testing an undamaged file.
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

// A PNG whose header claims the given size (with a correct header checksum).
std::vector<uint8_t> PngClaiming(std::vector<uint8_t> png, uint32_t w, uint32_t h)
{
    auto put = [&png](size_t at, uint32_t v) {
        png[at] = static_cast<uint8_t>(v >> 24);
        png[at + 1] = static_cast<uint8_t>(v >> 16);
        png[at + 2] = static_cast<uint8_t>(v >> 8);
        png[at + 3] = static_cast<uint8_t>(v);
    };
    // The header chunk's type starts at byte 12 and its 13 bytes of data at 16, with width and
    // height first, so its checksum lies at 29 and covers the 17 bytes from 12. It must be worked
    // out last, over the new numbers. The pixel data stay as they were.
    put(16, w);
    put(20, h);
    put(29, PngEncoder::Crc32(std::span<const uint8_t>(&png[12], 17)));
    return png;
}

// A deflate entry by hand: stored blocks of `actual` zero bytes, declared as `declared` bytes.
std::vector<uint8_t> DeflateEntryArchive(const std::string& name, size_t actual, uint32_t declared)
{
    std::vector<uint8_t> data(actual, 0);
    StoredZlibCompressor stored;
    std::vector<uint8_t> zlib = *stored.Compress(data);
    // A zip entry holds the bare deflate data, so the 2-byte zlib header and the 4-byte checksum
    // at the end are cut off.
    std::vector<uint8_t> deflate(zlib.begin() + 2, zlib.end() - 4);
    ZipWriter w;
    w.Add(name, deflate);
    std::vector<uint8_t> zip = w.Finish();
    // Turn the stored entry into a deflate one that claims `declared` bytes unpacked.
    auto put16 = [&zip](size_t at, uint16_t v) {
        zip[at] = static_cast<uint8_t>(v);
        zip[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, static_cast<uint16_t>(v));
        put16(at + 2, static_cast<uint16_t>(v >> 16));
    };
    // The zip checksum covers the unpacked bytes, whereas the writer took it over the deflate data
    // it was given. It is corrected so that the declared size is the only false claim.
    const uint32_t crc = PngEncoder::Crc32(data);
    // In the local header the method is at 8, the checksum at 14 and the unpacked size at 22.
    // Method 8 is deflate. The packed size is already right, as the writer stored these very
    // bytes.
    put16(8, 8);
    put32(14, crc);
    put32(22, declared);
    // With a single entry the central directory starts right after the 30-byte local header, the
    // name and the data. It repeats the same three fields at 10, 16 and 24, and both copies must
    // agree. This counts on the writer adding no extra field.
    const size_t central = 30 + name.size() + deflate.size();
    put16(central + 10, 8);
    put32(central + 16, crc);
    put32(central + 24, declared);
    return zip;
}

TEST(MontageFile, DamagedAndHostileFilesAreRefusedWithTheirReason)
{
    const std::vector<uint8_t> good = Encode(Sample());
    const std::string manifest = Manifest(good);
    const std::vector<uint8_t> working = ReadZip(good).entries.at("photo/working.png");
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* message; // a part of the error
    };
    // Has a good manifest beside the bad name, so the name is the only ground for refusing it.
    ZipWriter traversal;
    traversal.Add("montage.json", Bytes(manifest));
    traversal.Add("../evil.png", working);
    ZipWriter absolute;
    absolute.Add("/etc/evil.png", working);
    ZipWriter many;
    for (int i = 0; i < 300; ++i)
        many.Add("pictures/" + std::to_string(i) + ".png", {});
    // Left at its defaults, so the table runs under the ordinary limits.
    MontageLimits small;
    // Each row damages one thing. Cutting 10 bytes breaks the end record, which a zip reader looks
    // for first. A side of 16000 is far below 200000, but the square still has 256 million pixels.
    // The claim of 16 x 10 is modest, but the data are for 15 x 10. Byte 50 lies inside the
    // manifest, whose data begin at 30 + 12 = 42, so flipping a bit there upsets its checksum. The
    // value 12.5 is the photo's x position.
    std::vector<Case> cases = {
        {"empty", {}, "too short"},
        {"not a zip", Bytes("just some text that is long enough to look at"), "end record"},
        {"truncated at the end", std::vector<uint8_t>(good.begin(), good.end() - 10), "end record"},
        {"truncated in half", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)), "end record"},
        {"no manifest", [&] { ZipWriter w; w.Add("photo.png", working); return w.Finish(); }(), "no montage.json"},
        {"manifest not JSON", Rewritten(good, "montage.json", Bytes("{\"format\": ")), "not valid JSON"},
        {"another format", Rewritten(good, "montage.json", Bytes(Replace(manifest, "montage-studio", "other"))), "not a Montage Studio"},
        {"wrong version", Rewritten(good, "montage.json", Bytes(Replace(manifest, "\"version\": 2", "\"version\": 99"))), "newer version"},
        {"version zero", Rewritten(good, "montage.json", Bytes(Replace(manifest, "\"version\": 2", "\"version\": 0"))), "no valid version"},
        {"huge dimensions", Rewritten(good, "photo/working.png", PngClaiming(working, 200000, 200000)), "over the limit"},
        {"huge pixel count", Rewritten(good, "photo/working.png", PngClaiming(working, 16000, 16000)), "over the limit"},
        {"size that does not match the data", Rewritten(good, "photo/working.png", PngClaiming(working, 16, 10)), "wrong size"},
        {"a damaged picture", [&] { auto p = working; p[p.size() / 2] ^= 0x55; return Rewritten(good, "photo/working.png", p); }(), "working copy"},
        {"a picture that is not a PNG", Rewritten(good, "thumbnail.png", Bytes("GIF89a")), "not a PNG"},
        {"a missing picture entry", Rewritten(good, "montage.json", Bytes(Replace(manifest, "photo/working.png", "photo/gone.png"))), "does not hold"},
        {"a path with ..", traversal.Finish(), "leaves the archive"},
        {"an absolute path", absolute.Finish(), "leaves the archive"},
        {"too many entries", many.Finish(), "more than 256"},
        {"zip bomb: inflates past its declared size", DeflateEntryArchive("montage.json", 100000, 100), "declared 100 bytes"},
        {"zip bomb: declares a huge size", DeflateEntryArchive("montage.json", 100, 0x7FFFFFF0u), "over its limit"},
        {"a damaged entry", [&] { auto f = good; f[50] ^= 0x01; return f; }(), "checksum"},
        {"an unknown catalogue kind", Rewritten(good, "montage.json", Bytes(Replace(manifest, "\"kind\": \"backdrop\"", "\"kind\": \"hat\""))), "unknown kind \"hat\""},
        {"an unknown layer kind", Rewritten(good, "montage.json", Bytes(Replace(manifest, "\"kind\": \"text\"", "\"kind\": \"video\""))), "unknown kind"},
        {"a position out of range", Rewritten(good, "montage.json", Bytes(Replace(manifest, "12.5", "1e30"))), "out of range"},
        {"a rotation that is not one", [&] {
             auto m = nlohmann::json::parse(manifest);
             // A rotation must have length one, and this one has length 2.
             m["layers"][0]["transform"]["rotation"] = {2, 0, 0, 0};
             return Rewritten(good, "montage.json", Bytes(m.dump()));
         }(), "not a rotation"},
        {"a text label without its text", [&] {
             auto m = nlohmann::json::parse(manifest);
             // Index 1 here is "layer 2" in the message, which counts from one.
             m["layers"][1].erase("text");
             return Rewritten(good, "montage.json", Bytes(m.dump()));
         }(), "layer 2 has no \"text\""},
        {"a label look this version does not know", [&] {
             auto m = nlohmann::json::parse(manifest);
             m["layers"][1]["look"] = "neon";
             return Rewritten(good, "montage.json", Bytes(m.dump()));
         }(), "unknown look \"neon\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MontageReadResult read = DecodeMontage(c.file, small);
        EXPECT_FALSE(read.document);
        // Checks the reason as well, so a file refused on other grounds than the intended one
        // still fails.
        EXPECT_NE(read.error.find(c.message), std::string::npos) << "error: " << read.error;
    }
    // The limits are the reader's: a tighter one refuses what the default takes.
    MontageLimits tight;
    // The sample has two layers, so a limit of one is just too tight. The same file is then read
    // under the defaults, which shows that the limit alone was the cause.
    tight.maxLayers = 1;
    EXPECT_NE(DecodeMontage(good, tight).error.find("more than 1"), std::string::npos);
    EXPECT_TRUE(DecodeMontage(good).document);
    // A label from a file written before labels kept their look has the default one.
    auto m = nlohmann::json::parse(manifest);
    // The sample's label was a Pill, so finding Outline shows that the default was filled in.
    m["layers"][1].erase("look");
    const MontageReadResult older = DecodeMontage(Rewritten(good, "montage.json", Bytes(m.dump())));
    ASSERT_TRUE(older.document) << older.error;
    EXPECT_EQ(older.document->layers[1].look, TextLook::Outline);
}

TEST(ZipArchive, NamesThatLeaveTheArchiveAreNotSafe)
{
    // Covers steps upwards, absolute paths, a backslash, a drive letter, empty or dot segments, a
    // trailing slash, an empty name and a control character. Two dots inside a longer name, as in
    // "c..d" below, lead nowhere and are allowed.
    for (const char* bad : {"../a", "a/../b", "/a", "a\\b", "C:a", "a//b", "./a", "a/", "", "a\nb"})
        EXPECT_FALSE(IsSafeZipName(bad)) << bad;
    for (const char* fine : {"a", "photo/working.png", "pictures/0.png", "a.b/c..d"})
        EXPECT_TRUE(IsSafeZipName(fine)) << fine;
}

} // namespace
} // namespace studio
