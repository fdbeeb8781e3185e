// One catalogue menu: fills its panel with an item per catalogue picture on its first frame,
// and applies a tapped item (or a gallery pick) as a selection: the menu hides, the picture
// goes to the foreground or background layer or becomes a new sticker, and the choice is
// logged to analytics and counted towards that kind's every-third interstitial.
//
// Which menu an instance is follows only from the exact name of its scene object:
// "StickerSelection", "BackgroundsSelection" or "ForegroundSelection". Under any other name a
// selection hides the menu and sets imageToSet, and nothing more.
#pragma once

#include "Scripts/ImageSelectMenu/ImagesContainerSO.h"
#include "Scripts/ImageSelectMenu/ObjectTemplate.h"
#include "engine/core/Component.h"
#include "engine/ui/Image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace studio {

enum class SelectionMode { Sticker, Background, Foreground, Other };

class ImageSelectManager : public Component {
public:
    ImageSelectManager();

    // Set in the scene. Receives the chosen picture in foreground and background mode.
    Ref<Image> imageToSet;
    std::shared_ptr<const ImagesContainerSO> imagesContainerSO;
    // One parent per group, in the catalogue's order: container i receives group i's items.
    std::vector<Ref<SceneObject>> containers;
    // Shows picture 0 of group 0 in imageToSet at start.
    bool setDefaultImage = false;
    // Each item is made from it; its root carries an ImageItem.
    ObjectTemplate imageItemPrefab;
    // The panel that Open and Close show and hide.
    Ref<SceneObject> menuObject;

    // The mode that an object of this name gives a menu (exact, case-sensitive).
    static SelectionMode ModeOf(const std::string& objectName);
    SelectionMode Mode() const { return ModeOf(Object().Name()); }

    void SetDefaultImage();
    // Builds the items, once per scene load; later calls change nothing.
    void Populate();
    // Further groups after the catalogue's (a content pack's), each with its container: their
    // items are made at once when the menu is populated already, else by Populate.
    void AddGroups(const std::vector<ImageGroup>& groups, const std::vector<Ref<SceneObject>>& groupContainers);
    // Applies one selection; the handler of every item's OnSelect and of a gallery pick.
    void SetImage(std::shared_ptr<Picture> picture, const std::string& groupName, int32_t index);
    void Open();
    void Close();
    // Picks a picture from the device gallery and applies it as ("gallery", -1).
    void SelectFromGallery();

protected:
    void Start() override;

private:
    void LogSelection(SelectionMode mode, int32_t index, const std::string& groupName) const;
    void CountSelection(SelectionMode mode) const;
    // Makes group i's items in container i; false when the template is unusable.
    bool PopulateGroup(size_t i);
    bool populated = false;
};

} // namespace studio
