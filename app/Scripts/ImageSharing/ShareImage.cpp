/*
 * Writes the chosen picture as a PNG file and hands that file to another Android app.
 * SaveAndShareImage converts, encodes and writes in turn, stopping at the first step that fails,
 * and only then starts the coroutine that waits and sends the intent. Start asks for the storage
 * permission beforehand, separately from any share.
 */
#include "Scripts/ImageSharing/ShareImage.h"

#include "engine/core/Log.h"
#include "engine/gfx/PngEncoder.h"
#include "engine/services/Services.h"

namespace studio {

namespace {
constexpr const char* kIntent = "android.content.Intent";
} // namespace

void ShareImage::Awake()
{
    RegisterMethod("SaveAndShareImage", [this](const std::string&) { SaveAndShareImage(); });
}

void ShareImage::Start()
{
    AndroidBridge& android = Services::Android();
    // Off Android there is no such permission to ask for.
    if (!android.IsAndroid())
        return;
    // The answer is not awaited: a refusal shows itself when the share fails.
    if (!android.HasUserAuthorizedPermission(kStoragePermission))
        android.RequestUserPermission(kStoragePermission);
}

std::unique_ptr<PixelImage> ShareImage::ConvertToRGBA32(const PixelImage& texture)
{
    // The byte count of one full image at the picture's own format: 100 by 50 at 4 bytes a pixel
    // must be exactly 20000. Data of another length is refused before its pixels are read.
    const size_t expected = static_cast<size_t>(texture.Width()) * texture.Height() * BytesPerPixel(texture.Format());
    if (!texture.IsReadable() || texture.ByteSize() != expected) {
        Log::Error("The picture to share has no pixels the processor can read; mark it readable.");
        return nullptr;
    }
    auto copy = std::make_unique<PixelImage>(texture.Width(), texture.Height(), PixelFormat::RGBA32, MipChain::None);
    copy->SetPixels(texture.GetPixels());
    copy->Apply();
    return copy;
}

void ShareImage::SaveAndShareImage()
{
    if (!imageToShare) {
        Log::Error("No image to share!");
        return;
    }
    std::optional<std::vector<uint8_t>> png;
    // A failed conversion leaves png empty, just as a failed encoding does, so one check below
    // covers both.
    if (auto copy = ConvertToRGBA32(*imageToShare))
        png = EncodePng(*copy);
    if (!png) {
        Log::Error("The picture to share could not be encoded.");
        return;
    }
    Files& files = Services::Files();
    filePath = CombinePath(files.PersistentDataPath(), kShareImageFileName);
    // An intent for a file that was not written would share an old picture or nothing.
    if (!files.WriteAllBytes(filePath, *png))
        return;
    StartRoutine(ShareImageCoroutine(filePath));
}

// The path is taken by value because the routine goes on after its caller has returned; a
// reference could dangle across the wait.
Routine ShareImage::ShareImageCoroutine(std::string imagePath)
{
    co_await WaitForSeconds { 1 };
    AndroidBridge& android = Services::Android();
    if (!android.IsAndroid()) {
        Log::Warning("Sharing images is only supported on Android.");
        co_return;
    }
    const AndroidObject intent = android.NewObject(kIntent, {});
    android.Call(intent, "setAction", { android.GetStatic(kIntent, "ACTION_SEND") });
    android.Call(intent, "setType", { std::string("image/png") });
    const AndroidObject activity = android.CurrentActivity();
    const AndroidObject file = android.NewObject("java.io.File", { imagePath });
    // The receiving app cannot open a file in this app's private storage by its path, so it gets a
    // content URI. The authority must equal the one in the manifest, or getUriForFile throws.
    const AndroidValue uri = android.CallStatic("androidx.core.content.FileProvider", "getUriForFile",
        { activity, android.ApplicationIdentifier() + ".fileprovider", file });
    android.Call(intent, "putExtra", { android.GetStatic(kIntent, "EXTRA_STREAM"), uri });
    android.Call(
        intent, "putExtra", { android.GetStatic(kIntent, "EXTRA_TEXT"), std::string("Check out this image!") });
    // Lets the receiver read this one URI; without the flag the provider would refuse it.
    android.Call(intent, "addFlags", { android.GetStatic(kIntent, "FLAG_GRANT_READ_URI_PERMISSION") });
    // Naming the package sends the intent to that app directly, with no chooser.
    android.Call(intent, "setPackage", { std::string("com.whatsapp") });
    android.Call(activity, "startActivity", { intent });
}

} // namespace studio
