// The share sheet: whether an app is installed, and share requests with a file, a target app,
// text, a link, a subject and a result callback.
//
// A request is built in the callers' order and handed over with Share(), which returns at once;
// the result arrives on a later frame of the main thread.
#pragma once

#include <functional>
#include <string>

namespace studio {

enum class ShareResult { Unknown = 0, Shared = 1, NotShared = 2 };

const char* ShareResultName(ShareResult result);

using ShareCallback = std::function<void(ShareResult result, const std::string& chosenApp)>;

struct ShareRequest {
    std::string file; // a path; empty: no file
    std::string targetPackage; // an Android package; empty: every app
    std::string text;
    std::string link;
    std::string subject;
    ShareCallback callback;

    ShareRequest& AddFile(std::string path)
    {
        file = std::move(path);
        return *this;
    }
    ShareRequest& AddTarget(std::string package)
    {
        targetPackage = std::move(package);
        return *this;
    }
    ShareRequest& SetText(std::string value)
    {
        text = std::move(value);
        return *this;
    }
    ShareRequest& SetUrl(std::string value)
    {
        link = std::move(value);
        return *this;
    }
    ShareRequest& SetSubject(std::string value)
    {
        subject = std::move(value);
        return *this;
    }
    ShareRequest& SetCallback(ShareCallback value)
    {
        callback = std::move(value);
        return *this;
    }
    // Hands the request to the registered share sheet.
    void Share();

    // What is sent as the share's text: the text, one space and the link; the text alone when
    // it already holds the link, the link alone when there is no text.
    std::string SharedText() const;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // By Android package identifier, without an activity class.
    virtual bool IsAppInstalled(const std::string& package) = 0;
    virtual void Share(ShareRequest request) = 0;
};

} // namespace studio
