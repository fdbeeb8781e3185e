/*
 * Serves a site folder, and optionally a content pack folder, over HTTP. The constructor routes
 * each GET to Handle; Bind must succeed before Listen, which then runs until Stop. GuardedServer
 * limits connections per address and the time a request may take to arrive, then lets httplib
 * parse it. Handle turns the URL into a file inside the right folder, takes its bytes and
 * compressed forms from the shared Cache, and picks the encoding the browser accepts. Worker
 * threads share the connection counts and the cache entries, each behind its own mutex.
 */
#include "backends/web/serve/SiteServer.h"

#include <httplib.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace studio {

namespace fs = std::filesystem;

namespace {

// The text after the last dot of the last path segment, without the dot: "js/app.wasm" gives
// "wasm", while "v1.2/readme" gives nothing because its dot lies before the slash.
std::string_view Extension(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

// The casts matter: std::tolower is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An empty file yields an empty string, not nullopt: only a failed open or a read error on the
// input stream counts as failure.
std::optional<std::string> ReadWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(text).str();
}

// gzip (RFC 1952) of a whole buffer; none when zlib fails.
std::optional<std::string> Gzip(const std::string& input)
{
    z_stream stream{};
    // Window bits 15 is the largest window, and adding 16 makes zlib write a gzip header and
    // trailer instead of its own. Level 9 is slow, but Cache keeps the result until the file
    // changes.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // deflateBound gives the worst-case size, so the single Z_FINISH call below has room to
    // finish; any result other than Z_STREAM_END is treated as failure.
    std::string out(deflateBound(&stream, static_cast<uLong>(input.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // Cuts the buffer from the worst-case size down to the bytes written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// Whether an Accept-Encoding header admits the coding ("gzip", "br"); "coding;q=0" refuses it.
bool AcceptsCoding(std::string_view header, std::string_view coding)
{
    // The first item that names the coding or "*" decides. For "gzip;q=0, br" and "gzip", the
    // first item matches, its q parses as 0 and the answer is false; for "br" it is passed over
    // and the second item, having no q, gives true. An empty header is one empty item that matches
    // nothing.
    size_t start = 0;
    while (start <= header.size()) {
        size_t end = header.find(',', start);
        if (end == std::string_view::npos)
            end = header.size();
        std::string_view item = header.substr(start, end - start);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        const size_t semicolon = item.find(';');
        std::string_view name = item.substr(0, semicolon);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        if (EqualsIgnoringCase(name, coding) || name == "*") {
            if (semicolon == std::string_view::npos)
                return true;
            std::string_view params = item.substr(semicolon + 1);
            const size_t q = params.find("q=");
            if (q == std::string_view::npos)
                return true;
            // strtod needs a terminated string, which a view into the header does not provide.
            const std::string value(params.substr(q + 2));
            return std::strtod(value.c_str(), nullptr) > 0;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

// Returns nullopt when all arguments were accepted, otherwise the message to show, or the word
// "usage" for a help request. Options read before a bad argument have already been stored.
std::optional<std::string> ParseServeArguments(int argc, const char* const* argv, ServeOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Checking here for a following value keeps each ++i below within argv.
        if ((a == "--root" || a == "--pack" || a == "--address" || a == "--port") && i + 1 >= argc)
            return std::string(a) + " needs a value";
        if (a == "--root") {
            options.root = argv[++i];
        } else if (a == "--pack") {
            options.packRoot = argv[++i];
        } else if (a == "--address") {
            options.address = argv[++i];
        } else if (a == "--port") {
            const std::string_view v = argv[++i];
            int port = -1;
            // from_chars stops at the first character that is no digit, so the end check is what
            // rejects "80a". Port 0 passes: Bind then takes any free port.
            const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), port);
            if (error != std::errc() || end != v.data() + v.size() || port < 0 || port > 65535)
                return "the port must be a number from 0 to 65535, not '" + std::string(v) + "'";
            options.port = port;
        } else if (a == "--help" || a == "-h") {
            return std::string("usage");
        } else {
            return "unexpected argument '" + std::string(a) + "'";
        }
    }
    return std::nullopt;
}

std::string_view MimeTypeFor(std::string_view path)
{
    static const std::array<std::pair<std::string_view, std::string_view>, 18> types{{
        {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"json", "application/json"},
        {"webmanifest", "application/manifest+json"},
        {"txt", "text/plain; charset=utf-8"},
        {"wasm", "application/wasm"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"webp", "image/webp"},
        {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"woff2", "font/woff2"},
        {"data", "application/octet-stream"},
    }};
    // A missing or unlisted extension falls through to the generic binary type. The views returned
    // point at string literals, so callers may keep them after the path is gone.
    const std::string_view ext = Extension(path);
    for (const auto& [e, type] : types)
        if (EqualsIgnoringCase(e, ext))
            return type;
    return "application/octet-stream";
}

// Looks for NAME.HASH.EXT in the last path segment. "app.0123456789ab.js" has twelve hex digits
// before its extension and passes; "app.min.js" fails because "min" is shorter than ten. Handle
// lets browsers keep a matching path for a year, so a file named this way must not change its
// content under the same name.
bool IsContentHashed(std::string_view path)
{
    const std::string_view ext = Extension(path);
    if (ext.empty())
        return false;
    std::string_view stem = path.substr(0, path.size() - ext.size() - 1);
    const size_t dot = stem.rfind('.');
    const size_t slash = stem.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return false;
    const std::string_view hash = stem.substr(dot + 1);
    if (hash.size() < 10)
        return false;
    // isxdigit also accepts A to F, so capitals need a test of their own.
    for (char c : hash)
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Decides whether Cache prepares compressed forms at all. PNG, JPEG, WebP and WOFF2 are left out
// because their data is compressed already.
bool IsCompressible(std::string_view mimeType)
{
    return mimeType.starts_with("text/") || mimeType.starts_with("application/json") ||
           mimeType.starts_with("application/manifest+json") || mimeType == "application/wasm" ||
           mimeType == "image/svg+xml" || mimeType == "font/ttf" || mimeType == "font/otf" ||
           mimeType == "application/octet-stream";
}

namespace {
// The types httplib compresses by itself (gzip or brotli, as the browser accepts); the server
// compresses only the others, so no response is encoded twice.
bool CompressedByHttpLibrary(std::string_view mimeType)
{
    return mimeType.starts_with("text/") || mimeType == "image/svg+xml" || mimeType == "application/json" ||
           mimeType == "application/javascript" || mimeType == "application/xml";
}
} // namespace

// Maps a URL path to an existing regular file under root, or nullopt. Empty segments are dropped
// and a trailing slash asks for index.html, so "/a//b/" becomes a/b/index.html and "/" becomes
// index.html.
std::optional<fs::path> ResolveSitePath(const fs::path& root, std::string_view urlPath)
{
    if (urlPath.empty() || urlPath.front() != '/')
        return std::nullopt;
    fs::path relative;
    size_t start = 1;
    while (start <= urlPath.size()) {
        size_t end = urlPath.find('/', start);
        if (end == std::string_view::npos)
            end = urlPath.size();
        const std::string_view part = urlPath.substr(start, end - start);
        if (!part.empty()) {
            // Hidden names, "." and ".." never name a site file; backslashes and NULs are never sent by browsers.
            if (part.front() == '.' || part.find('\\') != std::string_view::npos ||
                part.find('\0') != std::string_view::npos)
                return std::nullopt;
            // A part holds no slash, so it is relative; appending an absolute path with /= would
            // replace what was gathered so far.
            relative /= std::string(part);
        }
        start = end + 1;
    }
    if (urlPath.back() == '/')
        relative /= "index.html";
    std::error_code ec;
    // canonical resolves symlinks and fails for a path that does not exist. Root and file must
    // both be resolved, or the comparison below would set a link's name against its target.
    const fs::path base = fs::canonical(root, ec);
    if (ec)
        return std::nullopt;
    const fs::path file = fs::canonical(base / relative, ec);
    if (ec || !fs::is_regular_file(file, ec))
        return std::nullopt;
    // A symlink inside the site must not lead out of it.
    const auto [rootEnd, fileIt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    // The comparison goes by whole path components, so a folder "site-old" does not count as
    // inside "site". The file is inside only if every component of the root was matched.
    if (rootEnd != base.end())
        return std::nullopt;
    return file;
}

// Puts origin in place of each marker. The search resumes after the marker in the template, so
// inserted text is not scanned again.
std::string FillPromotionText(std::string_view templateText, std::string_view origin)
{
    static constexpr std::string_view marker = "@ORIGIN@";
    std::string out;
    size_t start = 0;
    for (size_t at; (at = templateText.find(marker, start)) != std::string_view::npos; start = at + marker.size()) {
        out.append(templateText.substr(start, at - start));
        out.append(origin);
    }
    // The rest after the last marker, or the whole template when it has none.
    out.append(templateText.substr(start));
    return out;
}

std::string OriginFor(std::string_view hostHeader, std::string_view fallback)
{
    if (hostHeader.empty() || hostHeader.size() > 255)
        return std::string(fallback);
    for (char c : hostHeader)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']'))
            return std::string(fallback);
    return "http://" + std::string(hostHeader);
}


namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline, capped at limit; 0 once it has passed.
int MillisecondsLeft(Clock::time_point deadline, std::chrono::milliseconds limit)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // With 12 s left and a limit of 5 s this is 5000; past the deadline the negative difference
    // becomes 0, which makes poll check once without waiting, whereas a negative timeout would
    // wait forever.
    return static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), limit).count());
}

// True when the socket is ready for the events, and also on hang-up or error, so that the recv or
// send that follows reports the condition. False means the time ran out or poll failed.
bool WaitFor(int socket, short events, int milliseconds)
{
    pollfd p{socket, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, milliseconds);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

// Writes the numeric address and the port in host byte order. Any other address family leaves an
// empty ip and port 0.
void AddressOf(const sockaddr_storage& address, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = "";
    port = 0;
    if (address.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    ip = text;
}

// One request's view of a connection: reads stop at the request's deadline, so a client that
// sends its headers a byte at a time is cut off when the deadline passes, not 5 s after its last byte.
class DeadlineStream final : public httplib::Stream {
public:
    // Borrows the socket: process_and_close_socket closes it after the last request, so the stream
    // must not.
    DeadlineStream(int socket, Clock::time_point readDeadline)
        : sock(socket)
        , deadline(readDeadline)
    {
    }
    // Each wait lasts at most 5 s or what remains of the deadline, whichever is shorter. With 2 s
    // left, a silent client is given 2 s.
    bool is_readable() const override { return WaitFor(sock, POLLIN, MillisecondsLeft(deadline, kReadTimeout)); }
    // Writing has no overall deadline, just 5 s per wait, so a large file may take long as long as
    // the client keeps reading.
    bool is_writable() const override { return WaitFor(sock, POLLOUT, static_cast<int>(kWriteTimeout.count())); }
    ssize_t read(char* ptr, size_t size) override
    {
        if (!is_readable())
            return -1;
        ssize_t n;
        do
            n = ::recv(sock, ptr, size, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        // MSG_NOSIGNAL makes a send to a closed connection return an error; without it SIGPIPE
        // would by default end the whole process.
        ssize_t n;
        do
            n = ::send(sock, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            AddressOf(address, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            AddressOf(address, ip, port);
    }
    socket_t socket() const override { return sock; }

private:
    static constexpr std::chrono::milliseconds kReadTimeout{5000};
    static constexpr std::chrono::milliseconds kWriteTimeout{5000};
    int sock;
    Clock::time_point deadline;
};

} // namespace

// httplib's server with our own connection loop: the same keep-alive rules, plus the request
// deadline, the per-address bound and the single-range rule.
class SiteServer::GuardedServer final : public httplib::Server {
public:
    // Going through duration<double> keeps fractions of a second. The lower bounds matter: with
    // zero connections per address every client would be refused.
    explicit GuardedServer(const ServeOptions& o)
        : deadline(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.requestDeadlineSeconds)))
        , perAddress(std::max(1, o.maxConnectionsPerAddress))
    {
        const size_t threads = static_cast<size_t>(std::max(2, o.workerThreads));
        // httplib calls this when it starts listening and owns the pool it gets back.
        new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    }

private:
    // Runs one accepted connection from start to end: looks up the peer, counts it, serves it or
    // answers 503, and closes the socket on both paths.
    bool process_and_close_socket(socket_t sock) override
    {
        std::string ip;
        int port = 0;
        {
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
                AddressOf(address, ip, port);
        }
        bool admitted;
        {
            // The lock covers the counting alone; holding it while serving would make connections
            // wait for one another.
            std::lock_guard lock(mutex);
            // Indexing creates a count of 0 for a new address, which is admitted since perAddress
            // is at least 1. With a bound of 2, a third simultaneous connection is refused and the
            // count stays at 2.
            admitted = connections[ip] < perAddress;
            if (admitted)
                ++connections[ip];
        }
        bool ok = false;
        if (!admitted) {
            static constexpr std::string_view busy =
                "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nRetry-After: 1\r\nContent-Length: 0\r\n\r\n";
            // MSG_DONTWAIT keeps a refused client from holding up this worker thread.
            [[maybe_unused]] const ssize_t sent = ::send(sock, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // Read what the client has sent already, so closing ends with the answer, not a reset.
            ::shutdown(sock, SHUT_WR);
            // At most four reads of 4096 bytes, 16384 in all, and none of them waits.
            char sink[4096];
            for (int i = 0; i < 4 && ::recv(sock, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
            }
        } else {
            ok = Serve(sock);
            std::lock_guard lock(mutex);
            // Undoes the increment made on admission, and drops the address at zero so that the
            // map holds just those with open connections.
            if (--connections[ip] == 0)
                connections.erase(ip);
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }

    // Answers requests on one connection until the keep-alive count is used up, the client stays
    // idle too long, a request fails or asks to close, or the server stops. Returns the result of
    // the last request, false if none came.
    bool Serve(socket_t sock)
    {
        // Handed to process_request, which runs it once the request's headers are parsed and
        // before the handler builds an answer.
        const auto dropExtraRanges = [](httplib::Request& request) {
            // Many ranges of one body would each be copied into the answer: send the whole file instead.
            if (request.ranges.size() > 1)
                request.ranges.clear();
        };
        bool ok = false;
        // stop() invalidates the listening socket, so open connections end here after their
        // current request.
        for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
            // The first byte of the next request, within the keep-alive time; the rest within the deadline.
            if (!WaitFor(sock, POLLIN, static_cast<int>(keep_alive_timeout_sec_ * 1000)))
                break;
            // Each request gets a fresh deadline, counted from when its first bytes arrive, so
            // idle time between requests does not use it up.
            DeadlineStream stream(sock, Clock::now() + deadline);
            bool closed = false;
            // On the last permitted request the second argument is true, which has httplib
            // announce that the connection closes.
            ok = process_request(stream, left == 1, closed, dropExtraRanges);
            if (!ok || closed)
                break;
        }
        return ok;
    }

    Clock::duration deadline;
    int perAddress;
    std::mutex mutex;
    // Open connections by peer address, guarded by mutex; peers whose address could not be read
    // share the empty key.
    std::map<std::string, int> connections;
};

// Holds file contents with their compressed forms, keyed by resolved path. Entries are const once
// stored and shared by pointer: a changed file gets a new entry, while responses still sending the
// old one keep it alive.
struct SiteServer::Cache {
    struct Entry {
        fs::file_time_type time;
        uintmax_t size = 0;
        std::string plain;
        std::optional<std::string> gzipped;
        // The build's brotli of the file (NAME.br beside it, at least as new), when there is one.
        std::optional<std::string> brotli;
        std::string etag;
    };
    std::mutex mutex;
    std::map<fs::path, std::shared_ptr<const Entry>> entries;

    // The file's bytes, their gzip (unless the HTTP library compresses the type itself) and the
    // build's brotli, read and compressed again only when the file changed.
    std::shared_ptr<const Entry> Get(const fs::path& path, bool compressible, bool gzipHere)
    {
        std::error_code ec;
        const auto time = fs::last_write_time(path, ec);
        const auto size = fs::file_size(path, ec);
        if (ec)
            return nullptr;
        {
            // The lock is released before the slow reading and compressing. Two threads may
            // therefore load the same file at once; the later one replaces the entry, and each
            // returns its own.
            std::lock_guard lock(mutex);
            auto it = entries.find(path);
            if (it != entries.end() && it->second->time == time && it->second->size == size)
                return it->second;
        }
        auto entry = std::make_shared<Entry>();
        auto bytes = ReadWholeFile(path);
        if (!bytes)
            return nullptr;
        // Time and size were taken before the bytes were read. If the file changes in between, the
        // next call finds them different and loads it again; taken afterwards, they could mark old
        // bytes as current.
        entry->time = time;
        entry->size = size;
        entry->plain = std::move(*bytes);
        // Small files of up to 256 bytes go out plain, since the saving would hardly cover the
        // added header.
        if (compressible && entry->plain.size() > 256) {
            if (gzipHere)
                entry->gzipped = Gzip(entry->plain);
            fs::path sibling = path;
            sibling += ".br";
            const auto siblingTime = fs::last_write_time(sibling, ec);
            // A missing .br sets ec and just leaves brotli empty. One older than the file may hold
            // its former content, so it is skipped.
            if (!ec && siblingTime >= time && fs::is_regular_file(sibling, ec))
                entry->brotli = ReadWholeFile(sibling);
        }
        char tag[64];
        // The quotes belong to the ETag syntax. A 4096-byte file gets "1000-" followed by its
        // modification time in hex, so the tag changes with the same two values that decide a
        // reload.
        std::snprintf(tag, sizeof tag, "\"%jx-%llx\"", size,
            static_cast<unsigned long long>(time.time_since_epoch().count()));
        entry->etag = tag;
        std::lock_guard lock(mutex);
        entries[path] = entry;
        return entry;
    }
};

// GuardedServer reads options while it is built, so options must be declared before server in the
// class: members are initialised in declaration order.
SiteServer::SiteServer(ServeOptions o)
    : options(std::move(o))
    , server(std::make_unique<GuardedServer>(options))
    , cache(std::make_unique<Cache>())
{
    auto handler = [this](const httplib::Request& request, httplib::Response& response) { Handle(request, response); };
    // The pattern matches every path, which leaves all routing to Handle. httplib sends HEAD
    // requests through the same handler.
    server->Get(".*", handler);
}

// Defined here, where GuardedServer and Cache are complete types; unique_ptr could not delete them
// from the header.
SiteServer::~SiteServer() = default;

// Checks the site folder and claims the port without serving yet. After success, boundPort holds
// the real port, also when the system chose it.
bool SiteServer::Bind()
{
    std::error_code ec;
    if (!fs::is_directory(options.root, ec)) {
        std::fprintf(stderr, "studio-serve: the site folder %s does not exist; build the web target first.\n",
            options.root.string().c_str());
        return false;
    }
    if (options.port == 0)
        boundPort = server->bind_to_any_port(options.address);
    else
        boundPort = server->bind_to_port(options.address, options.port) ? options.port : -1;
    // Both branches give -1 when binding fails.
    if (boundPort <= 0) {
        std::fprintf(stderr, "studio-serve: cannot listen on %s:%d (address not local, or port in use?)\n",
            options.address.c_str(), options.port);
        return false;
    }
    return true;
}

// Blocks the calling thread until Stop, so Stop has to come from another thread.
void SiteServer::Listen() { server->listen_after_bind(); }

void SiteServer::Stop() { server->stop(); }

// Steps run from cheap to costly: resolve the path, fill in the promotion text if asked for, fetch
// the cached entry, compare the ETag, and then choose a body.
void SiteServer::Handle(const httplib::Request& request, httplib::Response& response)
{
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
    // The content pack's folder answers for its own path; the site for everything else.
    const bool pack = !options.packRoot.empty() && std::string_view(request.path).starts_with(kPackPath);
    // ResolveSitePath refuses a path without a leading slash, so the cut keeps the last character
    // of kPackPath, which has to be that slash.
    const auto file = pack ? ResolveSitePath(options.packRoot, std::string_view(request.path).substr(kPackPath.size() - 1))
                           : ResolveSitePath(options.root, request.path);
    if (!file) {
        response.status = 404;
        response.set_header("Cache-Control", "no-cache");
        response.set_content("Not found\n", "text/plain; charset=utf-8");
        return;
    }
    // Taken from the resolved file rather than the URL, so "/" is sent with the type of
    // index.html.
    const std::string_view type = MimeTypeFor(file->filename().string());
    if (request.path == kPromotionTextPath) {
        // Generated per request: the picture and link it names are on whatever origin the browser used.
        auto text = ReadWholeFile(*file);
        // Uses boundPort instead of options.port, which may be 0.
        const std::string fallback = "http://" + options.address + ":" + std::to_string(boundPort);
        response.set_header("Cache-Control", "no-cache");
        response.set_content(FillPromotionText(text.value_or(""), OriginFor(request.get_header_value("Host"), fallback)),
            std::string(type));
        return;
    }
    // For wasm, gzip is made here; for CSS it is left to httplib, so the entry has no gzip but may
    // still have brotli.
    auto entry = cache->Get(*file, IsCompressible(type), !CompressedByHttpLibrary(type));
    if (!entry) {
        response.status = 500;
        response.set_content("The file could not be read\n", "text/plain; charset=utf-8");
        return;
    }
    // 31536000 seconds is 365 days, suited to names that change with their content. Under
    // "no-cache" a browser may store the file but must ask again, and the ETag lets that end in a
    // short 304.
    response.set_header("Cache-Control",
        IsContentHashed(request.path) ? "public, max-age=31536000, immutable" : "no-cache");
    response.set_header("ETag", entry->etag);
    // The body depends on this request header, so a shared cache must keep one copy per value.
    response.set_header("Vary", "Accept-Encoding");
    if (request.get_header_value("If-None-Match") == entry->etag) {
        response.status = 304;
        return;
    }
    const std::string acceptEncoding = request.get_header_value("Accept-Encoding");
    // Brotli made at build time is a quarter smaller than gzip for the app's code; it goes out as
    // it is (a fixed-length body, which the HTTP library leaves alone rather than encoding twice).
    if (entry->brotli && request.ranges.empty() && AcceptsCoding(acceptEncoding, "br")) {
        // Points at the brotli string but shares ownership of the whole entry. httplib pulls the
        // body after Handle has returned, when the cache may already have replaced the entry.
        std::shared_ptr<const std::string> body(entry, &*entry->brotli);
        response.set_header("Content-Encoding", "br");
        response.set_content_provider(body->size(), std::string(type),
            [body](size_t offset, size_t length, httplib::DataSink& sink) {
                // httplib may ask in pieces; the length is cut so the last piece stops at the end
                // of the body.
                if (offset < body->size())
                    sink.write(body->data() + offset, std::min(length, body->size() - offset));
                return true;
            });
        return;
    }
    if (entry->gzipped && AcceptsCoding(acceptEncoding, "gzip")) {
        response.set_header("Content-Encoding", "gzip");
        response.set_content(*entry->gzipped, std::string(type));
    } else {
        // Reached when the client refuses gzip or the entry has none, which includes the types
        // httplib compresses itself from these plain bytes.
        response.set_content(entry->plain, std::string(type));
    }
}

} // namespace studio
