/*
 * Runs CurlWebRequests against a small HTTP server inside the test process, reached over the
 * loopback address. The server listens on a thread of its own, while requests are started on the
 * test's thread and their answers become ready only once the main-thread queue is pumped. The
 * fixture therefore drains that queue first and pumps it after each request. The last test tears
 * the service down in the middle of a request and checks that no answer arrives afterwards.
 */
#include "backends/native/CurlWebRequests.h"
#include "NativeTestSupport.h"
#include "backends/native/NativeGallery.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

namespace studio {
namespace {

// A server on 127.0.0.1 with an ephemeral port, for the length of one test.
class LocalServer {
public:
    LocalServer()
    {
        server.Get("/promo.txt", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("Promo\nhttp://127.0.0.1/p.png\nhttp://127.0.0.1/go\nyes\nshow ad\n", "text/plain");
        });
        // Sleeps 800 ms, longer than the 400 in the fixture's settings, so the request fails
        // before this answer is sent.
        server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            res.set_content("late", "text/plain");
        });
        // 200000 bytes, four times the 50000 the fixture allows for a text.
        server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(200000, 'x'), "text/plain");
        });
        // The first address is plain http and only the redirect leads to a file, so the rule on
        // schemes has to hold for redirect targets too.
        server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "file:///etc/passwd");
        });
        // Pictures belong to the main thread: the file is made here, the handler only sends it.
        PixelImage image(7, 5, PixelFormat::RGB24);
        for (size_t i = 0; i < image.ByteSize(); ++i)
            image.Data()[i] = static_cast<uint8_t>(i * 7);
        // The encoded bytes are copied into the handler below, so it does not depend on this local
        // vector after the constructor returns.
        const auto png = NativeGallery::EncodePng(image);
        server.Get("/picture.png",
            [bytes = std::string(png.begin(), png.end())](
                const httplib::Request&, httplib::Response& res) { res.set_content(bytes, "image/png"); });
        // Binding before the thread starts settles the port number, so Url() can be used as soon
        // as the constructor returns.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer()
    {
        // stop() makes the listening call return; only then can join() finish. A std::thread
        // destroyed while still joinable would end the process.
        server.stop();
        thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

private:
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

class CurlWebRequestsTest : public ::testing::Test {
protected:
    CurlWebRequestsTest() { MainThread::Drain(); }

    WebTextResponse Text(const std::string& url)
    {
        auto answer = web.GetText(url);
        // Even a fast answer must wait for a pump, so nothing can be ready directly after the
        // call.
        EXPECT_FALSE(answer.IsReady()) << "answers come on a later frame";
        EXPECT_TRUE(testing::PumpUntilReady(answer));
        // After a timeout an empty response is returned instead of reading a value that never
        // came.
        return answer.IsReady() ? answer.Value() : WebTextResponse {};
    }

    // Members are destroyed in reverse order, so the service goes before the server it may still
    // be talking to.
    LocalServer server;
    CurlWebRequests web { CurlSettings { 2000, 400, 50000, 1 << 20, 3 } };
};

TEST_F(CurlWebRequestsTest, FetchesATextBody)
{
    const auto r = Text(server.Url("/promo.txt"));
    EXPECT_TRUE(r.success) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.substr(0, 6), "Promo\n");
}

TEST_F(CurlWebRequestsTest, FailuresCarryAnErrorText)
{
    struct Case {
        std::string url;
        std::string error;
    };
    const Case cases[] = {
        { server.Url("/missing"), "HTTP/1.1 404 Not Found" },
        { server.Url("/slow"), "Request timeout" },
        { server.Url("/big"), "The answer is larger than the limit of 50000 bytes" },
        { server.Url("/to-file"), "Only http and https addresses can be fetched" },
        { "file:///etc/passwd", "Only http and https addresses can be fetched: file:///etc/passwd" },
        { "ftp://127.0.0.1/x", "Only http and https addresses can be fetched: ftp://127.0.0.1/x" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto r = Text(c.url);
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.error, c.error);
        // A failed request hands over no partial body, not even for the 404 or the oversized
        // answer.
        EXPECT_TRUE(r.body.empty());
    }
}

TEST_F(CurlWebRequestsTest, DecodesAPictureBodyAndRefusesANonPicture)
{
    // Both requests are started before either is waited for, so two are under way at once.
    auto picture = web.GetImage(server.Url("/picture.png"));
    auto text = web.GetImage(server.Url("/promo.txt"));
    ASSERT_TRUE(testing::PumpUntilReady(picture));
    ASSERT_TRUE(testing::PumpUntilReady(text));
    ASSERT_TRUE(picture.Value().success) << picture.Value().error;
    EXPECT_EQ(picture.Value().image->Width(), 7);
    EXPECT_EQ(picture.Value().image->Height(), 5);
    EXPECT_FALSE(text.Value().success);
    EXPECT_EQ(text.Value().image, nullptr);
    EXPECT_FALSE(text.Value().error.empty());
}

TEST(CurlWebRequestsShutdownTest, DestroyingTheServiceStopsRequestsAndDeliversNothing)
{
    MainThread::Drain();
    LocalServer server;
    Async<WebTextResponse> answer;
    {
        // The service lives only in this block. Its 10000 is far above the handler's 800 ms, so a
        // timeout is not what ends the request.
        CurlWebRequests web { CurlSettings { 2000, 10000, 1000, 1000, 3 } };
        answer = web.GetText(server.Url("/slow"));
        // Leaves time for the request to get going; the handler is still asleep when the service
        // is destroyed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Runs whatever was queued during shutdown, so a late delivery would show in the check below.
    MainThread::Drain();
    EXPECT_FALSE(answer.IsReady());
}

} // namespace
} // namespace studio
