/*
 * Fills a catalogue menu from its picture groups and turns every choice into a change of the
 * composition. Start may show a default picture and then builds the items; item taps and gallery
 * picks both end in SetImage, which hides the menu, changes a layer or adds a sticker with its
 * undo step, and then reports to analytics and ads. Groups and containers are matched by index,
 * and the populated flag decides whether AddGroups makes its items itself or leaves them to
 * Populate.
 */
#include "Scripts/ImageSelectMenu/ImageSelectManager.h"

#include "Scripts/Ads/AdsManager.h"
#include "Scripts/EditHistory.h"
#include "Scripts/FirebaseManager.h"
#include "Scripts/ImageSelectMenu/ImageItem.h"
#include "Scripts/ImageSelectMenu/StickerInstantiate.h"
#include "Scripts/PhotoImportFromGallery.h"
#include "engine/core/Log.h"

#include <fmt/format.h>

namespace studio {

ImageSelectManager::ImageSelectManager()
{
    RegisterMethod("Open", [this](const std::string&) { Open(); });
    RegisterMethod("Close", [this](const std::string&) { Close(); });
    RegisterMethod("SelectFromGallery", [this](const std::string&) { SelectFromGallery(); });
}

SelectionMode ImageSelectManager::ModeOf(const std::string& objectName)
{
    // The whole name must match: "StickerSelection2" falls through to Other, whose selections get
    // no undo step, no log entry and no ad count.
    if (objectName == "StickerSelection")
        return SelectionMode::Sticker;
    if (objectName == "BackgroundsSelection")
        return SelectionMode::Background;
    if (objectName == "ForegroundSelection")
        return SelectionMode::Foreground;
    return SelectionMode::Other;
}

void ImageSelectManager::Start()
{
    // The default goes straight into the element, not through SetImage, so it leaves no undo step
    // and is neither logged nor counted.
    if (setDefaultImage)
        SetDefaultImage();
    Populate();
}

void ImageSelectManager::SetDefaultImage()
{
    const ImagesContainerSO* catalogue = imagesContainerSO.get();
    Image* target = imageToSet.Get();
    if (!catalogue || catalogue->ImageGroups.empty() || catalogue->ImageGroups[0].Images.empty() || !target) {
        Log::Error("{} cannot show a default picture: it needs a catalogue whose first group has a picture, and "
                   "imageToSet.",
            Object().Name());
        return;
    }
    target->picture = catalogue->ImageGroups[0].Images[0];
}

void ImageSelectManager::Populate()
{
    if (populated)
        return;
    // Set before the checks, so a menu without a catalogue or template reports it once and is not
    // tried again.
    populated = true;
    const ImagesContainerSO* catalogue = imagesContainerSO.get();
    if (!catalogue || !imageItemPrefab) {
        Log::Error("{} has no catalogue or no item template; its menu stays empty.", Object().Name());
        return;
    }
    const auto& groups = catalogue->ImageGroups;
    if (containers.size() < groups.size())
        Log::Error("{} has {} containers for {} catalogue groups; the groups without one are left out.",
            Object().Name(), containers.size(), groups.size());

    // Runs to the shorter of the two lists: 3 groups with 2 containers get items for groups 0 and
    // 1. A false result means that the template itself is unusable, so the remaining groups would
    // fail in the same way.
    for (size_t i = 0; i < groups.size() && i < containers.size(); ++i)
        if (!PopulateGroup(i))
            return;
}

bool ImageSelectManager::PopulateGroup(size_t i)
{
    const auto& groups = imagesContainerSO->ImageGroups;
    SceneObject* parent = containers[i].Get();
    if (!parent) {
        Log::Error("{}: the container of group \"{}\" is missing; its items are left out.", Object().Name(),
            groups[i].GroupName);
        // A missing container concerns this group alone, so the caller is told to go on with the
        // next one.
        return true;
    }
    // The handlers live in the items and hold a Ref instead of a plain pointer, so a tap that
    // comes after this manager is gone finds null and does nothing.
    const Ref<ImageSelectManager> self(this);
    for (size_t j = 0; j < groups[i].Images.size(); ++j) {
        SceneObject& made = GetScene().Instantiate(imageItemPrefab, parent);
        // The template is an arbitrary function and may ignore the parent it is given; without
        // this the item could end up outside its container.
        if (made.Parent() != parent)
            made.SetParent(parent);
        // Unique names, so that a scenario or a test can reach one item.
        made.SetName(fmt::format("{}Item_{}_{}", Object().Name(), i, j));
        auto* item = made.GetComponent<ImageItem>();
        if (!item) {
            Log::Error("The item template of {} has no ImageItem on its root.", Object().Name());
            // The object just made is removed again, so a bad template leaves no dead item in the
            // menu.
            GetScene().Destroy(&made);
            return false;
        }
        item->SetUp(groups[i].Images[j], groups[i].GroupName, static_cast<int32_t>(j));
        item->OnSelect.Subscribe([self](std::shared_ptr<Picture> picture, const std::string& group, int32_t index) {
            if (ImageSelectManager* manager = self.Get())
                manager->SetImage(std::move(picture), group, index);
        });
    }
    return true;
}

void ImageSelectManager::AddGroups(const std::vector<ImageGroup>& groups, const std::vector<Ref<SceneObject>>& groupContainers)
{
    // The catalogue is shared and const, so the groups are added to a copy that replaces this
    // menu's pointer; other holders of the asset keep the list they had. The pictures are not
    // duplicated, only the pointers to them.
    auto catalogue = std::make_shared<ImagesContainerSO>(imagesContainerSO ? *imagesContainerSO : ImagesContainerSO{});
    // Containers line up with groups: container i for group i.
    containers.resize(catalogue->ImageGroups.size());
    // The new groups and their containers start at the same index. With 3 catalogue groups and 2
    // containers, the resize adds an empty slot 2, and the first new pair lands at 3.
    const size_t first = catalogue->ImageGroups.size();
    for (size_t k = 0; k < groups.size(); ++k) {
        catalogue->ImageGroups.push_back(groups[k]);
        // A group that came without a container gets an empty Ref, which keeps the later ones
        // aligned; PopulateGroup reports it and skips it.
        containers.push_back(k < groupContainers.size() ? groupContainers[k] : Ref<SceneObject>());
    }
    imagesContainerSO = std::move(catalogue);
    // Before Populate has run there is nothing to build here, since it will read the enlarged
    // catalogue.
    if (!populated || !imageItemPrefab)
        return;
    for (size_t i = first; i < imagesContainerSO->ImageGroups.size(); ++i)
        if (!PopulateGroup(i))
            return;
}

void ImageSelectManager::SetImage(std::shared_ptr<Picture> picture, const std::string& groupName, int32_t index)
{
    // Checked before the menu is hidden, so that a selection without a picture leaves it open for
    // another try.
    if (!picture || !picture->image) {
        Log::Warning("{} ignored a selection without a picture.", Object().Name());
        return;
    }
    if (SceneObject* menu = menuObject.Get())
        menu->SetActive(false);

    const SelectionMode mode = Mode();
    if (mode == SelectionMode::Sticker) {
        if (auto* stickers = GetComponent<StickerInstantiate>()) {
            // Null means that no sticker was made, and then no undo step may be recorded.
            if (SceneObject* sticker = stickers->InstantiateSticker(picture))
                EditHistory::RecordAdded("Add sticker", *sticker);
        }
        else
            Log::Error("StickerSelection has no StickerInstantiate beside it; no sticker was added.");
    } else if (Image* target = imageToSet.Get()) {
        // Read before the overwrite. The undo step shares ownership of both pictures, so they stay
        // alive as long as the step does.
        std::shared_ptr<Picture> before = target->picture;
        target->picture = picture;
        // Choosing the picture already shown changes nothing and so makes no undo step, though it
        // is still logged and counted below.
        if (before != picture && mode != SelectionMode::Other) {
            // An undo step can outlive the layer; through the Ref it then does nothing instead of
            // writing to a destroyed element.
            const Ref<Image> layer(target);
            auto show = [layer](const std::shared_ptr<Picture>& p) {
                if (Image* image = layer.Get())
                    image->picture = p;
            };
            EditHistory::Record(mode == SelectionMode::Background ? "Backdrop" : "Outfit",
                [show, before] { show(before); }, [show, picture] { show(picture); });
        }
    } else {
        Log::Error("{} has no imageToSet to show the selection in.", Object().Name());
    }
    if (mode == SelectionMode::Other)
        return;
    LogSelection(mode, index, groupName);
    CountSelection(mode);
}

void ImageSelectManager::LogSelection(SelectionMode mode, int32_t index, const std::string& groupName) const
{
    // Without the service only the log entry is lost; the selection has been applied by now.
    FirebaseManager* analytics = FirebaseManager::Instance.Get();
    if (!analytics) {
        Log::Warning("No FirebaseManager is registered; a catalogue selection went unlogged.");
        return;
    }
    switch (mode) {
    case SelectionMode::Sticker:
        analytics->LogStickerSelectEvent(index, groupName);
        break;
    case SelectionMode::Background:
        analytics->LogBGSelectEvent(index, groupName);
        break;
    case SelectionMode::Foreground:
        analytics->LogFGSelectEvent(index, groupName);
        break;
    case SelectionMode::Other:
        break;
    }
}

void ImageSelectManager::CountSelection(SelectionMode mode) const
{
    // Called for each selection that is not Other; whether an advert appears is left to the ads
    // manager.
    AdsManager* ads = AdsManager::Instance.Get();
    if (!ads) {
        Log::Warning("No AdsManager is registered; a catalogue selection went uncounted.");
        return;
    }
    switch (mode) {
    case SelectionMode::Sticker:
        ads->ShowInterstitial_Sticker();
        break;
    case SelectionMode::Background:
        ads->ShowInterstitial_BG();
        break;
    case SelectionMode::Foreground:
        ads->ShowInterstitial_FG();
        break;
    case SelectionMode::Other:
        break;
    }
}

void ImageSelectManager::Open()
{
    if (SceneObject* menu = menuObject.Get())
        menu->SetActive(true);
}

void ImageSelectManager::Close()
{
    if (SceneObject* menu = menuObject.Get())
        menu->SetActive(false);
}

void ImageSelectManager::SelectFromGallery()
{
    auto* importer = GetScene().FindObjectOfType<PhotoImportFromGallery>();
    if (!importer) {
        Log::Error("No PhotoImportFromGallery in the scene; {} cannot pick from the gallery.", Object().Name());
        return;
    }
    // A cancelled pick or a failed load never calls back (the importer reports it), so the
    // menu stays open.
    importer->PickImage([self = Ref<ImageSelectManager>(this)](std::shared_ptr<PixelImage> image) {
        // The pick is answered later, when this menu may be gone or on its way out, so both are
        // checked before use. The index -1 cannot clash with a catalogue place, which starts at 0.
        ImageSelectManager* manager = self.Get();
        if (manager && image && !manager->Object().IsBeingDestroyed())
            manager->SetImage(Picture::Whole(std::move(image)), "gallery", -1);
    });
}

} // namespace studio
