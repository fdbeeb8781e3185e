/*
 * Tests the small web server that hands out the built site, from its pure helper functions up to
 * live connections. Argument parsing, type and hash rules, path resolving and promotion text are
 * called directly. The remaining tests bind a server to a free loopback port over a temporary site
 * folder and talk to it through httplib, or through raw sockets where a client has to misbehave. A
 * server listens on its own thread, which must be stopped and joined before the test ends.
 */
#include "backends/web/serve/SiteServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace studio {
namespace {

namespace fs = std::filesystem;

TEST(SiteServer, ParsesArgumentsAndRefusesBadPorts)
{
    ServeOptions o;
    const char* good[] = {"studio-serve", "--port", "9000", "--address", "0.0.0.0", "--root", "/tmp/site"};
    // The parser returns something truthy when it refuses the arguments, so false here means
    // accepted.
    EXPECT_FALSE(ParseServeArguments(7, good, o));
    EXPECT_EQ(o.port, 9000);
    EXPECT_EQ(o.address, "0.0.0.0");
    EXPECT_EQ(o.root, fs::path("/tmp/site"));
    // Too large for a port, negative, digits followed by a letter, and empty; a number has to be
    // valid as a whole.
    for (const char* bad : {"70000", "-1", "80x", ""}) {
        SCOPED_TRACE(bad);
        const char* argv[] = {"studio-serve", "--port", bad};
        EXPECT_TRUE(ParseServeArguments(3, argv, o));
    }
    // An option that needs a value is refused when it comes last.
    const char* missing[] = {"studio-serve", "--root"};
    EXPECT_TRUE(ParseServeArguments(2, missing, o));
    const char* unknown[] = {"studio-serve", "--verbose"};
    EXPECT_TRUE(ParseServeArguments(2, unknown, o));
}

TEST(SiteServer, NamesTypesAndHashes)
{
    EXPECT_EQ(MimeTypeFor("studio.0123456789.wasm"), "application/wasm");
    EXPECT_EQ(MimeTypeFor("/manifest.webmanifest"), "application/manifest+json");
    // The extension is matched without regard to case.
    EXPECT_EQ(MimeTypeFor("INDEX.HTML"), "text/html; charset=utf-8");
    // The dot belongs to the folder name, so the file itself has no extension and gets the generic
    // type.
    EXPECT_EQ(MimeTypeFor("dir.v2/noext"), "application/octet-stream");
    // A hash is a long run of lower-case hex digits between two dots of the file name. Such files
    // may be cached for good, so a wrong yes would leave browsers with an old version.
    EXPECT_TRUE(IsContentHashed("/studio.3f9a2c1d0e.wasm"));
    EXPECT_TRUE(IsContentHashed("/a/b/app.0123456789abcdef.js"));
    EXPECT_FALSE(IsContentHashed("/studio.wasm"));
    EXPECT_FALSE(IsContentHashed("/sw.js"));
    EXPECT_FALSE(IsContentHashed("/short.3f9a2c.js"));          // too short to be a hash
    EXPECT_FALSE(IsContentHashed("/v.0123456789.x/index.html")); // the hash is in a folder name
    EXPECT_FALSE(IsContentHashed("/studio.3F9A2C1D0E.wasm"));   // the build writes lower case
    EXPECT_TRUE(IsCompressible("application/wasm"));
    // Parameters after the type, such as the charset, do not get in the way.
    EXPECT_TRUE(IsCompressible("text/javascript; charset=utf-8"));
    EXPECT_FALSE(IsCompressible("image/png"));
}

// Builds a small site on disk for each test, along with things that must not be served: a hidden
// folder, and a link to a file outside the root.
class SiteFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep parallel runs out of each other's folders.
        root = fs::temp_directory_path() / ("studio-site-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "promo");
        fs::create_directories(root / ".secret");
        // The long run of spaces makes the page worth compressing.
        Write("index.html", "<!doctype html><title>t</title>" + std::string(2000, ' ') + "<p>end");
        Write("studio.0123456789.wasm", std::string(4096, 'w'));
        Write(".secret/key", "k");
        Write("promo/promotion.txt", "Hello\n@ORIGIN@/promo/p.png\n@ORIGIN@/\nyes\nshow ad\n");
        // The outside folder's path begins with the root's full path, so a check that merely
        // compares text prefixes would take it for part of the site.
        fs::create_directories(root.parent_path() / (root.filename().string() + "-outside"));
        outside = root.parent_path() / (root.filename().string() + "-outside");
        std::ofstream(outside / "passwd") << "x";
        fs::create_symlink(outside / "passwd", root / "link");
    }
    void TearDown() override
    {
        // Removing the root deletes the link but does not follow it, so the outside folder needs
        // its own removal.
        fs::remove_all(root);
        fs::remove_all(outside);
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(root / name, std::ios::binary) << text; }
    fs::path root, outside;
};

TEST_F(SiteFolder, ResolvesOnlyRegularFilesInsideTheRoot)
{
    // A bare slash stands for the index page. The expected path is canonical because the system's
    // temporary folder may itself be reached through a link.
    EXPECT_EQ(ResolveSitePath(root, "/"), fs::canonical(root / "index.html"));
    EXPECT_EQ(ResolveSitePath(root, "//studio.0123456789.wasm"), fs::canonical(root / "studio.0123456789.wasm"));
    // Climbing out of the root, hidden folders, links leading outside, directories, missing files,
    // paths without a leading slash and backslashes all give no path.
    for (const char* refused : {"/../passwd", "/promo/../../x", "/.secret/key", "/link", "/promo", "/missing",
             "relative", "", "/a\\b"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(ResolveSitePath(root, refused));
    }
}

TEST(SiteServer, FillsThePromotionWithTheOriginTheBrowserUsed)
{
    // All occurrences are replaced, not just the first.
    EXPECT_EQ(FillPromotionText("a @ORIGIN@/x\n@ORIGIN@", "http://h:1"), "a http://h:1/x\nhttp://h:1");
    EXPECT_EQ(OriginFor("localhost:8080", "http://127.0.0.1:8080"), "http://localhost:8080");
    EXPECT_EQ(OriginFor("[::1]:9", "f"), "http://[::1]:9");
    // The Host value comes from the client and ends up in the served text, so one with characters
    // that do not fit a host name is dropped for the fallback.
    EXPECT_EQ(OriginFor("evil.com/\n<script>", "http://127.0.0.1:8080"), "http://127.0.0.1:8080");
    EXPECT_EQ(OriginFor("", "f"), "f");
}

std::string Gunzip(const std::string& in)
{
    z_stream s{};
    // 15 is the largest window, and adding 16 makes zlib expect a gzip wrapper; a bare zlib stream
    // would fail.
    inflateInit2(&s, 15 + 16);
    // Output is limited to 1 MiB. Anything longer does not reach the end of the stream and comes
    // back as the corrupt marker.
    std::string out(1 << 20, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&s, Z_FINISH);
    out.resize(s.total_out);
    inflateEnd(&s);
    return r == Z_STREAM_END ? out : "<corrupt>";
}

TEST_F(SiteFolder, ServesTypesCachingCompressionAndThePromotion)
{
    ServeOptions o;
    o.root = root;
    // Port 0 lets the system pick a free one, which Port reports after Bind.
    o.port = 0;
    SiteServer server(o);
    ASSERT_TRUE(server.Bind());
    // Listen blocks until Stop, so it needs a thread of its own.
    std::thread thread([&] { server.Listen(); });
    httplib::Client client("127.0.0.1", server.Port());
    // Keeps the body as it was sent, so the test sees the real encoding.
    client.set_decompress(false);

    auto wasm = client.Get("/studio.0123456789.wasm", {{"Accept-Encoding", "gzip, br"}});
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->status, 200);
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
    // One year in seconds. This suits a hashed name, because changed content gets a new name.
    EXPECT_EQ(wasm->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(wasm->get_header_value("Content-Encoding"), "gzip");
    EXPECT_LT(wasm->body.size(), 200u);
    EXPECT_EQ(Gunzip(wasm->body), std::string(4096, 'w'));

    auto plain = client.Get("/studio.0123456789.wasm");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
    EXPECT_EQ(plain->body.size(), 4096u);

    // Sends back the tag from the first answer; a match saves the body.
    auto again = client.Get("/studio.0123456789.wasm", {{"If-None-Match", wasm->get_header_value("ETag")}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);

    auto index = client.Get("/", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(index);
    EXPECT_EQ(index->status, 200);
    // Compressed once, whoever compresses it.
    EXPECT_EQ(index->get_header_value_count("Content-Encoding"), 1u);
    EXPECT_EQ(Gunzip(index->body).substr(0, 15), "<!doctype html>");
    // The page keeps its name across builds, so browsers have to ask again before using their
    // copy.
    EXPECT_EQ(index->get_header_value("Cache-Control"), "no-cache");
    EXPECT_EQ(index->get_header_value("Content-Type"), "text/html; charset=utf-8");

    // The Host header differs from the address really connected to, which shows that the links
    // follow the name the browser used.
    auto promo = client.Get("/promo/promotion.txt", {{"Host", "example.test:81"}});
    ASSERT_TRUE(promo);
    EXPECT_EQ(promo->body, "Hello\nhttp://example.test:81/promo/p.png\nhttp://example.test:81/\nyes\nshow ad\n");

    // Refused paths get the same 404 as a missing file.
    for (const char* refused : {"/.secret/key", "/link", "/../x"}) {
        auto r = client.Get(refused);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 404) << refused;
    }
    // Stop makes Listen return; without it the join would wait forever.
    server.Stop();
    thread.join();
}


// A running server on a free loopback port for one test.
class RunningServer {
public:
    explicit RunningServer(ServeOptions o)
        : server(std::move(o))
    {
        // A failed bind leaves bound false and starts no thread, so tests check it before using
        // the port.
        bound = server.Bind();
        // The thread captures this, so the object has to stay in place while it runs.
        if (bound)
            thread = std::thread([this] { server.Listen(); });
    }
    ~RunningServer()
    {
        // Destroying a thread that is still joinable ends the program, so the server is stopped
        // and joined whenever a thread was started.
        if (bound) {
            server.Stop();
            thread.join();
        }
    }
    SiteServer server;
    bool bound = false;
    std::thread thread;
};

// A raw loopback connection, for clients that misbehave.
int Connect(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    // The caller owns the socket and has to close it.
    return s;
}

// Whether the server has closed the connection (read end of stream) within milliseconds.
bool ClosedWithin(int s, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    char buffer[512];
    while (std::chrono::steady_clock::now() < end) {
        // Waits in slices of 50 ms, so a quiet connection can take that long even when a shorter
        // limit was asked for.
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            // Data that arrives is thrown away and the wait goes on, so an error answer sent
            // before the close does not hide it. Zero is an orderly end, and a negative result,
            // such as a reset, counts as closed too.
            const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
            if (n <= 0)
                return true;
        }
    }
    return false;
}

// The status code of a whole GET over a raw connection; -1 when the connection fails. (Raw, so
// that no client library retries or keeps the connection.)
int RawGetStatus(int port)
{
    const int s = Connect(port);
    if (s < 0)
        return -1;
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[512];
    for (;;) {
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            break;
        const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, size_t(n));
        // The first line holds the status, so the rest of the answer is not awaited.
        if (answer.find("\r\n") != std::string::npos)
            break;
    }
    ::close(s);
    // In "HTTP/1.1 503" the code starts at offset 9 and is three characters long, hence the
    // minimum of 12.
    return answer.starts_with("HTTP/1.1 ") && answer.size() >= 12 ? std::stoi(answer.substr(9, 3)) : -1;
}

// The build's brotli beside a file goes out as it is, once encoded, to a client that takes br;
// others get gzip or the plain file, and a .br older than its file is not used.
TEST_F(SiteFolder, ServesTheBuildsBrotliWhereItIsFresh)
{
    const std::string js = "console.log('app');" + std::string(3000, ' ');
    Write("app.0123456789.js", js);
    // Deliberately not brotli data. If these bytes arrive unchanged, the server sent the file as
    // it lies on disk.
    Write("app.0123456789.js.br", "BROTLI-OF-APP");
    Write("app.0123456789.wasm", std::string(4096, 'w'));
    Write("app.0123456789.wasm.br", "BROTLI-OF-WASM");
    Write("stale.0123456789.wasm", std::string(4096, 's'));
    Write("stale.0123456789.wasm.br", "OLD");
    // The age is set explicitly because files written in quick succession may carry the same time.
    fs::last_write_time(root / "stale.0123456789.wasm.br",
        fs::last_write_time(root / "stale.0123456789.wasm") - std::chrono::hours(1));

    ServeOptions o;
    o.root = root;
    o.port = 0;
    RunningServer running(o);
    ASSERT_TRUE(running.bound);
    httplib::Client client("127.0.0.1", running.server.Port());
    client.set_decompress(false);

    // Pairs a path and an Accept-Encoding with the expected answer. A weight of q=0 means the
    // client refuses br, so that case must fall back to gzip.
    struct Case {
        const char* path;
        const char* accept;
        const char* encoding;
        std::string body; // the plain bytes, after undoing a gzip
    } cases[] = {
        {"/app.0123456789.js", "gzip, deflate, br", "br", "BROTLI-OF-APP"},
        {"/app.0123456789.wasm", "gzip, deflate, br", "br", "BROTLI-OF-WASM"},
        {"/app.0123456789.wasm", "br;q=0, gzip", "gzip", std::string(4096, 'w')},
        {"/app.0123456789.js", "", "", js},
        {"/stale.0123456789.wasm", "gzip, br", "gzip", std::string(4096, 's')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " / " + c.accept);
        auto r = client.Get(c.path, {{"Accept-Encoding", c.accept}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->get_header_value("Content-Encoding"), c.encoding);
        // At most one, since the plain answer has no such header.
        EXPECT_LE(r->get_header_value_count("Content-Encoding"), 1u);
        EXPECT_EQ(std::string(c.encoding) == "gzip" ? Gunzip(r->body) : r->body, c.body);
    }
}


TEST_F(SiteFolder, ManyRangesGetTheWholeFileAndOneRangeItsPart)
{
    ServeOptions o;
    o.root = root;
    o.port = 0;
    RunningServer running(o);
    ASSERT_TRUE(running.bound);
    httplib::Client client("127.0.0.1", running.server.Port());
    // Makes 1501 ranges that all span the whole file. Answering them literally would send about 6
    // MB for a 4096-byte file, so the server is expected to ignore the header.
    std::string ranges = "bytes=0-";
    for (int i = 0; i < 1500; ++i)
        ranges += ",0-";
    auto many = client.Get("/studio.0123456789.wasm", {{"Range", ranges}});
    ASSERT_TRUE(many);
    EXPECT_EQ(many->status, 200);
    EXPECT_EQ(many->body, std::string(4096, 'w'));
    // Both ends of a byte range are inclusive, so 10-19 is ten bytes.
    auto one = client.Get("/studio.0123456789.wasm", {{"Range", "bytes=10-19"}});
    ASSERT_TRUE(one);
    EXPECT_EQ(one->status, 206);
    EXPECT_EQ(one->body, std::string(10, 'w'));
}

TEST_F(SiteFolder, ATricklingClientIsCutOffAtTheRequestDeadline)
{
    ServeOptions o;
    o.root = root;
    o.port = 0;
    // One second keeps the test short and lies well under the read timeout.
    o.requestDeadlineSeconds = 1;
    RunningServer running(o);
    ASSERT_TRUE(running.bound);
    const int s = Connect(running.server.Port());
    ASSERT_GE(s, 0);
    // Lacks the blank line that ends the headers, so the request stays incomplete. At 100 ms for
    // each of its 241 bytes it would take about 24 seconds to send.
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(200, 'a');
    const auto start = std::chrono::steady_clock::now();
    bool closed = false;
    // One byte every 100 ms: each read succeeds long before httplib's own 5 s read timeout.
    for (size_t i = 0; i < request.size() && !closed; ++i) {
        ::send(s, &request[i], 1, MSG_NOSIGNAL);
        // Also sets the pace: the wait for a close is the pause between bytes.
        closed = ClosedWithin(s, 100);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(s);
    EXPECT_TRUE(closed);
    // Leaves slack over the one-second deadline but stays below 5 s, so a cut by the ordinary read
    // timeout would not pass.
    EXPECT_LT(seconds, 3.0);
    // A client that sends its request whole is still served.
    httplib::Client client("127.0.0.1", running.server.Port());
    auto index = client.Get("/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->status, 200);
}

TEST_F(SiteFolder, OneAddressHoldsOnlySoManyConnections)
{
    ServeOptions o;
    o.root = root;
    o.port = 0;
    o.maxConnectionsPerAddress = 3;
    // More workers than the six connections open at once, so it is the limit per address that
    // turns clients away and not a lack of threads.
    o.workerThreads = 8;
    RunningServer running(o);
    ASSERT_TRUE(running.bound);
    // Five slow clients that never finish their headers: whichever three the workers admit
    // first are held, the other two are answered 503 and closed.
    std::vector<int> slow;
    for (int i = 0; i < 5; ++i) {
        slow.push_back(Connect(running.server.Port()));
        ASSERT_GE(slow.back(), 0);
        ::send(slow.back(), "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
    }
    std::vector<bool> closed(slow.size(), false);
    int refused = 0;
    // Goes round all sockets because it is not known which ones are refused, and stops as soon as
    // two are closed.
    for (int round = 0; round < 40 && refused < 2; ++round)
        for (size_t i = 0; i < slow.size(); ++i)
            if (!closed[i] && ClosedWithin(slow[i], 10)) {
                closed[i] = true;
                ++refused;
            }
    EXPECT_EQ(refused, 2);
    // With three held, one more from the same address is refused too.
    const int status = RawGetStatus(running.server.Port());
    EXPECT_EQ(status, 503);
    // Closing the held connections gives their places back.
    for (int s : slow)
        ::close(s);
    // The server may need a moment to notice the closed sockets, so the request is repeated, up to
    // 40 times with 50 ms pauses, until it is served.
    int after = 0;
    for (int i = 0; i < 40 && after != 200; ++i) {
        after = RawGetStatus(running.server.Port());
        if (after != 200)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(after, 200);
}

} // namespace
} // namespace studio
