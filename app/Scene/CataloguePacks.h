// Content packs: a catalogue manifest at an http(s) address (the settings store's
// kCataloguePackKey), whose PNG pictures sit beside it, shown as further groups of the sheets.
//
// The pack is fetched with the app's web requests (http and https only, each with its time and
// size limits). Natively its manifest and pictures are kept in a folder beside the settings
// (the persistent data folder), so a pack fetched once is there offline; in the browser the
// page keeps the answers in its cache. A pack that cannot be fetched, or is no catalogue, is
// logged and leaves the bundled catalogue as it is (the kept copy is shown instead, if any); a
// picture of it that cannot be fetched leaves that item out.
#pragma once

#include "Scene/CatalogueLibrary.h"
#include "engine/core/Component.h"

#include <functional>
#include <optional>
#include <string>

namespace studio {

inline constexpr const char* kCataloguePackKey = "catalogue_pack_url";

// Where a pack's copy is kept natively: folder/<a name made from the address>.
std::string CataloguePackFolder(const std::string& dataFolder, const std::string& address);
// The folder part of an address, up to and with its last '/' (query and fragment dropped).
std::string AddressFolder(const std::string& address);

// Fetches the pack at address, keeps its copy in folder (natively; empty: keep none) and hands
// over the catalogue: the fetched one, else the kept copy, else none.
class CataloguePackFetch : public Component {
public:
    // At most this many items are taken from a pack (each costs two requests).
    static constexpr size_t kMaxItems = 400;

    void Fetch(std::string address, std::string folder, std::function<void(std::optional<LoadedCatalogue>)> done);

private:
    Routine Run(std::string address, std::string folder, std::function<void(std::optional<LoadedCatalogue>)> done);
};

} // namespace studio
