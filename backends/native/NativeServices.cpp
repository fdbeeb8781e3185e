/*
 * Builds the desktop implementations and puts them into the global registries, then takes them out
 * again on destruction. The file service comes first because the data folder it reports decides
 * where drafts, settings and analytics are stored. Most objects are handed straight to a registry;
 * the two in Impl are also kept here because this class goes on needing them.
 */
#include "backends/native/NativeServices.h"

#include "backends/native/CurlWebRequests.h"
#include "backends/native/DeflateCompressor.h"
#include "backends/native/ThreadPngEncoder.h"
#include "backends/native/DeflateInflater.h"
#include "backends/native/NativeDraftStore.h"
#include "engine/services/DraftStore.h"
#include "backends/native/NativeFiles.h"
#include "backends/native/NativeGallery.h"
#include "backends/native/NativePrefsStore.h"
#include "backends/native/NativeShareSheet.h"
#include "backends/native/SqliteAnalytics.h"
#include "engine/core/SceneObject.h"
#include "engine/services/EngineDialogs.h"
#include "engine/services/EngineReview.h"
#include "engine/services/HouseAds.h"
#include "engine/services/Services.h"

#include <filesystem>

namespace studio {

struct NativeServices::Impl {
    // Kept because the share sheet holds a plain reference to it, not a shared pointer.
    std::shared_ptr<NativeFiles> files;
    // Kept so that AppStateChanged can reach the adverts directly.
    std::shared_ptr<HouseAds> ads;
};

NativeServices::NativeServices(Engine& engine, const std::string& storePageUrl) : impl(std::make_unique<Impl>())
{
    impl->files = std::make_shared<NativeFiles>();
    const std::filesystem::path data = impl->files->PersistentDataPath();
    Services::SetFiles(impl->files);
    SetPlatformZlibCompressor(std::make_shared<DeflateCompressor>());
    SetPlatformBackgroundPngEncoder(std::make_shared<ThreadPngEncoder>());
    SetPlatformInflater(std::make_shared<DeflateInflater>());
    DraftStore::Install(std::make_shared<NativeDraftStore>(data.string(), impl->files->DesktopPath()));
    // The encoder is a static function, so it works without a gallery object.
    SetPlatformJpegEncoder(&NativeGallery::EncodeJpeg);
    Services::SetDialogs(std::make_shared<EngineDialogs>(engine));
    impl->ads = std::make_shared<HouseAds>(engine);
    Services::SetAds(impl->ads);
    Services::SetReview(std::make_shared<EngineReview>(engine, storePageUrl));
    Services::SetGallery(std::make_shared<NativeGallery>());
    Services::SetShare(std::make_shared<NativeShareSheet>(*impl->files));
    Services::SetWeb(std::make_shared<CurlWebRequests>());
    // The settings are opened and loaded right here, so this line can wait for the store's busy
    // timeout if another process holds the lock.
    Services::SetPrefs(std::make_shared<NativePrefsStore>((data / "settings.sqlite").string()));
    SqliteAnalyticsSettings analytics;
    analytics.databasePath = (data / "analytics.sqlite").string();
    // An optional collector, from the environment so no address is built in.
    if (const char* collector = std::getenv("STUDIO_ANALYTICS_COLLECTOR"))
        analytics.collectorUrl = collector;
    Services::SetAnalytics(std::make_shared<SqliteAnalytics>(analytics));
}

NativeServices::~NativeServices()
{
    // The last draft save finishes before the app goes.
    DraftStore::Install(nullptr);
    // Members are destroyed after this body, so the files and adverts held in impl still exist
    // during this call.
    Services::Reset();
}

void NativeServices::AppStateChanged(bool foreground)
{
    impl->ads->NotifyAppState(foreground ? AppState::Foreground : AppState::Background);
}

} // namespace studio
