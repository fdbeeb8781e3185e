// One tappable picture of a catalogue menu, made from the menu's item template. Tapping it
// raises OnSelect with the picture it shows, its group's name and its place in that group.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/gfx/Picture.h"
#include "engine/ui/Image.h"

#include <cstdint>
#include <memory>
#include <string>

namespace studio {

class ImageItem : public Component {
public:
    ImageItem();

    // Set in the template: shows the picture, and what it shows is what a tap delivers.
    Ref<Image> image;
    // (picture, group name, index within the group); no subscriber means nothing happens.
    Event<std::shared_ptr<Picture>, const std::string&, int32_t> OnSelect;

    void SetUp(std::shared_ptr<Picture> picture, const std::string& groupName, int32_t index);
    // The tap action, bound to the item's button by the template.
    void Select();

    const std::string& GroupName() const { return groupName; }
    int32_t Index() const { return index; }

private:
    std::string groupName;
    // 0-based within the group.
    int32_t index = 0;
};

} // namespace studio
