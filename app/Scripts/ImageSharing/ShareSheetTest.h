// A sample of the share sheet: captures the whole screen at the end of the frame and shares it
// with placeholder texts. It writes the same temporary file as the export menu's shares.
#pragma once

#include "engine/core/Component.h"

namespace studio {

// The sample's link: any web page will do.
inline constexpr const char* kShareSampleUrl = "https://example.com/";

class ShareSheetTest : public Component {
public:
    // Starts TakeScreenshotAndShare.
    void Share();

protected:
    void Awake() override;

private:
    Routine TakeScreenshotAndShare();
};

} // namespace studio
