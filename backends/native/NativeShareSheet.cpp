/*
 * Stands in for a share sheet by opening the folder that holds the file, or by logging the text
 * when there is no file, and posts the result to the main thread.
 */
#include "backends/native/NativeShareSheet.h"

#include "backends/native/NativeFiles.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/services/ServiceLog.h"

namespace studio {

// Only a reference is kept, so the files object must outlive this one.
NativeShareSheet::NativeShareSheet(NativeFiles& f)
    : files(f)
{
}

bool NativeShareSheet::IsAppInstalled(const std::string& package)
{
    ServiceLog::Record("share", { { "op", "isInstalled" }, { "package", package }, { "answer", false } });
    return false;
}

void NativeShareSheet::Share(ShareRequest request)
{
    ServiceLog::Record("share",
        { { "op", "share" }, { "file", request.file }, { "target", request.targetPackage }, { "text", request.text },
            { "link", request.link }, { "subject", request.subject }, { "sharedText", request.SharedText() } });
    ShareResult result = ShareResult::NotShared;
    if (!request.file.empty()) {
        // For "/home/a/cat.png" the last slash is at 7, so the folder is "/home/a".
        const auto slash = request.file.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : request.file.substr(0, slash);
        // An opened folder doesn't tell whether the person shared anything, hence Unknown.
        if (files.OpenPath(folder))
            result = ShareResult::Unknown;
    } else {
        Log::Info("Share on the desktop: {}", request.SharedText());
    }
    MainThread::Post([callback = std::move(request.callback), result] {
        ServiceLog::Record("share", { { "op", "result" }, { "result", ShareResultName(result) }, { "app", "" } });
        if (callback)
            callback(result, "");
    });
}

} // namespace studio
