#include "Scripts/ImageSelectMenu/StickerInstantiate.h"

#include "engine/core/Log.h"
#include "engine/ui/RawImage.h"

namespace studio {

SceneObject* StickerInstantiate::InstantiateSticker(const std::shared_ptr<Picture>& picture)
{
    if (!picture || !picture->image) {
        Log::Warning("No sticker was added: the selection carries no picture.");
        return nullptr;
    }
    SceneObject* layer = container.Get();
    if (!layer || !stickerPrefab) {
        Log::Error("StickerInstantiate on {} needs its container and sticker template set.", Object().Name());
        return nullptr;
    }
    SceneObject& sticker = GetScene().Instantiate(stickerPrefab, layer);
    auto* raw = sticker.GetComponent<RawImage>();
    if (!raw) {
        Log::Error("The sticker template's root has no raw image; the sticker was removed.");
        GetScene().Destroy(&sticker);
        return nullptr;
    }
    // The whole texture, not only the picture's region: a sticker picture fills its own texture.
    const std::shared_ptr<PixelImage>& texture = picture->image;
    raw->texture = texture;
    sticker.Rect().SetSizeWithCurrentAnchors(Axis::Horizontal, static_cast<float>(texture->Width()));
    sticker.Rect().SetSizeWithCurrentAnchors(Axis::Vertical, static_cast<float>(texture->Height()));
    return &sticker;
}

} // namespace studio
