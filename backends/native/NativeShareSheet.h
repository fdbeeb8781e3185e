// The share sheet on the desktop: no phone app is installed here, so every installation query
// answers false; a share opens the shared file's folder with the desktop's opener, so the
// person can hand the picture to any program, and answers Unknown (nothing tells whether they
// did). A share without a file has nothing to open and answers NotShared.
#pragma once

#include "engine/services/ShareSheet.h"

#include <functional>
#include <string>

namespace studio {

class NativeFiles;

class NativeShareSheet final : public ShareSheet {
public:
    // files opens the folder (NativeFiles::OpenPath); it must outlive the share sheet.
    explicit NativeShareSheet(NativeFiles& files);

    bool IsAppInstalled(const std::string& package) override;
    void Share(ShareRequest request) override;

private:
    NativeFiles& files;
};

} // namespace studio
