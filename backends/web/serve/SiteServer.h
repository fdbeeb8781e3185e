// The product's web server: serves the built site (the web app, its assets) from one folder.
//
// Implements: MIME types that let WebAssembly stream-compile; year-long immutable caching for
// content-hashed names (app.3f9a2c1d0e.wasm) and revalidation for everything else; gzip for text
// and wasm, compressed once per file version and kept; brotli where the build left NAME.br beside
// a file (the app's code, compressed hard once at build time); the sample promotion text at a fixed path,
// naming its picture and link on the origin the browser used. Only regular files under the root
// are served: no listing, no symlinks out of it, nothing runs on request.
// Hostile clients are bounded: a request's headers must arrive whole within a deadline (a client
// trickling a byte at a time cannot hold a worker), each client address may hold only so many
// connections at once, and a Range header asking for more than one range is ignored (the whole
// file is sent), so no request can make the server build a body larger than the file.
// Limits: HTTP/1.1 only, no TLS (it serves loopback by default), single ranges only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace studio {

struct ServeOptions {
    std::string address = "127.0.0.1";
    int port = 8080;
    std::filesystem::path root = "build/web/site";
    // A catalogue content pack served under kPackPath (empty: none), the same rules as the site.
    std::filesystem::path packRoot;
    // Seconds from a connection's first byte (or the end of the previous response) until the whole
    // request has been read; a slower client is disconnected.
    double requestDeadlineSeconds = 10;
    // Connections one client address may hold at once; more are answered 503 and closed.
    int maxConnectionsPerAddress = 16;
    // Worker threads; each open connection holds one while it lasts.
    int workerThreads = 64;
};

// Parses `[--root DIR] [--pack DIR] [--address ADDR] [--port N]`; an error text when the
// arguments are bad.
std::optional<std::string> ParseServeArguments(int argc, const char* const* argv, ServeOptions& options);

// The Content-Type for a file name, by extension; application/octet-stream when unknown.
std::string_view MimeTypeFor(std::string_view path);
// Whether the name carries a content hash before its extension (10 or more hex digits).
bool IsContentHashed(std::string_view path);
// Whether a response of this type gets smaller with gzip (text, JSON, JS, SVG, wasm, fonts).
bool IsCompressible(std::string_view mimeType);
// The file a request path names under root, or none: outside the root, hidden (a part starting
// with "."), not a regular file, or malformed. "/" and paths ending in "/" name index.html.
std::optional<std::filesystem::path> ResolveSitePath(const std::filesystem::path& root, std::string_view urlPath);
// The sample promotion file with every "@ORIGIN@" replaced by origin ("http://host:port").
std::string FillPromotionText(std::string_view templateText, std::string_view origin);
// The origin for a Host header, when it is a plain host[:port]; else the fallback.
std::string OriginFor(std::string_view hostHeader, std::string_view fallback);

// Where the sample promotion lives in the site, and what the scene's textFileUrl names.
inline constexpr std::string_view kPromotionTextPath = "/promo/promotion.txt";
// Where a content pack is served: its manifest is kPackPath + "catalogue.json".
inline constexpr std::string_view kPackPath = "/pack/";

class SiteServer {
public:
    explicit SiteServer(ServeOptions options);
    ~SiteServer();
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    // Binds the address and port (0 picks a free port); false with the reason logged when it cannot.
    bool Bind();
    int Port() const { return boundPort; }
    // Serves until Stop (from any thread or a signal handler's thread).
    void Listen();
    void Stop();

private:
    struct Cache;
    class GuardedServer;
    void Handle(const httplib::Request& request, httplib::Response& response);
    ServeOptions options;
    std::unique_ptr<GuardedServer> server;
    std::unique_ptr<Cache> cache;
    int boundPort = 0;
};

} // namespace studio
