// Dims the background, the foreground and the stickers while the eraser is open, so the user
// image stands out. The user image and the text labels are never tinted.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace studio {

class Image;

class UserImageProminent : public Component {
public:
    // Set in the scene.
    Ref<Image> bgImage;
    Ref<Image> fgImage;
    // The parent of the sticker layers; each child carries a raw-image element.
    Ref<SceneObject> stickersContainer;
    Color darkColor{0.35f, 0.35f, 0.38f, 1};

    void MakeProminent() { Tint(darkColor); }
    void BackToNormal() { Tint(Color(1, 1, 1, 1)); }

private:
    void Tint(Color color);
};

} // namespace studio
