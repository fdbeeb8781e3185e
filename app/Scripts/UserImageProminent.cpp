/*
 * Writes one colour over the background, the foreground and the stickers without saving what they
 * had, so going back to normal means white, not their earlier colours.
 */
#include "Scripts/UserImageProminent.h"

#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

namespace studio {

void UserImageProminent::Tint(Color color)
{
    if (Image* bg = bgImage.Get())
        bg->color = color;
    if (Image* fg = fgImage.Get())
        fg->color = color;
    // Only direct children with a RawImage are coloured.
    if (SceneObject* stickers = stickersContainer.Get())
        for (const auto& child : stickers->Children())
            if (auto* raw = child->GetComponent<RawImage>())
                raw->color = color;
}

} // namespace studio
