// HTTP GET of a text body and of a picture. Each request completes on a later frame of the main
// thread; routines co_await the returned Async.
#pragma once

#include "engine/core/Routine.h"
#include "engine/gfx/PixelImage.h"

#include <memory>
#include <string>

namespace studio {

struct WebTextResponse {
    bool success = false;
    int status = 0; // HTTP status; 0 when no answer came
    std::string body;
    std::string error; // set when not successful
};

struct WebImageResponse {
    bool success = false;
    int status = 0;
    std::shared_ptr<PixelImage> image;
    std::string error;
};

// The error text of an answer whose status is not 2xx, e.g. "HTTP/1.1 404 Not Found".
std::string HttpErrorText(int status);

class WebRequests {
public:
    virtual ~WebRequests() = default;
    virtual Async<WebTextResponse> GetText(const std::string& url) = 0;
    // The body decoded into a picture; a body that is not a picture is an error.
    virtual Async<WebImageResponse> GetImage(const std::string& url) = 0;
    // Answers for addresses that start with prefix are kept, and given when the network is not
    // there. Where the caller keeps its own copy (natively), this does nothing.
    virtual void KeepForOffline(const std::string& prefix) { (void)prefix; }
};

} // namespace studio
