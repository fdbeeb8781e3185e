// Mirrors the user image by turning its element half a turn in space (about its own y axis for
// left-right, its own x axis for top-bottom); no pixel changes. The turn points the element's own
// z axis away from the viewer, so a twist about it shows the other way round on screen: each flip
// negates the rotation-direction factor of the gesture controller on the same object.
//
// Two flips the same way restore the orientation and the factor; one of each is a half turn in
// the picture's plane with the factor back at its sign. Position, scale and pixels never change.
#pragma once

#include "engine/core/Component.h"

namespace studio {

class RawImage;

class ImageFlip : public Component {
public:
    // Set in the scene: the user image element.
    Ref<RawImage> image;

    void FlipHorizontal();
    void FlipVertical();

protected:
    void Awake() override;

private:
    void Flip(Axis axis);
};

} // namespace studio
