/*
 * Saves generated pictures through a gallery rooted in a temporary folder, then checks the answer,
 * the files left in the album and the decoded pixels. Seeded noise supplies the pictures, so a
 * mix-up between two of them shows in the comparison. Failure tests also list the folder, because
 * a refused or broken save must leave no file behind as well as answer Denied. The picking and
 * asynchronous loading tests need the main-thread queue to be pumped before their answers can be
 * read.
 */
#include "backends/native/NativeGallery.h"
#include "NativeTestSupport.h"
#include "backends/native/ImageDecoder.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <thread>

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace studio {
namespace {

using testing::ReadAll;
using testing::TempFolder;

// Fills the pixel bytes from a seeded generator: the same seed repeats the same picture, another
// seed gives a different one. Noise hardly compresses, which the out-of-space test relies on to
// get a PNG far above its limit.
std::unique_ptr<PixelImage> MakeNoise(int w, int h, PixelFormat format, uint32_t seed)
{
    auto image = std::make_unique<PixelImage>(w, h, format);
    std::mt19937 random(seed);
    for (size_t i = 0; i < image->ByteSize(); ++i)
        image->Data()[i] = static_cast<uint8_t>(random());
    return image;
}

class NativeGalleryTest : public ::testing::Test {
protected:
    NativeGalleryTest() { Log::SetConsoleEnabled(false); }
    ~NativeGalleryTest() override { Log::SetConsoleEnabled(true); }

    std::string Album() const { return folder / "MyAppGallery"; }

    TempFolder folder;
    // Must stay below folder: members are built in declaration order, and this one reads
    // folder.path.
    NativeGallery gallery { NativeGallerySettings { folder.path } };
};

TEST_F(NativeGalleryTest, SavesAPngThatDecodesToTheSamePixels)
{
    // A row of 33 RGB pixels takes 99 bytes, not a multiple of four, so code that wrongly assumed
    // padded rows of 100 would shift the picture and fail the pixel comparison.
    const auto image_ = MakeNoise(33, 17, PixelFormat::RGB24, 1);
    const PixelImage& image = *image_;
    const auto result = gallery.SaveImageToGallery(image, "MyAppGallery", "PhotoEditor_20240131_142501.png");
    ASSERT_EQ(result.permission, GalleryPermission::Granted);
    EXPECT_EQ(result.fileName, "PhotoEditor_20240131_142501.png");
    EXPECT_EQ(result.path, Album() + "/PhotoEditor_20240131_142501.png");

    DecodedImage decoded = ImageDecoder::DecodeFile(result.path);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(decoded.format, ImageFormat::Png);
    ASSERT_EQ(decoded.image->Width(), 33);
    ASSERT_EQ(decoded.image->Height(), 17);
    // PNG is lossless, so the pixels must match exactly, not just closely.
    EXPECT_EQ(decoded.image->GetPixels(), image.GetPixels());
}

TEST_F(NativeGalleryTest, EncodesByExtensionInAnyLetterCase)
{
    const auto image_ = MakeNoise(16, 16, PixelFormat::RGBA32, 2);
    const PixelImage& image = *image_;
    for (const char* name : { "a.JPG", "b.jpeg", "c.JpEg" }) {
        const auto result = gallery.SaveImageToGallery(image, "MyAppGallery", name);
        ASSERT_EQ(result.permission, GalleryPermission::Granted) << name;
        // JPEG is lossy, so the file's leading bytes are checked instead of its pixels. The string
        // from ReadAll lives until the end of this full expression, which keeps the pointer valid
        // while Sniff reads it; storing the pointer in a variable first would leave it dangling.
        EXPECT_EQ(ImageDecoder::Sniff({ reinterpret_cast<const uint8_t*>(ReadAll(result.path).data()), 4 }),
            ImageFormat::Jpeg)
            << name;
    }
    EXPECT_EQ(gallery.SaveImageToGallery(image, "MyAppGallery", "d.PNG").permission, GalleryPermission::Granted);
    // An extension without an encoder gets the same answer as a failed write.
    EXPECT_EQ(gallery.SaveImageToGallery(image, "MyAppGallery", "e.bmp").permission, GalleryPermission::Denied);
}

TEST_F(NativeGalleryTest, ANameClashKeepsBothPictures)
{
    const auto first_ = MakeNoise(8, 8, PixelFormat::RGB24, 3);
    const PixelImage& first = *first_;
    const auto second_ = MakeNoise(8, 8, PixelFormat::RGB24, 4);
    const PixelImage& second = *second_;
    const auto a = gallery.SaveImageToGallery(first, "MyAppGallery", "shot.png");
    const auto b = gallery.SaveImageToGallery(second, "MyAppGallery", "shot.png");
    // The third save finds both shot.png and shot_1.png taken, so the counter has to move on to 2.
    // The number goes before the extension, which keeps the file type readable from the name.
    const auto c = gallery.SaveImageToGallery(second, "MyAppGallery", "shot.png");
    ASSERT_EQ(a.permission, GalleryPermission::Granted);
    ASSERT_EQ(b.permission, GalleryPermission::Granted);
    EXPECT_EQ(b.fileName, "shot_1.png");
    EXPECT_EQ(c.fileName, "shot_2.png");
    EXPECT_EQ(TempFolder::List(Album()), (std::vector<std::string> { "shot.png", "shot_1.png", "shot_2.png" }));
    // Comparing the first file as well shows that the later saves did not overwrite it.
    EXPECT_EQ(ImageDecoder::DecodeFile(a.path).image->GetPixels(), first.GetPixels());
    EXPECT_EQ(ImageDecoder::DecodeFile(b.path).image->GetPixels(), second.GetPixels());
}

TEST_F(NativeGalleryTest, NamesWithPathsAreRefused)
{
    const auto image_ = MakeNoise(4, 4, PixelFormat::RGB24, 5);
    const PixelImage& image = *image_;
    // Two rows put the separator or parent step in the file name, two in the album name, so both
    // arguments have to be checked. The first row would resolve to escape.png directly in the
    // root, which is the folder listed below.
    for (const auto& [album, name] :
        std::vector<std::pair<std::string, std::string>> { { "MyAppGallery", "../escape.png" },
            { "MyAppGallery", "sub/x.png" }, { "..", "x.png" }, { "a/b", "x.png" } }) {
        EXPECT_EQ(gallery.SaveImageToGallery(image, album, name).permission, GalleryPermission::Denied)
            << album << name;
    }
    EXPECT_TRUE(TempFolder::List(folder.path).empty()) << "nothing may be written anywhere";
}

TEST_F(NativeGalleryTest, AWriteThatRunsOutOfSpaceAnswersDeniedAndLeavesNothing)
{
    const auto image_ = MakeNoise(256, 256, PixelFormat::RGBA32, 6); // about 260 kB of PNG
    const PixelImage& image = *image_;
    // Saved before the limit is set, so the album already exists and holds one known file.
    // Anything else in the final listing is a leftover of the failed save.
    ASSERT_EQ(
        gallery.SaveImageToGallery(*MakeNoise(2, 2, PixelFormat::RGB24, 7), "MyAppGallery", "small.png").permission,
        GalleryPermission::Granted);

    // A file-size limit makes the write fail part-way, as a full disk would; it holds for root too.
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error that the gallery can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Copying the old limits and lowering just the soft one keeps the hard limit untouched, so the
    // soft one can be raised again without privileges.
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LogCapture log;
    const auto result = gallery.SaveImageToGallery(image, "MyAppGallery", "big.png");
    // Restored before the checks: a failing ASSERT leaves the test at once, and the limit belongs
    // to the whole process, so it would spoil later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result.permission, GalleryPermission::Denied);
    EXPECT_TRUE(result.fileName.empty());
    EXPECT_EQ(TempFolder::List(Album()), std::vector<std::string> { "small.png" });
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_NE(log.Lines().back().text.find("big.png"), std::string::npos) << log.Lines().back().text;
}

TEST_F(NativeGalleryTest, AReadOnlyAlbumAnswersDeniedAndLeavesNothing)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders; the file-size test covers the failure path";
    std::filesystem::create_directories(Album());
    // Read and execute rights still let the test list the album; the missing write right is what
    // makes the save fail.
    std::filesystem::permissions(Album(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    LogCapture log;
    EXPECT_EQ(gallery.SaveImageToGallery(*MakeNoise(4, 4, PixelFormat::RGB24, 8), "MyAppGallery", "x.png").permission,
        GalleryPermission::Denied);
    EXPECT_TRUE(TempFolder::List(Album()).empty());
    EXPECT_FALSE(log.Lines().empty());
}

TEST_F(NativeGalleryTest, PickAnswersOnTheMainThreadAndLoadDecodes)
{
    const auto image_ = MakeNoise(10, 6, PixelFormat::RGB24, 9);
    const PixelImage& image = *image_;
    const auto saved = gallery.SaveImageToGallery(image, "MyAppGallery", "pick.png");
    NativeGallerySettings settings { folder.path };
    std::string askedTitle, askedMime;
    // The path is copied into the picker, while the two strings are written through references.
    // They are declared before the gallery that holds the picker, so they outlive it.
    settings.picker = [&, path = saved.path](const std::string& title, const std::string& mime) {
        askedTitle = title;
        askedMime = mime;
        return std::optional<std::string>(path);
    };
    NativeGallery picking(settings);
    // The callback below captures a copy of this source, and the original still sees the answer:
    // copies share one result.
    AsyncSource<std::optional<std::string>> answer;
    picking.PickImage([answer](std::optional<std::string> p) { answer.Resolve(p); }, "Select an image", "image/*");
    // The title and type are read after this wait, once the picker has certainly run.
    ASSERT_TRUE(testing::PumpUntilReady(answer.GetAsync()));
    EXPECT_EQ(askedTitle, "Select an image");
    EXPECT_EQ(askedMime, "image/*");
    ASSERT_EQ(answer.GetAsync().Value(), std::optional<std::string>(saved.path));

    PictureLoadOptions options;
    options.readable = Readable::No;
    options.mips = MipChain::Full;
    auto loaded = picking.LoadImageAtPath(saved.path, options);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Width(), 10);
    EXPECT_TRUE(loaded->HasMipChain());
    // A file that cannot be loaded gives a null picture rather than an empty one.
    EXPECT_EQ(picking.LoadImageAtPath(folder / "missing.png", {}), nullptr);
}

TEST_F(NativeGalleryTest, AsyncLoadsDecodeOffTheMainThreadAndAnswerOnIt)
{
    MainThread::Drain();
    const auto image = MakeNoise(12, 7, PixelFormat::RGB24, 3);
    const auto saved = gallery.SaveImageToGallery(*image, "MyAppGallery", "async.png");
    const std::thread::id mainThread = std::this_thread::get_id();
    // Each answer carries the width, with 0 standing for a null picture, and whether the callback
    // ran on the thread that started the test.
    AsyncSource<std::pair<int, bool>> loaded, missing;
    gallery.LoadImageAtPathAsync(saved.path, {}, [&, loaded](std::unique_ptr<PixelImage> p) {
        loaded.Resolve({ p ? p->Width() : 0, std::this_thread::get_id() == mainThread });
    });
    gallery.LoadImageAtPathAsync(folder / "missing.png", {}, [&, missing](std::unique_ptr<PixelImage> p) {
        missing.Resolve({ p ? p->Width() : 0, std::this_thread::get_id() == mainThread });
    });
    // Nothing is answered from inside the call: the decode runs elsewhere.
    EXPECT_FALSE(loaded.GetAsync().IsReady());
    ASSERT_TRUE(testing::PumpUntilReady(loaded.GetAsync()));
    // Both answers are awaited before the test ends, because the callbacks refer to mainThread, a
    // local of this function.
    ASSERT_TRUE(testing::PumpUntilReady(missing.GetAsync()));
    EXPECT_EQ(loaded.GetAsync().Value(), std::make_pair(12, true));
    EXPECT_EQ(missing.GetAsync().Value(), std::make_pair(0, true));
}

} // namespace
} // namespace studio
