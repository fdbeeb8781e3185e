/*
 * Exercises a picture menu from its catalogue to the effects of a pick. Load builds a fresh engine
 * and scene in which the manager fills one container per group with items; selecting an item, or
 * picking from the gallery, then changes the layer or adds a sticker, closes the menu, and for the
 * three known menu names logs an event and moves an advert counter. The tests read the results
 * from the scene, from the captured service calls and from the AdsManager singleton. Whatever a
 * scene depends on, such as setDefaultImage, must be set before Load, and a gallery pick needs
 * frames to pass before its result can be read.
 */
#include "Scripts/Ads/AdsManager.h"
#include "Scripts/FirebaseManager.h"
#include "Scripts/ImageSelectMenu/ImageItem.h"
#include "Scripts/ImageSelectMenu/ImageSelectManager.h"
#include "Scripts/ImageSelectMenu/StickerInstantiate.h"
#include "Scripts/PhotoImportFromGallery.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/scripted/ScriptedServices.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace studio {
namespace {

// A catalogue whose pictures each have their own size, so a picture can be told by its size.
std::shared_ptr<ImagesContainerSO> Catalogue(const std::vector<std::pair<std::string, int>>& groups)
{
    // Picture j of group g is 10 + g wide and 20 + j high: group 1, picture 3 measures 11 by 23. A
    // group with a count of 0 is still added, with no pictures, so group numbers keep matching the
    // input.
    auto catalogue = std::make_shared<ImagesContainerSO>();
    int g = 0;
    for (const auto& [name, count] : groups) {
        ImageGroup group{name, {}};
        for (int j = 0; j < count; ++j)
            group.Images.push_back(Picture::Whole(std::make_shared<PixelImage>(10 + g, 20 + j)));
        catalogue->ImageGroups.push_back(std::move(group));
        ++g;
    }
    return catalogue;
}

// One menu in a scene with the two engagement singletons, the shared gallery picker, a layer for
// imageToSet, a sticker layer and one container per group; the menu's object name sets its mode.
class ImageSelectManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log::SetConsoleEnabled(false);
        services.Install();
        // Whatever path the picker answers with, the loader returns a 64 by 48 image, so the
        // gallery tests need no file on disk and can recognise the result by its size.
        services.gallery->loader = [](const std::string&, const PictureLoadOptions&, std::string&) {
            return std::make_unique<PixelImage>(64, 48);
        };
        AdsManager::Instance.Reset();
        FirebaseManager::Instance.Reset();
    }
    void TearDown() override
    {
        // The engine goes first, so that the scene's components are torn down while the scripted
        // services are still installed.
        engine.reset();
        Services::Reset();
        Log::SetConsoleEnabled(true);
    }

    // A fresh engine each time, so the surviving singletons and their counters start over.
    void Load(const std::string& menuName, std::shared_ptr<ImagesContainerSO> catalogue, size_t containerCount = 3)
    {
        // Destroying the old engine leaves layer, menu, manager and the other raw pointers
        // dangling until the scene builder below assigns them again. Nothing may use them in
        // between.
        engine.reset();
        AdsManager::Instance.Reset();
        FirebaseManager::Instance.Reset();
        // A static flag outlives the engine, so a gallery pick in an earlier test would otherwise
        // still be visible here.
        AdsManager::GoingToBackgroundForGallery = false;
        // Tests that call Load in a loop expect exactly one event after the first pick, so calls
        // from the previous round have to go.
        calls.Clear();
        engine = std::make_unique<Engine>();
        engine->RegisterScene(0, "menu", [this, menuName, catalogue, containerCount](Scene& scene) {
            scene.CreateObject("AdsManager").AddComponent<AdsManager>();
            scene.CreateObject("FirebaseManager").AddComponent<FirebaseManager>();
            scene.CreateObject("PhotoImportFromGallery").AddComponent<PhotoImportFromGallery>();
            layer = &scene.CreateObject("Layer").AddComponent<Image>();
            stickerLayer = &scene.CreateObject("Stickers");
            menu = &scene.CreateObject("Menu");
            containers.clear();
            for (size_t i = 0; i < containerCount; ++i)
                containers.push_back(&scene.CreateObject("Container" + std::to_string(i), menu));
            // The menu starts hidden, which makes Open() observable. Its containers are children
            // of it, so items are also built under an inactive parent.
            menu->SetActive(false);

            // The manager sits on its own object outside the menu, so hiding the menu does not
            // deactivate the manager. This object's name selects the mode.
            SceneObject& holder = scene.CreateObject(menuName);
            manager = &holder.AddComponent<ImageSelectManager>();
            manager->imageToSet = layer;
            manager->imagesContainerSO = catalogue;
            for (SceneObject* c : containers)
                manager->containers.emplace_back(c);
            // Copied from the fixture when the scene is built; changing the fixture's field after
            // Load has no effect on the manager.
            manager->setDefaultImage = setDefaultImage;
            manager->menuObject = menu;
            manager->imageItemPrefab = [](Scene& s, SceneObject* parent) -> SceneObject& {
                SceneObject& item = s.CreateObject("Item", parent);
                auto& shown = item.AddComponent<Image>();
                // Each item points at the Image on its own object, which is how the tests can see
                // the picture it displays.
                item.AddComponent<ImageItem>().image = &shown;
                return item;
            };
            auto& stickers = holder.AddComponent<StickerInstantiate>();
            stickers.container = stickerLayer;
            stickers.stickerPrefab = [](Scene& s, SceneObject* parent) -> SceneObject& {
                SceneObject& sticker = s.CreateObject("Sticker", parent);
                sticker.SetTag("Sticker");
                // An arbitrary offset away from zero, so a test can tell whether the template's
                // placement survived.
                sticker.Rect().anchoredPosition = {12, 34};
                sticker.AddComponent<RawImage>();
                return sticker;
            };
        });
        engine->LoadSceneNow(0);
        // Tests look up items straight after Load, so these frames give the components time to
        // start and the containers time to be filled.
        Frames(2);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine->Frame(1.0f / 60);
    }
    // Finds an item by position, relying on children being in catalogue order. There is no bounds
    // or null check, so the container must already hold an item at that index.
    ImageItem& Item(size_t container, size_t index) const
    {
        return *containers[container]->Child(index)->GetComponent<ImageItem>();
    }
    // The analytics events as (name, [param values]).
    std::vector<std::pair<std::string, std::vector<std::string>>> Events() const
    {
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        for (const auto& call : calls.OfKind("analytics")) {
            // Analytics calls without an event name are passed over, so the lists hold real events
            // only and the tests can compare exact counts.
            if (!call.fields.contains("event"))
                continue;
            std::vector<std::string> values;
            // Both the name and the value must be JSON strings. A parameter logged as a number
            // would make get throw and fail the test, which is why an index is expected as text
            // such as "index_3".
            for (const auto& p : call.fields["params"])
                values.push_back(p["name"].get<std::string>() + "=" + p["value"].get<std::string>());
            out.emplace_back(call.fields["event"].get<std::string>(), values);
        }
        return out;
    }
    size_t Interstitials() const
    {
        size_t n = 0;
        for (const auto& call : calls.OfKind("ad"))
            n += call.fields.value("op", "") == "interstitial";
        return n;
    }

    ScriptedServices services;
    ServiceCallCapture calls;
    // Held by pointer so that Load can replace it. It is declared after the services and the
    // capture and is therefore destroyed before them.
    std::unique_ptr<Engine> engine;
    bool setDefaultImage = false;
    // The raw pointers from here on belong to the current scene and are valid only until the next
    // Load or TearDown.
    Image* layer = nullptr;
    SceneObject* stickerLayer = nullptr;
    SceneObject* menu = nullptr;
    std::vector<SceneObject*> containers;
    ImageSelectManager* manager = nullptr;
};

TEST_F(ImageSelectManagerTest, PopulatesGroupByGroupWithIndicesFromZeroAndSkipsEmptyGroups)
{
    // The empty group stands in the middle on purpose: Hats must land in container 2, its own
    // group number, and not move up into container 1.
    auto catalogue = Catalogue({{"Suits", 2}, {"Empty", 0}, {"Hats", 3}});
    Load("ForegroundSelection", catalogue);
    ASSERT_EQ(containers[0]->ChildCount(), 2u);
    EXPECT_EQ(containers[1]->ChildCount(), 0u);
    ASSERT_EQ(containers[2]->ChildCount(), 3u);
    for (size_t g : {0u, 2u})
        for (size_t j = 0; j < containers[g]->ChildCount(); ++j) {
            SCOPED_TRACE(testing::Message() << g << "/" << j);
            const ImageItem& item = Item(g, j);
            EXPECT_EQ(item.GroupName(), catalogue->ImageGroups[g].GroupName);
            EXPECT_EQ(item.Index(), static_cast<int32_t>(j));
            EXPECT_EQ(item.image->picture, catalogue->ImageGroups[g].Images[j]);
        }
    // Items are built once per load, whoever calls Populate again.
    manager->Populate();
    EXPECT_EQ(containers[2]->ChildCount(), 3u);
    // Nothing was chosen yet.
    EXPECT_EQ(layer->picture, nullptr);
    EXPECT_TRUE(Events().empty());
}

TEST_F(ImageSelectManagerTest, TooFewContainersFillTheGroupsThatHaveOneAndLogAnError)
{
    std::vector<std::string> errors;
    // The sink has to be in place before Load, since the error is logged while the menu is being
    // filled. It captures the local vector by reference, so it is removed before the test ends.
    const int sink = Log::AddSink([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error)
            errors.emplace_back(text);
    });
    Load("BackgroundsSelection", Catalogue({{"A", 1}, {"B", 2}, {"C", 1}}), 2);
    Log::RemoveSink(sink);
    EXPECT_EQ(containers[0]->ChildCount(), 1u);
    EXPECT_EQ(containers[1]->ChildCount(), 2u);
    // One error covers the whole mismatch, and it names both numbers. The groups A and B are
    // filled as usual, while C, which has no container, is left out.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("2 containers for 3"), std::string::npos) << errors[0];
}

TEST_F(ImageSelectManagerTest, SetDefaultImageShowsTheFirstPictureOfTheFirstGroup)
{
    // Must come before Load, because the scene builder reads it.
    setDefaultImage = true;
    auto catalogue = Catalogue({{"Studio", 2}, {"Outdoors", 1}});
    Load("BackgroundsSelection", catalogue);
    EXPECT_EQ(layer->picture, catalogue->ImageGroups[0].Images[0]);
    // Showing the default is not a selection.
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(AdsManager::Instance->TimesSelectBG(), 0);
}

TEST_F(ImageSelectManagerTest, EachNamedMenuAppliesLogsAndCountsItsOwnKind)
{
    struct Case {
        const char* object;
        const char* event;
        const char* groupParam;
        const char* indexParam;
        // A pointer to the getter lets one loop check each menu against its own counter.
        int32_t (AdsManager::*counter)() const;
    };
    const Case cases[] = {
        {"ForegroundSelection", "select_fg", "fg_group_name", "fg_select_index", &AdsManager::TimesSelectFG},
        {"BackgroundsSelection", "select_bg", "bg_group_name", "bg_select_index", &AdsManager::TimesSelectBG},
        {"StickerSelection", "select_sticker", "sticker_group_name", "sticker_select_index",
            &AdsManager::TimesSelectSticker},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        auto catalogue = Catalogue({{"First", 1}, {"Second Group", 4}});
        Load(c.object, catalogue);
        const bool sticker = std::string(c.object) == "StickerSelection";

        manager->Open();
        ASSERT_TRUE(menu->ActiveSelf());
        // Group 1 and index 3 are both non-zero and differ from each other, so a swapped pair or a
        // value left at its default would fail the checks below.
        Item(1, 3).Select();
        EXPECT_FALSE(menu->ActiveSelf()) << "a selection closes the menu";
        const auto events = Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].first, c.event);
        EXPECT_EQ(events[0].second,
            (std::vector<std::string>{std::string(c.groupParam) + "=Second Group", std::string(c.indexParam) + "=index_3"}));
        if (sticker) {
            EXPECT_EQ(layer->picture, nullptr) << "a sticker pick leaves imageToSet alone";
            EXPECT_EQ(stickerLayer->ChildCount(), 1u);
        } else {
            EXPECT_EQ(layer->picture, catalogue->ImageGroups[1].Images[3]);
            EXPECT_EQ(stickerLayer->ChildCount(), 0u);
        }

        // The counter of this kind alone moves; the third pick asks for one interstitial.
        AdsManager& ads = *AdsManager::Instance;
        EXPECT_EQ((ads.*c.counter)(), 1);
        // The sum over all three kinds is 1 as well, so neither of the other counters moved.
        EXPECT_EQ(ads.TimesSelectFG() + ads.TimesSelectBG() + ads.TimesSelectSticker(), 1);
        // Second pick of the round. Select() is called on the item directly, so it works although
        // the first pick has already hidden the menu.
        Item(0, 0).Select();
        EXPECT_EQ(Interstitials(), 0u);
        Item(0, 0).Select();
        EXPECT_EQ(Interstitials(), 1u);
        // The counter runs 1, 2 and then returns to 0 with the advert, so the next interstitial
        // takes three more picks.
        EXPECT_EQ((ads.*c.counter)(), 0);
        EXPECT_EQ(Events().back().second[1], std::string(c.indexParam) + "=index_0");
    }
}

TEST_F(ImageSelectManagerTest, AnyOtherNameHidesTheMenuAndSetsTheImageOnly)
{
    // Names are compared exactly: a different case is another name.
    for (const char* name : {"Selection", "backgroundsSelection"}) {
        SCOPED_TRACE(name);
        auto catalogue = Catalogue({{"A", 2}});
        Load(name, catalogue);
        manager->Open();
        // The menu still closes and the layer still changes, as for a foreground or background,
        // but no event is logged and no counter moves.
        Item(0, 1).Select();
        EXPECT_FALSE(menu->ActiveSelf());
        EXPECT_EQ(layer->picture, catalogue->ImageGroups[0].Images[1]);
        EXPECT_EQ(stickerLayer->ChildCount(), 0u);
        EXPECT_TRUE(Events().empty());
        AdsManager& ads = *AdsManager::Instance;
        EXPECT_EQ(ads.TimesSelectFG() + ads.TimesSelectBG() + ads.TimesSelectSticker(), 0);
    }
}

TEST_F(ImageSelectManagerTest, StickerPicksAddOneStickerEachWithTheWholeTextureAtNativeSize)
{
    auto catalogue = Catalogue({{"Fun", 2}});
    // A picture showing only part of its texture: the sticker still gets the whole texture.
    catalogue->ImageGroups[0].Images[1]->region = {2, 3, 5, 6};
    Load("StickerSelection", catalogue);
    // The menu was never opened here; picking does not depend on it. The same item is used twice
    // to show that a repeated pick is not merged with the first.
    Item(0, 1).Select();
    Item(0, 1).Select();
    ASSERT_EQ(stickerLayer->ChildCount(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SceneObject& sticker = *stickerLayer->Child(i);
        auto* raw = sticker.GetComponent<RawImage>();
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(raw->texture, catalogue->ImageGroups[0].Images[1]->image);
        // Picture 1 of group 0 is 10 + 0 by 20 + 1 pixels. Had the sticker followed the picture's
        // region, its size would be 5 by 6.
        EXPECT_EQ(sticker.Rect().Size(), Vector2(10, 21));
        // The template's own placement within the layer is kept.
        EXPECT_EQ(sticker.Rect().anchoredPosition, Vector2(12, 34));
    }
    EXPECT_NE(stickerLayer->Child(0), stickerLayer->Child(1));
}

TEST_F(ImageSelectManagerTest, GalleryPickIsAppliedLoggedAndCountedAsGalleryMinusOne)
{
    // Queued before the pick is requested. The scripted services belong to the fixture and not to
    // the engine, so the answer survives Load.
    services.gallery->answers = {std::string("photo.jpg")};
    Load("BackgroundsSelection", Catalogue({{"Studio", 1}}));
    manager->Open();
    manager->SelectFromGallery();
    // Checked before any frame runs: the flag has to be set by the time SelectFromGallery returns,
    // because the picker may send the app to the background at once.
    EXPECT_TRUE(AdsManager::GoingToBackgroundForGallery) << "the return from the picker shows no app-open advert";
    // The picked image is delivered while frames run, so the layer is read only after stepping.
    Frames(2);
    ASSERT_NE(layer->picture, nullptr);
    EXPECT_EQ(layer->picture->image->Width(), 64);
    // The picture made from the loaded image covers all of its 64 by 48 pixels, with the pivot in
    // the centre.
    EXPECT_EQ(layer->picture->region, Rect(0, 0, 64, 48));
    EXPECT_EQ(layer->picture->pivot, Vector2(0.5f, 0.5f));
    EXPECT_FALSE(menu->ActiveSelf());
    const auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    // Catalogue indices start at 0, so -1 together with the group name "gallery" cannot be
    // mistaken for a catalogue pick. It counts towards the same counter as one.
    EXPECT_EQ(events[0].second, (std::vector<std::string>{"bg_group_name=gallery", "bg_select_index=index_-1"}));
    EXPECT_EQ(AdsManager::Instance->TimesSelectBG(), 1);
}

TEST_F(ImageSelectManagerTest, StickerGalleryPickAddsAStickerAtThePicturesPixelSize)
{
    services.gallery->answers = {std::string("photo.jpg")};
    Load("StickerSelection", Catalogue({{"Fun", 1}}));
    manager->SelectFromGallery();
    Frames(2);
    ASSERT_EQ(stickerLayer->ChildCount(), 1u);
    // 64 by 48 is the size given by the loader in SetUp; the catalogue's only picture is 10 by 20,
    // so the two cannot be confused.
    EXPECT_EQ(stickerLayer->Child(0)->Rect().Size(), Vector2(64, 48));
    EXPECT_EQ(Events().at(0).second,
        (std::vector<std::string>{"sticker_group_name=gallery", "sticker_select_index=index_-1"}));
}

TEST_F(ImageSelectManagerTest, CancelledGalleryPickLeavesTheMenuOpenAndChangesNothing)
{
    // An empty optional is the scripted picker's way of answering that the user cancelled.
    services.gallery->answers = {std::nullopt};
    Load("ForegroundSelection", Catalogue({{"Suits", 1}}));
    manager->Open();
    manager->SelectFromGallery();
    Frames(2);
    // The menu closes only when a picture arrives, so after a cancel the user can still choose
    // from it. Frames have passed by now, so a late result would have shown up.
    EXPECT_TRUE(menu->ActiveSelf());
    EXPECT_EQ(layer->picture, nullptr);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(AdsManager::Instance->TimesSelectFG(), 0);
}

} // namespace
} // namespace studio
