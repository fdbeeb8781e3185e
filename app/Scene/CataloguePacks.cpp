/*
 * Fetches a content pack's manifest and hands the caller a catalogue, or none, through a callback.
 * Run is a routine that waits on each web request in turn, so the pictures arrive one after
 * another. With no folder given, the parsed manifest is handed over with web locations. With a
 * folder, the pictures are gathered in a staging folder that then takes the kept copy's place, and
 * the result is read back from disk, so a failed fetch still ends at whatever copy is there.
 */
#include "Scene/CataloguePacks.h"

#include "engine/core/Log.h"
#include "engine/services/Files.h"
#include "engine/services/Services.h"

#include <fmt/format.h>

#include <filesystem>
#include <span>
#include <system_error>

namespace studio {

namespace fs = std::filesystem;

std::string AddressFolder(const std::string& address)
{
    // The query goes first because a slash inside it would win the search below:
    // "packs/list.json?from=a/b" must give "packs/".
    std::string a = address.substr(0, address.find_first_of("?#"));
    const size_t slash = a.rfind('/');
    return slash == std::string::npos ? a + "/" : a.substr(0, slash + 1);
}

std::string CataloguePackFolder(const std::string& dataFolder, const std::string& address)
{
    // FNV-1a of the address: a plain name for any address, one folder per pack.
    uint64_t hash = 14695981039346656037ull;
    // Unsigned, because a plain char above 127 could be sign-extended and change the upper bits,
    // giving another folder name for the same address.
    for (unsigned char c : address) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return (fs::path(dataFolder) / "catalogue-packs" / fmt::format("{:016x}", hash)).string();
}

void CataloguePackFetch::Fetch(
    std::string address, std::string folder, std::function<void(std::optional<LoadedCatalogue>)> done)
{
    StartRoutine(Run(std::move(address), std::move(folder), std::move(done)));
}

// The parameters are taken by value: the routine outlives the call to Fetch, and references would
// dangle after the first wait.
Routine CataloguePackFetch::Run(
    std::string address, std::string folder, std::function<void(std::optional<LoadedCatalogue>)> done)
{
    std::optional<LoadedCatalogue> pack;
    if (!IsOpenableUrl(address)) {
        Log::Warning("The content pack address \"{}\" is not an http or https address; no pack is shown.", address);
        done(std::nullopt);
        co_return;
    }
    // The browser keeps the pack's answers (the manifest and, when shown, its pictures).
    if (folder.empty())
        Services::Web().KeepForOffline(AddressFolder(address));
    const WebTextResponse answer = co_await Services::Web().GetText(address);
    if (!answer.success)
        Log::Warning("The content pack {} could not be fetched: {}", address, answer.error);
    else
        pack = ParseLoadedCatalogue(answer.body, address, AddressFolder(address));
    if (pack) {
        size_t taken = 0;
        // The count runs across groups, not within each: groups of 250 and 200 items keep 250 and
        // 150, and taken ends at 450 for the warning.
        for (CatalogueGroup& group : pack->manifest.groups)
            std::erase_if(group.items, [&](const CatalogueItem&) { return ++taken > kMaxItems; });
        if (taken > kMaxItems)
            Log::Warning("The content pack {} has {} items; the first {} are shown.", address, taken, kMaxItems);
        std::erase_if(pack->manifest.groups, [](const CatalogueGroup& g) { return g.items.empty(); });
    }
    if (folder.empty()) {
        // The browser fetches the pictures when they are shown.
        done(std::move(pack));
        co_return;
    }

    if (pack) {
        // Every picture into a fresh folder, which replaces the kept copy only once at least one
        // item came whole: a pack that fails half-way leaves the last good copy.
        const fs::path staging = folder + ".part";
        std::error_code error;
        // Files left by an interrupted fetch would otherwise move into the kept copy with the new
        // ones.
        fs::remove_all(staging, error);
        fs::create_directories(staging, error);
        size_t whole = 0;
        for (const CatalogueGroup& group : pack->manifest.groups)
            for (const CatalogueItem& item : group.items) {
                bool fetched = true;
                for (const std::string* file : {&item.picture, &item.thumbnail}) {
                    const WebTextResponse picture = co_await Services::Web().GetText(pack->base + *file);
                    const fs::path target = staging / *file;
                    fs::create_directories(target.parent_path(), error);
                    const auto* bytes = reinterpret_cast<const uint8_t*>(picture.body.data());
                    std::string why = picture.error;
                    if (picture.success &&
                        !WriteFileAtomically(target.string(), std::span(bytes, picture.body.size()), &why))
                        fetched = false;
                    if (!picture.success)
                        fetched = false;
                    if (!fetched) {
                        Log::Warning("{}: item \"{}\" in group \"{}\" is left out: its picture {} could not be fetched: {}",
                            address, item.id, group.name, *file, why);
                        break;
                    }
                }
                whole += fetched ? 1 : 0;
            }
        const auto* text = reinterpret_cast<const uint8_t*>(answer.body.data());
        // The manifest is kept as it was served, still listing items left out above;
        // ReadCatalogueFile drops those whose files are not in the folder.
        if (whole > 0 && WriteFileAtomically((staging / "catalogue.json").string(), std::span(text, answer.body.size()))) {
            // The old copy goes first, since a rename cannot replace a folder that still holds
            // files.
            fs::remove_all(folder, error);
            fs::create_directories(fs::path(folder).parent_path(), error);
            fs::rename(staging, folder, error);
            if (error)
                Log::Warning("The content pack {} could not be kept in {}: {}", address, folder, error.message());
        } else {
            fs::remove_all(staging, error);
        }
        // The fetched catalogue points at web locations, so it is dropped in favour of the one
        // read from the folder below.
        pack.reset();
    }
    std::error_code error;
    if (fs::is_regular_file(fs::path(folder) / "catalogue.json", error))
        pack = ReadCatalogueFile(folder);
    done(std::move(pack));
}

} // namespace studio
