// A content pack over the loopback: studio-serve's server offers the sample pack, the app's own
// web requests fetch it, the copy is kept, and with the server gone the copy is what is shown.
#include "Scene/CataloguePacks.h"
#include "backends/native/CurlWebRequests.h"
#include "backends/web/serve/SiteServer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/Services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace studio {
namespace {

namespace fs = std::filesystem;

// Runs frames until the fetch answers (bounded): the answer, or none.
struct Fetched {
    bool answered = false;
    std::optional<LoadedCatalogue> pack;
};
Fetched FetchPack(const std::string& address, const std::string& folder)
{
    Engine engine;
    Fetched fetched;
    auto& fetch = engine.GetScene().CreateObject("Pack").AddComponent<CataloguePackFetch>();
    fetch.Fetch(address, folder, [&](std::optional<LoadedCatalogue> pack) {
        fetched.answered = true;
        fetched.pack = std::move(pack);
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!fetched.answered && std::chrono::steady_clock::now() < until) {
        engine.Frame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return fetched;
}

size_t Items(const LoadedCatalogue& pack)
{
    size_t n = 0;
    for (const CatalogueGroup& g : pack.manifest.groups)
        n += g.items.size();
    return n;
}

TEST(CataloguePackFetch, TheSamplePackComesOverTheLoopbackIsKeptAndShownOffline)
{
    const fs::path data = fs::temp_directory_path() / ("studio-pack-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data / "site");
    Log::SetConsoleEnabled(false);
    CurlSettings limits;
    limits.connectTimeoutMs = 2000;
    limits.totalTimeoutMs = 5000;
    Services::SetWeb(std::make_shared<CurlWebRequests>(limits));

    ServeOptions options;
    options.port = 0;
    options.root = data / "site";
    options.packRoot = STUDIO_CATALOGUE_PACK_SAMPLE;
    auto server = std::make_unique<SiteServer>(options);
    ASSERT_TRUE(server->Bind());
    std::thread serving([&] { server->Listen(); });
    const std::string address = "http://127.0.0.1:" + std::to_string(server->Port()) + "/pack/catalogue.json";
    const std::string folder = CataloguePackFolder(data.string(), address);

    const Fetched online = FetchPack(address, folder);
    server->Stop();
    serving.join();
    server.reset();
    ASSERT_TRUE(online.answered);
    ASSERT_TRUE(online.pack);
    EXPECT_EQ(Items(*online.pack), 4u);
    EXPECT_EQ(online.pack->manifest.credits.at(0).items, "the sample content pack");
    // What the app loads is the kept copy: files in the pack's folder.
    for (const CatalogueGroup& g : online.pack->manifest.groups)
        for (const CatalogueItem& item : g.items) {
            EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / item.picture)) << item.id;
            EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / item.thumbnail)) << item.id;
        }

    // The server is gone: the kept copy is shown.
    const Fetched offline = FetchPack(address, folder);
    ASSERT_TRUE(offline.answered);
    ASSERT_TRUE(offline.pack);
    EXPECT_EQ(Items(*offline.pack), 4u);

    // An address with nothing kept and nothing there gives no pack; so does one that is not
    // http(s), which is never requested.
    EXPECT_FALSE(FetchPack(address + "-elsewhere", CataloguePackFolder(data.string(), address + "-elsewhere")).pack);
    EXPECT_FALSE(FetchPack("file:///etc/passwd", CataloguePackFolder(data.string(), "file:///etc/passwd")).pack);
    Services::Reset();
    fs::remove_all(data);
}

TEST(CataloguePackFetch, AddressesAndFolders)
{
    EXPECT_EQ(AddressFolder("http://127.0.0.1:8080/pack/catalogue.json?v=2#x"), "http://127.0.0.1:8080/pack/");
    EXPECT_EQ(AddressFolder("https://127.0.0.1/catalogue.json"), "https://127.0.0.1/");
    const std::string a = CataloguePackFolder("/data", "http://127.0.0.1/a.json");
    EXPECT_EQ(fs::path(a).parent_path(), fs::path("/data/catalogue-packs"));
    EXPECT_NE(a, CataloguePackFolder("/data", "http://127.0.0.1/b.json"));
    // Whatever the address, the name is plain: no way out of the packs' folder.
    EXPECT_EQ(fs::path(CataloguePackFolder("/data", "http://127.0.0.1/../../x")).parent_path(), fs::path("/data/catalogue-packs"));
}

} // namespace
} // namespace studio
