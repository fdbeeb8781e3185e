#include "Scripts/ImageSelectMenu/StickerInstantiate.h"

#include "Scripts/Movement/LayerControls.h"
#include "engine/core/Log.h"
#include "engine/ui/RawImage.h"

#include <algorithm>

namespace studio {

namespace {
// An oversized sticker is fitted into this share of the container, so its frame's corner
// controls stay inside the composition.
constexpr float kFitShare = 0.8f;
} // namespace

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
    // A picture larger than the composition (a phone photo from the gallery) would cover the
    // editor many times over with its handle off the screen: it comes in scaled down to fit,
    // keeping its native size as the layout size.
    const Vector2 room = layer->Rect().Size() * kFitShare;
    const Vector2 size = sticker.Rect().Size();
    if (size.x > room.x || size.y > room.y) {
        const float fit = std::min(room.x / size.x, room.y / size.y);
        if (fit > 0)
            sticker.Rect().localScale = Vector3(fit, fit, 1) * sticker.Rect().localScale;
    }
    if (auto* controls = sticker.GetComponentInChildren<LayerControls>(IncludeInactive::Yes))
        controls->layerTemplate = stickerPrefab;
    return &sticker;
}

} // namespace studio
