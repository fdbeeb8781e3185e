// The start screen's sample montage: a costume and a backdrop of the bundled catalogue with a
// real face in the opening, composed when the catalogue is built (start-sample.png beside its
// pictures). It is loaded once the first frame is shown, so the page's first paint does not wait
// for it; until then, and if it cannot be loaded, the preview shows a quiet empty card.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Image.h"

#include <string>

namespace studio {

class StartSample : public Component {
public:
    // The file's name in the built catalogue.
    static constexpr const char* kFileName = "start-sample.png";

    // Set in the scene: the image that shows the sample.
    Ref<Image> image;

protected:
    void Start() override;

private:
    Routine LoadAfterTheFirstFrame();
    void Show(std::shared_ptr<PixelImage> picture, const std::string& location);
};

} // namespace studio
