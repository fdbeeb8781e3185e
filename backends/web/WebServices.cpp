#include "backends/web/WebServices.h"

#include "backends/web/WebDraftStore.h"
#include "backends/web/WebPngEncoder.h"
#include "backends/web/WebInflater.h"
#include "backends/web/WebZlibCompressor.h"
#include "engine/services/DraftStore.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/PictureFit.h"
#include "engine/gfx/PngEncoder.h"
#include "engine/input/Input.h"
#include "engine/services/EngineDialogs.h"
#include "engine/services/EngineReview.h"
#include "engine/services/HouseAds.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/Services.h"

#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

extern "C" {
void studio_pick_image(int request);
void studio_pick_finish(uint32_t texture);
void studio_listen_for_pictures();
void studio_album_save(const char* album, const char* name, const uint8_t* bytes, int length, const char* mime);
int studio_album_has(const char* album, const char* name);
void studio_album_save_jpeg(const char* album, const char* name, const uint8_t* rgbaTopFirst, int width, int height);
void studio_share(int request, const char* path, const char* text, const char* subject);
void studio_fetch(int request, const char* url, int asImage);
void studio_keep_offline(const char* prefix);
int studio_prefs_get(const char* key, int* value);
void studio_prefs_set(const char* key, int value);
char* studio_prefs_get_text(const char* key);
void studio_prefs_set_text(const char* key, const char* value);
void studio_open_url(const char* url);
void studio_vibrate(int milliseconds);
void studio_record(const char* kind, const char* json);
}

namespace studio {

namespace {

// RGBA rows top first (as the browser gives them) into a bottom-first picture.
std::unique_ptr<PixelImage> FromTopFirst(const uint8_t* rgba, int width, int height, Readable readable, MipChain mips)
{
    auto image = std::make_unique<PixelImage>(width, height, PixelFormat::RGBA32, mips, readable);
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(image->Data() + row * (height - 1 - y), rgba + row * y, row);
    return image;
}

class WebGallery final : public Gallery {
public:
    GalleryPermission PickImage(
        std::function<void(std::optional<std::string>)> callback, const std::string& title, const std::string& mimeType) override
    {
        ServiceLog::Record("gallery", {{"op", "pick"}, {"title", title}, {"mimeType", mimeType}});
        const int id = nextRequest++;
        picks[id] = std::move(callback);
        studio_pick_image(id);
        return GalleryPermission::Granted;
    }

    std::unique_ptr<PixelImage> LoadImageAtPath(const std::string& path, const PictureLoadOptions& options) override
    {
        auto image = Load(path, options);
        ServiceFields fields { { "op", "load" }, { "path", path }, { "maxSize", options.maxSize },
            { "readable", options.readable == Readable::Yes }, { "mipmaps", options.mips == MipChain::Full },
            { "linear", options.linear }, { "loaded", image != nullptr } };
        if (image) {
            fields["width"] = image->Width();
            fields["height"] = image->Height();
        }
        ServiceLog::Record("gallery", std::move(fields));
        return image;
    }

    // The picked picture is handed over, not copied: the browser decoded it straight into the
    // buffer that is uploaded, and it is loaded once (a second load of the path finds nothing).
    std::unique_ptr<PixelImage> Load(const std::string& path, const PictureLoadOptions& options)
    {
        if (!path.empty() && path == undecodablePath) {
            Log::Warning("The browser could not decode the picked file {}.", path);
            return nullptr;
        }
        if (!latest || latestPath != path) {
            Log::Error("The picture \"{}\" cannot be loaded: the browser decodes only the picture just picked.", path);
            return nullptr;
        }
        std::unique_ptr<PixelImage> image = std::move(latest);
        latestPath.clear();
        // Within the caller's side, the GPU's largest texture and the pixel budget.
        PictureLimits limits = DevicePictureLimits();
        limits.maxSide = limits.Side(options.maxSize);
        const PictureSize size = FitPictureSize(image->Width(), image->Height(), limits);
        if (size != PictureSize {image->Width(), image->Height()}) {
            auto fitted = std::make_unique<PixelImage>(size.width, size.height, PixelFormat::RGBA32, options.mips, options.readable);
            const std::vector<uint8_t> shrunk
                = ShrinkPixels(image->Data(), {image->Width(), image->Height()}, size, PixelFormat::RGBA32);
            image.reset(); // the full-size picture goes as soon as its pixels are shrunk
            std::memcpy(fitted->Data(), shrunk.data(), shrunk.size());
            image = std::move(fitted);
        } else if (options.mips != (image->HasMipChain() ? MipChain::Full : MipChain::None)) {
            auto copy = std::make_unique<PixelImage>(image->Width(), image->Height(), PixelFormat::RGBA32, options.mips,
                                                     options.readable);
            std::memcpy(copy->Data(), image->Data(), image->ByteSize());
            image = std::move(copy);
        }
        image->SetReadable(options.readable);
        image->Apply();
        return image;
    }

    // Where the browser writes the next picked picture, bottom row first: a picture of the
    // gallery's usual kind (mip chain, GPU only), or null when it cannot be had. Replaces (frees)
    // a picked picture that was never loaded.
    uint8_t* PickBuffer(int width, int height)
    {
        latest.reset();
        latestPath.clear();
        constexpr int64_t kMaxBytes = int64_t(1) << 31;
        if (width <= 0 || height <= 0 || int64_t(width) * height * 4 >= kMaxBytes)
            return nullptr;
        latest = std::make_unique<PixelImage>(width, height, PixelFormat::RGBA32, MipChain::Full, Readable::No);
        return latest->Data();
    }

    // The texture the browser uploads the next picked picture into (premultiplied, rows top first
    // as decoded), for a picture of the gallery's usual kind held on the GPU only: its CPU copy is
    // made if and when something reads its pixels. 0 when it cannot be had that way (no device,
    // larger than a texture or the pixel budget): the page then decodes into PickBuffer.
    uint32_t PickTexture(int width, int height)
    {
        latest.reset();
        latestPath.clear();
        GraphicsDevice* device = GraphicsDevice::Current();
        if (!device || width <= 0 || height <= 0)
            return 0;
        if (FitPictureSize(width, height, DevicePictureLimits()) != PictureSize {width, height})
            return 0;
        auto image = PixelImage::OnGpu(width, height, MipChain::Full, Readable::No);
        const uint32_t name = device->PrepareTexture(*image, RowOrder::TopFirst);
        if (name)
            latest = std::move(image);
        return name;
    }

    // The page has filled the texture PickTexture gave it; with `standIn`, with the picture at
    // the screen's size, the page holding the decoded picture for studio_pick_finish to put in.
    void PickTextureFilled(bool standIn)
    {
        GraphicsDevice* device = GraphicsDevice::Current();
        if (!device || !latest)
            return;
        device->TextureFilled(*latest);
        if (standIn) {
            const uint32_t name = latest->GpuTexture();
            device->TexelsPending(*latest, [name] { studio_pick_finish(name); });
        }
    }

    GallerySaveResult SaveEncodedToGallery(std::span<const uint8_t> file, int, int, const std::string& album,
        const std::string& fileName) override
    {
        GallerySaveResult result;
        const PictureFileType type = PictureFileTypeOf(fileName);
        if (!IsPlainFileName(album) || !IsPlainFileName(fileName) || type == PictureFileType::Unknown || file.empty()) {
            Log::Error("Refused to save \"{}\" into the album \"{}\": give a plain .png, .jpg or .jpeg name and a file.",
                fileName, album);
            return Recorded(result, album, fileName);
        }
        std::string name = fileName;
        for (int n = 1; studio_album_has(album.c_str(), name.c_str()) && n < 10000; ++n)
            name = NumberedFileName(fileName, n);
        studio_album_save(album.c_str(), name.c_str(), file.data(), static_cast<int>(file.size()),
            type == PictureFileType::Png ? "image/png" : "image/jpeg");
        result.permission = GalleryPermission::Granted;
        result.fileName = name;
        result.path = "/" + album + "/" + name;
        result.where = "Downloaded as " + name;
        return Recorded(result, album, fileName);
    }

    GallerySaveResult SaveImageToGallery(const PixelImage& image, const std::string& album, const std::string& fileName) override
    {
        GallerySaveResult result;
        if (!IsPlainFileName(album) || !IsPlainFileName(fileName)) {
            Log::Error("Refused to save \"{}\" into the album \"{}\": only plain names are accepted.", fileName, album);
            return Recorded(result, album, fileName);
        }
        const PictureFileType type = PictureFileTypeOf(fileName);
        if (type == PictureFileType::Unknown) {
            Log::Error("Refused to save \"{}\": the name must end in .png, .jpg or .jpeg.", fileName);
            return Recorded(result, album, fileName);
        }
        std::string name = fileName;
        for (int n = 1; studio_album_has(album.c_str(), name.c_str()) && n < 10000; ++n)
            name = NumberedFileName(fileName, n);
        if (type == PictureFileType::Png) {
            WebZlibCompressor compressor;
            auto png = PngEncoder(compressor).Encode(image);
            if (!png) {
                Log::Error("Couldn't save \"{}\": the picture could not be encoded (no CPU pixels?).", fileName);
                return Recorded(result, album, fileName);
            }
            studio_album_save(album.c_str(), name.c_str(), png->data(), static_cast<int>(png->size()), "image/png");
        } else {
            const std::vector<Color32> pixels = image.GetPixels();
            if (pixels.empty()) {
                Log::Error("Couldn't save \"{}\": the picture has no CPU pixels.", fileName);
                return Recorded(result, album, fileName);
            }
            std::vector<uint8_t> top(pixels.size() * 4);
            const size_t row = static_cast<size_t>(image.Width()) * 4;
            for (int y = 0; y < image.Height(); ++y)
                std::memcpy(top.data() + row * (image.Height() - 1 - y),
                    reinterpret_cast<const uint8_t*>(pixels.data()) + row * y, row);
            studio_album_save_jpeg(album.c_str(), name.c_str(), top.data(), image.Width(), image.Height());
        }
        result.permission = GalleryPermission::Granted;
        result.fileName = name;
        result.path = "/" + album + "/" + name;
        // Kept in the browser's own album, which the user cannot browse: the download is what
        // they find.
        result.where = "Downloaded as " + name;
        return Recorded(result, album, fileName);
    }

    // A picture dropped on the page or pasted, decoded into the pick buffer (decoded false: it
    // could not be, and its load fails with a pick's messages). It waits under its path like a
    // picked one.
    void Arrived(const std::string& path, bool decoded)
    {
        if (decoded && latest) {
            latestPath = path;
        } else {
            latest.reset();
            undecodablePath = path;
        }
        MainThread::Post([path] { Input::FeedPictureFile(path); });
    }

    // A path without a picture: the file was chosen but the browser could not decode it (or hold
    // it), so the load fails as a broken file does on any other platform.
    void Picked(int request, std::optional<std::string> path)
    {
        if (path && latest) {
            latestPath = *path;
        } else {
            latest.reset();
            if (path)
                undecodablePath = *path;
        }
        auto it = picks.find(request);
        if (it == picks.end())
            return;
        auto callback = std::move(it->second);
        picks.erase(it);
        MainThread::Post([callback = std::move(callback), path] { callback(path); });
    }

private:
    GallerySaveResult Recorded(GallerySaveResult result, const std::string& album, const std::string& fileName)
    {
        ServiceLog::Record("gallery", {{"op", "save"}, {"album", album}, {"fileName", fileName},
            {"permission", GalleryPermissionName(result.permission)}, {"savedAs", result.fileName},
            {"where", result.where}});
        return result;
    }

    int nextRequest = 1;
    std::map<int, std::function<void(std::optional<std::string>)>> picks;
    // The one picked picture not yet loaded, and its path.
    std::unique_ptr<PixelImage> latest;
    std::string latestPath;
    std::string undecodablePath;
};

class WebShareSheet final : public ShareSheet {
public:
    // A page can neither see the installed apps nor aim at one: every target goes to the system
    // share sheet, which offers whichever of them the device has.
    bool IsAppInstalled(const std::string&) override { return true; }
    void Share(ShareRequest request) override
    {
        ServiceLog::Record("share", {{"file", request.file}, {"target", request.targetPackage},
            {"text", request.SharedText()}, {"subject", request.subject}});
        const int id = nextRequest++;
        const std::string text = request.SharedText();
        pending[id] = std::move(request.callback);
        studio_share(id, request.file.c_str(), text.c_str(), request.subject.c_str());
    }
    void Done(int id, ShareResult result)
    {
        auto it = pending.find(id);
        if (it == pending.end())
            return;
        auto callback = std::move(it->second);
        pending.erase(it);
        if (callback)
            MainThread::Post([callback = std::move(callback), result] { callback(result, ""); });
    }

private:
    int nextRequest = 1;
    std::map<int, ShareCallback> pending;
};

class BrowserRequests final : public WebRequests {
public:
    Async<WebTextResponse> GetText(const std::string& url) override
    {
        const int id = nextRequest++;
        texts[id] = {};
        studio_fetch(id, url.c_str(), 0);
        return texts[id].GetAsync();
    }
    Async<WebImageResponse> GetImage(const std::string& url) override
    {
        const int id = nextRequest++;
        images[id] = {};
        studio_fetch(id, url.c_str(), 1);
        return images[id].GetAsync();
    }
    void KeepForOffline(const std::string& prefix) override
    {
        ServiceLog::Record("web", {{"op", "keepForOffline"}, {"prefix", prefix}});
        studio_keep_offline(prefix.c_str());
    }
    void TextDone(int id, WebTextResponse response)
    {
        auto it = texts.find(id);
        if (it == texts.end())
            return;
        auto source = it->second;
        texts.erase(it);
        MainThread::Post([source, response = std::move(response)]() mutable { source.Resolve(std::move(response)); });
    }
    void ImageDone(int id, WebImageResponse response)
    {
        auto it = images.find(id);
        if (it == images.end())
            return;
        auto source = it->second;
        images.erase(it);
        MainThread::Post([source, response = std::move(response)]() mutable { source.Resolve(std::move(response)); });
    }

private:
    int nextRequest = 1;
    std::map<int, AsyncSource<WebTextResponse>> texts;
    std::map<int, AsyncSource<WebImageResponse>> images;
};

class WebPrefsStore final : public PrefsStore {
public:
    int GetInt(const std::string& key, int defaultValue) override
    {
        if (auto it = values.find(key); it != values.end())
            return it->second;
        int stored = 0;
        return studio_prefs_get(key.c_str(), &stored) ? stored : defaultValue;
    }
    void SetInt(const std::string& key, int value) override
    {
        ServiceLog::Record("prefs", {{"op", "set"}, {"key", key}, {"value", value}});
        values[key] = value;
    }
    std::string GetString(const std::string& key, const std::string& defaultValue) override
    {
        if (auto it = texts.find(key); it != texts.end())
            return it->second;
        char* stored = studio_prefs_get_text(key.c_str());
        if (!stored)
            return defaultValue;
        std::string value(stored);
        std::free(stored);
        return value;
    }
    void SetString(const std::string& key, const std::string& value) override
    {
        ServiceLog::Record("prefs", {{"op", "setString"}, {"key", key}, {"value", value}});
        texts[key] = value;
    }
    void Save() override
    {
        ServiceLog::Record("prefs", {{"op", "save"}});
        for (const auto& [key, value] : values)
            studio_prefs_set(key.c_str(), value);
        for (const auto& [key, value] : texts)
            studio_prefs_set_text(key.c_str(), value.c_str());
    }

private:
    std::map<std::string, int> values; // set since start, durable after Save
    std::map<std::string, std::string> texts;
};

class WebFiles final : public Files {
public:
    std::string TemporaryCachePath() override { return "/tmp"; }
    std::string PersistentDataPath() override { return "/home/web_user"; }
    std::string DesktopPath() override { return "/home/web_user"; }
    bool WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes) override
    {
        std::string error;
        if (!WriteFileAtomically(path, bytes, &error)) {
            Log::Error("Couldn't write {}: {}", path, error);
            return false;
        }
        return true;
    }
    bool OpenUrl(const std::string& url) override
    {
        ServiceLog::Record("url", {{"url", url}});
        if (!AllowUrlToOpen(url))
            return false;
        studio_open_url(url.c_str());
        return true;
    }
};

class WebHaptics final : public HapticFeedback {
public:
    void Vibrate() override { studio_vibrate(400); }
    void UtilityVibrate() override { studio_vibrate(200); }
    void Haptic(HapticType type, bool defaultToRegularVibrate) override
    {
        ServiceLog::Record("haptic", {{"type", HapticTypeName(type)}, {"regular", defaultToRegularVibrate}});
        if (defaultToRegularVibrate) {
            UtilityVibrate();
            return;
        }
        static constexpr int kMilliseconds[] = {10, 30, 40, 60, 15, 25, 45, 0};
        const int i = static_cast<int>(type);
        if (i >= 0 && i < 8 && kMilliseconds[i] > 0)
            studio_vibrate(kMilliseconds[i]);
    }
};

std::shared_ptr<WebGallery> gGallery;
std::shared_ptr<WebShareSheet> gShare;
std::shared_ptr<BrowserRequests> gRequests;
// Fetched pictures whose textures the page is filling, by request.
std::map<int, std::unique_ptr<PixelImage>>& FetchedOnGpu()
{
    static std::map<int, std::unique_ptr<PixelImage>> pictures;
    return pictures;
}
std::shared_ptr<HouseAds> gAds;

} // namespace

void InstallWebServices(Engine& engine)
{
    // Share files and saved pictures are encoded with the page's deflate.
    SetPlatformZlibCompressor(std::make_shared<WebZlibCompressor>());
    SetPlatformBackgroundPngEncoder(std::make_shared<WebPngEncoder>());
    SetPlatformInflater(std::make_shared<WebInflater>());
    DraftStore::Install(std::make_shared<WebDraftStore>());
    gGallery = std::make_shared<WebGallery>();
    gShare = std::make_shared<WebShareSheet>();
    gRequests = std::make_shared<BrowserRequests>();
    gAds = std::make_shared<HouseAds>(engine);
    // The page keeps a journal of every service call (analytics events among them).
    static const int journal = ServiceLog::AddObserver([](const ServiceCall& call) {
        studio_record(call.kind.c_str(),
            call.fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    });
    (void)journal;
    Services::SetGallery(gGallery);
    studio_listen_for_pictures();
    Services::SetShare(gShare);
    Services::SetWeb(gRequests);
    Services::SetPrefs(std::make_shared<WebPrefsStore>());
    Services::SetFiles(std::make_shared<WebFiles>());
    Services::SetHaptics(std::make_shared<WebHaptics>());
    Services::SetDialogs(std::make_shared<EngineDialogs>(engine));
    Services::SetAds(gAds);
    // The web has no store: the review panel's store button opens the editor's own page.
    Services::SetReview(std::make_shared<EngineReview>(engine, std::string(emscripten_run_script_string("location.origin + '/'"))));
}

void NotifyWebVisibility(bool hidden)
{
    if (!gAds)
        return;
    const AppState state = hidden ? AppState::Background : AppState::Foreground;
    MainThread::Post([state] { Services::Ads().NotifyAppState(state); });
}

} // namespace studio

// Answers from the page; each runs on the main thread (the browser has only one) between frames.
extern "C" {

// The page asks for the buffer to decode a picked picture into, then reports the pick (a null
// path: cancelled or undecodable; the buffer, if any, is freed).
EMSCRIPTEN_KEEPALIVE uint8_t* studio_pick_buffer(int width, int height)
{
    return studio::gGallery ? studio::gGallery->PickBuffer(width, height) : nullptr;
}

// The size the page decodes a picked picture of width x height to: the size the app keeps it at
// (within the GPU's largest texture and the pixel budget), so it is never held larger.
EMSCRIPTEN_KEEPALIVE void studio_pick_fit(int width, int height, int* fitted)
{
    const studio::PictureSize size = studio::FitPictureSize(width, height, studio::DevicePictureLimits());
    fitted[0] = size.width;
    fitted[1] = size.height;
}

// The same for the texture the page uploads a decoded picture into; 0: use the buffer instead.
EMSCRIPTEN_KEEPALIVE uint32_t studio_pick_texture(int width, int height)
{
    return studio::gGallery ? studio::gGallery->PickTexture(width, height) : 0;
}

EMSCRIPTEN_KEEPALIVE void studio_pick_texture_filled(int standIn)
{
    if (studio::gGallery)
        studio::gGallery->PickTextureFilled(standIn != 0);
}

// The page's time to put a picked picture's own texels in place of its stand-in.
EMSCRIPTEN_KEEPALIVE void studio_pick_settle()
{
    if (studio::GraphicsDevice* device = studio::GraphicsDevice::Current())
        device->CompletePendingTexels();
}

EMSCRIPTEN_KEEPALIVE void studio_picked(int request, const char* path)
{
    using namespace studio;
    if (!gGallery)
        return;
    gGallery->Picked(request, path ? std::optional<std::string>(path) : std::nullopt);
}

// A picture dropped on the page or pasted, decoded into the pick buffer or (0) not.
EMSCRIPTEN_KEEPALIVE void studio_picture_arrived(const char* path, int decoded)
{
    if (studio::gGallery && path)
        studio::gGallery->Arrived(path, decoded != 0);
}

// A message of the page's own (a share that became a download, a copied link) shown as the
// app's toast, which keeps clear of the buttons under it as every toast does.
EMSCRIPTEN_KEEPALIVE void studio_toast(const char* text, int longDuration)
{
    if (text && *text)
        studio::Services::Dialogs().ShowToastMessage(text, longDuration != 0);
}

EMSCRIPTEN_KEEPALIVE void studio_shared(int request, int result)
{
    if (studio::gShare)
        studio::gShare->Done(request, static_cast<studio::ShareResult>(result));
}

EMSCRIPTEN_KEEPALIVE void studio_fetched_text(int request, int status, const char* body, int length, const char* error)
{
    using namespace studio;
    if (!gRequests)
        return;
    WebTextResponse r;
    r.status = status;
    r.success = status >= 200 && status < 300 && !(error && *error);
    if (body)
        r.body.assign(body, static_cast<size_t>(std::max(length, 0)));
    if (!r.success)
        r.error = error && *error ? std::string(error) : HttpErrorText(status);
    gRequests->TextDone(request, std::move(r));
}

EMSCRIPTEN_KEEPALIVE void studio_fetched_image(
    int request, int status, const uint8_t* rgba, int width, int height, const char* error)
{
    using namespace studio;
    if (!gRequests)
        return;
    WebImageResponse r;
    r.status = status;
    r.success = status >= 200 && status < 300 && rgba && width > 0 && height > 0;
    if (r.success) {
        auto image = FromTopFirst(rgba, width, height, Readable::Yes, MipChain::None);
        image->Apply();
        r.image = std::move(image);
    } else {
        r.error = error && *error ? std::string(error) : HttpErrorText(status);
    }
    gRequests->ImageDone(request, std::move(r));
}

// A fetched picture the page puts straight into a texture, premultiplied and top row first as
// the browser decoded it: no copy passes through the heap and none stays on the CPU (a reader of
// its pixels gets them read back). The texture's name, or 0 when it cannot go that way (no
// device, larger than a texture); the page then hands over its pixels as before.
EMSCRIPTEN_KEEPALIVE uint32_t studio_fetched_texture(int request, int width, int height)
{
    using namespace studio;
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!gRequests || !device || width <= 0 || height <= 0)
        return 0;
    auto image = PixelImage::OnGpu(width, height, MipChain::None, Readable::Yes);
    const uint32_t name = device->PrepareTexture(*image, RowOrder::TopFirst);
    if (name)
        FetchedOnGpu()[request] = std::move(image);
    return name;
}

// The page has filled the texture studio_fetched_texture gave the request.
EMSCRIPTEN_KEEPALIVE void studio_fetched_texture_filled(int request, int status)
{
    using namespace studio;
    const auto it = FetchedOnGpu().find(request);
    if (it == FetchedOnGpu().end())
        return;
    std::shared_ptr<PixelImage> image = std::move(it->second);
    FetchedOnGpu().erase(it);
    if (GraphicsDevice* device = GraphicsDevice::Current())
        device->TextureFilled(*image);
    if (!gRequests)
        return;
    WebImageResponse r;
    r.status = status;
    r.success = true;
    r.image = std::move(image);
    gRequests->ImageDone(request, std::move(r));
}

} // extern "C"
