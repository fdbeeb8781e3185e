// Web requests natively, on libcurl: each request runs on its own worker thread and completes
// on a later frame of the main thread (MainThread::Post). Picture bodies are decoded there,
// through ImageDecoder, since pictures are made on the main thread.
//
// Every request has a connect timeout and a total timeout, a limit on the body's size (an
// answer that is larger fails rather than filling memory), TLS peer and host verification on,
// and only http and https, for the first address and for every redirect (at most maxRedirects).
// Destroying the service stops the requests under way and waits for their threads; their
// answers are never delivered.
#pragma once

#include "engine/services/WebRequests.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace studio {

struct CurlSettings {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    size_t maxTextBytes = 4u << 20;
    size_t maxImageBytes = 32u << 20;
    long maxRedirects = 5;
};

// One blocking transfer.
struct CurlResult {
    bool success = false;
    int status = 0;
    std::string body;
    std::string error;
};

// GET (or POST with a JSON body, when postJson is given) of an http or https address.
// stop, when set, cancels the transfer.
CurlResult CurlPerform(const std::string& url, const CurlSettings& settings, size_t maxBytes,
    const std::atomic<bool>* stop = nullptr, const std::string* postJson = nullptr);

class CurlWebRequests final : public WebRequests {
public:
    explicit CurlWebRequests(CurlSettings settings = {});
    ~CurlWebRequests() override;
    CurlWebRequests(const CurlWebRequests&) = delete;
    CurlWebRequests& operator=(const CurlWebRequests&) = delete;

    Async<WebTextResponse> GetText(const std::string& url) override;
    Async<WebImageResponse> GetImage(const std::string& url) override;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void Launch(std::function<void()> work);

    CurlSettings settings;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::mutex mutex;
    std::vector<Worker> workers;
};

} // namespace studio
