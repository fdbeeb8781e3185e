#include "Scripts/ImageSelectMenu/ImageItem.h"

#include "engine/core/Log.h"

namespace studio {

ImageItem::ImageItem()
{
    // Registered at construction: items wait under a closed menu, so their Awake runs only when
    // it first opens, and the binding must already answer then.
    RegisterMethod("Select", [this](const std::string&) { Select(); });
}

void ImageItem::SetUp(std::shared_ptr<Picture> picture, const std::string& group, int32_t position)
{
    if (Image* shown = image.Get())
        shown->picture = std::move(picture);
    else
        Log::Error("ImageItem on {} has no image element to show its picture.", Object().Name());
    groupName = group;
    index = position;
}

void ImageItem::Select()
{
    Image* shown = image.Get();
    OnSelect.Invoke(shown ? shown->picture : nullptr, groupName, index);
}

} // namespace studio
