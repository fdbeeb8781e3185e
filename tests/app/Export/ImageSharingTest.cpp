// Sharing beside the export menu: the direct WhatsApp intent, the app's own recommendation and
// the share sheet sample.
#include "Scripts/ImageSharing/ShareImage.h"
#include "Scripts/ImageSharing/ShareSheetTest.h"
#include "Scripts/MainMenu.h"

#include "engine/services/ServiceLog.h"
#include "engine/services/scripted/ScriptedServices.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace studio {
namespace {

using test::UiFixture;

// The scripted services are installed before the test body and removed after it, so an answer set
// in one test does not reach the next. GoogleTest builds a new fixture for each test, which gives
// it an empty scene and its own record of calls.
class ImageSharingTest : public ::testing::Test {
protected:
    void SetUp() override { services.Install(); }
    void TearDown() override { Services::Reset(); }

    // The picture is assigned before the first frame runs, so the component already has it when it
    // starts. That frame is also where the storage permission is asked for on Android, so a test
    // that wants the request has to set isAndroid before calling this.
    ShareImage& MakeShareImage(std::shared_ptr<PixelImage> picture)
    {
        auto& share = ui.scene().CreateObject("ShareImage").AddComponent<ShareImage>();
        share.imageToShare = std::move(picture);
        ui.StepFrames(1);
        return share;
    }
    // Reduces the recorded Android calls to a list that can be compared in order: a constructor
    // becomes "new" and its class, an instance or static call becomes the bare method name. Other
    // operations, such as requestPermission, are left out.
    std::vector<std::string> AndroidSteps() const
    {
        std::vector<std::string> out;
        for (const auto& call : calls.OfKind("android")) {
            const std::string op = call.fields["op"];
            if (op == "new")
                out.push_back("new " + call.fields["class"].get<std::string>());
            else if (op == "call" || op == "callStatic")
                out.push_back(call.fields["method"].get<std::string>());
        }
        return out;
    }

    UiFixture ui;
    ScriptedServices services;
    ServiceCallCapture calls;
};

TEST_F(ImageSharingTest, ConvertToRGBA32CopiesEveryPixelWithOpaqueAlpha)
{
    PixelImage source(3, 2, PixelFormat::RGB24);
    // This is the last texel of the 3 x 2 picture and its three channels differ, so swapped
    // channels or a mistaken row length would show in the comparison below.
    source.SetPixel(2, 1, { 10, 20, 30, 255 });
    auto copy = ShareImage::ConvertToRGBA32(source);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Format(), PixelFormat::RGBA32);
    EXPECT_EQ(copy->Width(), 3);
    EXPECT_EQ(copy->Height(), 2);
    EXPECT_FALSE(copy->HasMipChain());
    // Both sides are read as Color32, so the three-byte and four-byte layouts can be compared
    // directly, alpha included.
    EXPECT_EQ(copy->GetPixels(), source.GetPixels());

    // A picture without readable pixels must give a null result and an error in the log, not an
    // empty copy.
    PixelImage gpuOnly(3, 2, PixelFormat::RGBA32, MipChain::None, Readable::No);
    LogCapture log;
    EXPECT_FALSE(ShareImage::ConvertToRGBA32(gpuOnly));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "The picture to share has no pixels the processor can read; mark it readable."));
}

TEST_F(ImageSharingTest, OffAndroidTheFileIsWrittenAndNoIntentIsSent)
{
    ShareImage& share = MakeShareImage(std::make_shared<PixelImage>(4, 4, PixelFormat::RGB24));
    // On Android the same start records two calls and the second is the permission request, as the
    // next test shows. At most one call here therefore means that no request was made.
    EXPECT_TRUE(calls.OfKind("android").size() <= 1u) << "no permission to ask for off Android";
    calls.Clear();
    LogCapture log;
    // The file has to exist as soon as the press returns: it is checked before any frame runs.
    // Only the sending waits.
    share.SaveAndShareImage();
    EXPECT_EQ(share.FilePath(), CombinePath(services.files->PersistentDataPath(), "shared_image.png"));
    EXPECT_TRUE(std::filesystem::exists(share.FilePath()));
    // The two advances bracket the one-second wait: at 0.9 s there is no warning yet, at 0.9 + 0.2
    // = 1.1 s there is.
    ui.AdvanceSeconds(0.9f);
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "Sharing images is only supported on Android."));
    ui.AdvanceSeconds(0.2f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Sharing images is only supported on Android."));
    EXPECT_TRUE(AndroidSteps().empty());
}

TEST_F(ImageSharingTest, OnAndroidTheIntentGoesToWhatsAppThroughTheFileProvider)
{
    // Set before the component exists, because its first frame decides whether to ask for the
    // permission.
    services.android->isAndroid = true;
    ShareImage& share = MakeShareImage(std::make_shared<PixelImage>(4, 4));
    const auto asked = calls.OfKind("android");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].fields["op"], "requestPermission");
    EXPECT_EQ(asked[1].fields["permission"], "android.permission.WRITE_EXTERNAL_STORAGE");

    // Two quick presses: two files written, two intents, each a second after its press.
    calls.Clear();
    share.SaveAndShareImage();
    // Two frames keep the second press well inside the first one's second of waiting, so both
    // waits run at the same time.
    ui.StepFrames(2);
    share.SaveAndShareImage();
    EXPECT_EQ(calls.OfKind("file").size(), 2u);
    // Counted from the second press, so both waits are over and both intents have gone out.
    ui.AdvanceSeconds(1.1f);
    const std::vector<std::string> once = { "new android.content.Intent", "setAction", "setType", "new java.io.File",
        "getUriForFile", "putExtra", "putExtra", "addFlags", "setPackage", "startActivity" };
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    // The exact order also shows that the two shares do not mix: the ten steps of the first are
    // complete before the second begins.
    EXPECT_EQ(AndroidSteps(), twice);

    for (const auto& call : calls.OfKind("android")) {
        // Constructor records and method records are both in this list, so the method is read with
        // a default and a record without one matches no name.
        const ServiceFields& f = call.fields;
        if (f.value("method", "") == "getUriForFile") {
            EXPECT_EQ(f["class"], "androidx.core.content.FileProvider");
            // Android finds the provider by this authority, so it has to follow the application's
            // own identifier.
            EXPECT_EQ(f["args"][1], std::string(ApplicationId) + ".fileprovider");
        } else if (f.value("method", "") == "setPackage") {
            EXPECT_EQ(f["args"][0], "com.whatsapp");
        } else if (f.value("method", "") == "setType") {
            EXPECT_EQ(f["args"][0], "image/png");
        } else if (f.value("op", "") == "new" && f["class"] == "java.io.File") {
            EXPECT_EQ(f["args"][0], share.FilePath());
        }
    }
}

TEST_F(ImageSharingTest, NoPictureNothingWritten)
{
    ShareImage& share = MakeShareImage(nullptr);
    LogCapture log;
    share.SaveAndShareImage();
    // Runs past the one-second wait, so a file or share that came late would be caught too.
    ui.AdvanceSeconds(1.2f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "No image to share!"));
    EXPECT_TRUE(calls.OfKind("file").empty());
}

TEST_F(ImageSharingTest, ShareAppThanksOnlyForACompletedShare)
{
    auto& menu = ui.scene().CreateObject("MainMenu").AddComponent<MainMenu>();
    for (const ShareResult result : { ShareResult::NotShared, ShareResult::Unknown, ShareResult::Shared }) {
        // The scripted answer has to be set before ShareApp asks for it. The same menu serves all
        // three results, and clearing the calls keeps a toast from one round out of the next.
        services.share->result = result;
        calls.Clear();
        menu.ShareApp();
        ui.StepFrames(2);
        const auto shares = calls.OfKind("share");
        ASSERT_FALSE(shares.empty());
        EXPECT_EQ(shares[0].fields["file"], "");
        EXPECT_EQ(shares[0].fields["target"], "");
        EXPECT_EQ(shares[0].fields["sharedText"], "Download Now! " + StorePageUrl);
        // The store page is the page of the package the shares name as their own.
        EXPECT_EQ(StorePageUrl.substr(StorePageUrl.rfind("?id=") + 4), Services::Android().ApplicationIdentifier());
        // Unknown is treated like NotShared: without a confirmed share there is no thanks.
        const auto toasts = calls.OfKind("toast");
        if (result == ShareResult::Shared) {
            ASSERT_EQ(toasts.size(), 1u);
            EXPECT_EQ(toasts[0].fields["text"], "Thank you so much for sharing!");
            EXPECT_EQ(toasts[0].fields["long"], false);
        } else {
            EXPECT_TRUE(toasts.empty());
        }
    }
}

TEST_F(ImageSharingTest, TheSampleSharesTheScreenThroughTheSharedTemporaryFile)
{
    auto& sample = ui.scene().CreateObject("ShareSheetTest").AddComponent<ShareSheetTest>();
    sample.Share();
    ui.StepFrames(1);
    const auto files = calls.OfKind("file");
    ASSERT_EQ(files.size(), 1u);
    // The export menu writes its PNG to this same path, so a later share from either one replaces
    // the file.
    EXPECT_EQ(files[0].fields["path"], CombinePath(services.files->TemporaryCachePath(), "shared img.png"));
    const auto shares = calls.OfKind("share");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].fields["file"], files[0].fields["path"]);
    EXPECT_EQ(shares[0].fields["subject"], "Subject goes here");
    EXPECT_EQ(shares[0].fields["text"], "Hello world!");
    EXPECT_EQ(shares[0].fields["target"], "");
    EXPECT_FALSE(shares[0].fields["link"].get<std::string>().empty());
}

} // namespace
} // namespace studio
