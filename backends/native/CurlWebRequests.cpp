/*
 * Fetches text and pictures over HTTP with libcurl, one thread a request. GetText and GetImage
 * hand work to Launch, whose thread runs the blocking CurlPerform and passes the answer through
 * MainThread::Post, where it is logged and the Async resolved. The threads work on copies of the
 * settings and share the stop flag, so they never touch the object itself. The destructor raises
 * that flag and joins the threads; a request stopped this way posts no answer.
 */
#include "backends/native/CurlWebRequests.h"

#include "backends/native/ImageDecoder.h"
#include "engine/core/MainThread.h"
#include "engine/services/Files.h"
#include "engine/services/ServiceLog.h"

#include <curl/curl.h>
#include <fmt/format.h>

namespace studio {

namespace {

// curl_global_init is meant to run once, before other libcurl use. Calling this from CurlPerform
// too lets that function be used without a CurlWebRequests object.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State shared by the two callbacks for one transfer. It lives on CurlPerform's stack, and stop
// may be null when the caller has no way to cancel.
struct Transfer {
    std::string body;
    size_t maxBytes = 0;
    bool tooLarge = false;
    const std::atomic<bool>* stop = nullptr;
};

size_t OnData(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // A body of exactly maxBytes is accepted. With a limit of 100 and 90 bytes held, a block of 20
    // is refused whole.
    if (t->body.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0; // aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

// A non-zero result makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK. It is also
// called while no data arrives, so a stalled request still notices the flag.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* t = static_cast<const Transfer*>(user);
    return t->stop && t->stop->load() ? 1 : 0;
}

} // namespace

CurlResult CurlPerform(const std::string& url, const CurlSettings& settings, size_t maxBytes,
    const std::atomic<bool>* stop, const std::string* postJson)
{
    CurlResult result;
    if (!IsOpenableUrl(url)) {
        result.error = "Only http and https addresses can be fetched: " + url;
        return result;
    }
    GlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "The HTTP client could not be started";
        return result;
    }
    Transfer transfer;
    transfer.maxBytes = maxBytes;
    transfer.stop = stop;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // IsOpenableUrl has seen just the first address; this holds redirects to the same two schemes.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, settings.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Refuses early when the server announces too large a size; OnData counts what really arrives,
    // for answers that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    // Keeps libcurl from using signals for timeouts, which does not work with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "MontageStudio/1.0");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Progress callbacks are off by default; without this OnProgress would never run and stop
    // would go unseen.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (postJson) {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // libcurl keeps the pointer and does not copy, so postJson must stay alive until the
        // transfer ends. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postJson->c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postJson->size()));
    }

    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    // Tested first because a refusal by OnData comes back as a plain write error, which would
    // otherwise be reported as such.
    if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        result.error = fmt::format("The answer is larger than the limit of {} bytes", maxBytes);
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        result.error = "Request timeout";
    } else if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
        result.error = "Only http and https addresses can be fetched";
    } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
        result.error = "Request aborted";
    } else if (rc != CURLE_OK) {
        // libcurl does not fill the buffer for every failure, so the general text for the code
        // stands in.
        result.error = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(rc));
    } else if (status < 200 || status >= 300) {
        result.error = HttpErrorText(static_cast<int>(status));
    } else {
        result.success = true;
        result.body = std::move(transfer.body);
    }
    // A status can arrive before the transfer fails: a 200 that times out halfway reports 0, while
    // a completed 404 keeps 404.
    if (!result.success && rc != CURLE_OK)
        result.status = 0;
    // The handle uses the header list during the transfer, so it is freed only afterwards; a null
    // list is fine.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

CurlWebRequests::CurlWebRequests(CurlSettings s)
    : settings(s)
{
    GlobalInit();
}

CurlWebRequests::~CurlWebRequests()
{
    // Raised before joining, so running transfers abort instead of lasting until their timeout. A
    // picture already being decoded is waited for.
    stop->store(true);
    std::vector<Worker> all;
    {
        std::lock_guard lock(mutex);
        all.swap(workers);
    }
    for (auto& w : all)
        if (w.thread.joinable())
            w.thread.join();
}

// Starts a new thread for each call. An exception leaving work would end the program, as with any
// std::thread.
void CurlWebRequests::Launch(std::function<void()> work)
{
    std::lock_guard lock(mutex);
    // Threads that have finished are joined here, so the list stays short.
    std::erase_if(workers, [](Worker& w) {
        // Only finished threads are joined, so the caller is not held up by a running request. The
        // join must come before the erase: destroying a joinable std::thread ends the program.
        if (!w.done->load())
            return false;
        w.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers.push_back({ std::thread([work = std::move(work), done] {
                           work();
                           // Set last, so a true flag means the thread has nothing left to do but
                           // exit.
                           done->store(true);
                       }),
        done });
}

Async<WebTextResponse> CurlWebRequests::GetText(const std::string& url)
{
    ServiceLog::Record("web", { { "op", "getText" }, { "url", url } });
    AsyncSource<WebTextResponse> source;
    Launch([source, url, s = settings, stopFlag = stop] {
        CurlResult r = CurlPerform(url, s, s.maxTextBytes, stopFlag.get());
        // Once the object is being destroyed the answer is dropped, and Resolve is not called.
        if (stopFlag->load())
            return;
        MainThread::Post([source, url, r = std::move(r)]() mutable {
            ServiceLog::Record("web",
                { { "op", "response" }, { "url", url }, { "status", r.status }, { "success", r.success },
                    { "bytes", r.body.size() }, { "error", r.error } });
            // Comes after the log entry, since moving the body out would leave its byte count
            // wrong there.
            source.Resolve(WebTextResponse { r.success, r.status, std::move(r.body), std::move(r.error) });
        });
    });
    return source.GetAsync();
}

Async<WebImageResponse> CurlWebRequests::GetImage(const std::string& url)
{
    ServiceLog::Record("web", { { "op", "getImage" }, { "url", url } });
    AsyncSource<WebImageResponse> source;
    Launch([source, url, s = settings, stopFlag = stop] {
        CurlResult r = CurlPerform(url, s, s.maxImageBytes, stopFlag.get());
        if (stopFlag->load())
            return;
        // Decoded here on the download's thread: a large or slow picture never holds up a frame.
        WebImageResponse answer;
        answer.status = r.status;
        if (!r.success) {
            answer.error = r.error;
        } else {
            const auto* data = reinterpret_cast<const uint8_t*>(r.body.data());
            DecodedImage decoded = ImageDecoder::DecodeMemory({ data, r.body.size() });
            if (decoded.image) {
                answer.success = true;
                answer.image = std::move(decoded.image);
            } else {
                // The HTTP status is kept, so an answer that is no picture can have status 200 and
                // success false.
                answer.error = "The answer is not a picture that can be decoded: " + decoded.error;
            }
        }
        // Checked again because the object may have begun to go while the picture was decoding.
        if (stopFlag->load())
            return;
        // Behind a shared pointer, copies of the posted closure share one answer, and the
        // non-mutable lambda can still move out of it.
        auto shared = std::make_shared<WebImageResponse>(std::move(answer));
        MainThread::Post([source, url, shared] {
            ServiceLog::Record("web",
                { { "op", "response" }, { "url", url }, { "status", shared->status }, { "success", shared->success },
                    { "error", shared->error } });
            source.Resolve(std::move(*shared));
        });
    });
    return source.GetAsync();
}

} // namespace studio
