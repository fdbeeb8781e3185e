/*
 * Tests the parts of the editor around the canvas: scaling to the screen, fitting and placing the
 * user's photo, importing it from the gallery, and the tools panel with its delete bin and its way
 * back to the menu. The fixtures install scripted services and capture the calls made to them, so
 * toasts, dialogs, haptics and gallery requests are checked as recorded data. Gallery replies
 * arrive on later frames, so the import tests step the scene before they look. Services and the
 * AdsManager flag are shared by the whole process, so the fixtures that touch them reset them
 * after each test.
 */
#include "Scripts/Ads/AdsManager.h"
#include "Scripts/CanvasScalerAdjuster.h"
#include "Scripts/DeleteDropDetect.h"
#include "Scripts/Haptics.h"
#include "Scripts/PhotoImportFromGallery.h"
#include "Scripts/SetUserImage.h"
#include "Scripts/ToolsPanel.h"
#include "Scripts/TouchImageController.h"
#include "Scripts/UserImageProminent.h"

#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RawImage.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/scripted/ScriptedServices.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

using test::UiFixture;

std::shared_ptr<PixelImage> Picture(int w, int h) { return std::make_shared<PixelImage>(w, h); }

// The expected rule needs both parts: a diagonal of at least 7 inches and a width over height
// below 1.6 give 0.7, anything else 0.5. For 420 by 560 at 100 dpi the diagonal is 700 pixels, so
// exactly 7 inches, while one pixel less in width gives about 6.99. The 2560 by 1600 screen has
// the same 9.43 inches as the 1600 by 2560 one and fails on its shape alone.
TEST(CanvasScalerAdjuster, LargeUprightScreensLeanTowardsHeight)
{
    struct Case {
        int w, h;
        float dpi;
        float match;
    };
    const Case cases[] = {
        {1080, 2400, 400, 0.5f}, // 6.58 inches
        {1600, 2560, 320, 0.7f}, // 9.43 inches, aspect 0.625
        {2560, 1600, 320, 0.5f}, // aspect exactly 1.6
        {2000, 1600, 320, 0.7f}, // 8 inches, aspect 1.25
        {1080, 1920, 0, 0.7f},   // no density: an infinite diagonal counts as large
        {700, 2, 100, 0.5f},     // 7.0 inches but far wider than 1.6
        {420, 560, 100, 0.7f},   // exactly 7.0 inches
        {419, 560, 100, 0.5f},   // just under
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " @" << c.dpi);
        EXPECT_FLOAT_EQ(CanvasScalerAdjuster::MatchFor(c.w, c.h, c.dpi), c.match);
    }
}

TEST(CanvasScalerAdjuster, SetsTheScalerOnTheFirstFrame)
{
    UiFixture ui({1600, 2560}, 320);
    auto& scaler = ui.canvasObject->AddComponent<CanvasScaler>();
    scaler.uiScaleMode = ScaleMode::ScaleWithScreenSize;
    // Starts at the value for small screens, so the 0.7 read after the frame shows that the
    // adjuster has run.
    scaler.matchWidthOrHeight = 0.5f;
    ui.canvasObject->AddComponent<CanvasScalerAdjuster>().canvasScaler = &scaler;
    ui.StepFrames(1);
    EXPECT_FLOAT_EQ(scaler.matchWidthOrHeight, 0.7f);
}

// The picture is scaled by the smaller of the two ratios: 4000 by 1000 in a 200 by 100 element
// gives min(0.05, 0.1), so 200 by 50, and 100 by 400 gives min(2, 0.25), so 25 by 100.
TEST(SetUserImage, UpdateAspectRatioFitsThePictureInsideTheElement)
{
    UiFixture ui;
    struct Case {
        int pw, ph;
        Vector2 size;
    };
    const Case cases[] = {{1000, 1000, {100, 100}}, {4000, 1000, {200, 50}}, {100, 400, {25, 100}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph);
        // A new element for each case, because the call shrinks the rectangle it fits into and a
        // second fit would start from the smaller one.
        SceneObject& o = ui.scene().CreateObject("Element", ui.canvasObject);
        o.Rect().sizeDelta = {200, 100};
        auto& raw = o.AddComponent<RawImage>();
        raw.texture = Picture(c.pw, c.ph);
        SetUserImage::UpdateAspectRatio(raw);
        EXPECT_FLOAT_EQ(o.Rect().sizeDelta.x, c.size.x);
        EXPECT_FLOAT_EQ(o.Rect().sizeDelta.y, c.size.y);
    }
    // Without a picture nothing moves.
    SceneObject& empty = ui.scene().CreateObject("Empty", ui.canvasObject);
    empty.Rect().sizeDelta = {200, 100};
    SetUserImage::UpdateAspectRatio(empty.AddComponent<RawImage>());
    EXPECT_EQ(empty.Rect().sizeDelta, Vector2(200, 100));
}

TEST(SetUserImage, UpdateAspectRatioFitterTakesThePictureRatioAndAppliesIt)
{
    UiFixture ui;
    SceneObject& o = ui.scene().CreateObject("UserImageContainer", ui.canvasObject);
    o.Rect().sizeDelta = {600, 600};
    auto& raw = o.AddComponent<RawImage>();
    auto& fitter = o.AddComponent<AspectRatioFitter>();
    fitter.aspectMode = AspectMode::WidthControlsHeight;
    SetUserImage::UpdateAspectRatioFitter(raw);
    EXPECT_FLOAT_EQ(fitter.aspectRatio, 1.0f) << "no picture: the fitter is left alone";

    raw.texture = Picture(1000, 500);
    SetUserImage::UpdateAspectRatioFitter(raw);
    EXPECT_FLOAT_EQ(fitter.aspectRatio, 2.0f);
    // Applied at once, before any layout pass, so the eraser sizes its copy from this rectangle.
    EXPECT_FLOAT_EQ(o.Rect().Size().y, 300);
    raw.texture = Picture(500, 1000);
    SetUserImage::UpdateAspectRatioFitter(raw);
    EXPECT_FLOAT_EQ(fitter.aspectRatio, 0.5f);
}

TEST(SetUserImage, PlacingResetsPositionScaleRotationAndTheRotationFactor)
{
    UiFixture ui;
    SceneObject& user = ui.scene().CreateObject("UserImageContainer", ui.canvasObject);
    auto& raw = user.AddComponent<RawImage>();
    user.AddComponent<AspectRatioFitter>().aspectMode = AspectMode::WidthControlsHeight;
    SceneObject& holder = ui.scene().CreateObject("Controller");
    // The controller sits on the same object as the placer and no field joins them here, yet
    // placing a photo has to put its rotation factor back to 1.
    auto& controller = holder.AddComponent<TouchImageController>();
    auto& placer = holder.AddComponent<SetUserImage>();
    placer.userImage = &raw;
    // A photo that was moved, pinched, twisted and flipped.
    user.Rect().anchoredPosition = {120, -40};
    user.Rect().localScale = {1.7f, 1.7f, 1};
    // The half turn about y is the flip, so placing has to clear all three angles and not just the
    // twist about z.
    user.Rect().SetLocalEulerAngles({0, 180, 33});
    controller.ReverseRotation();

    placer.SetImage(Picture(300, 600));
    EXPECT_EQ(raw.texture->Width(), 300);
    EXPECT_EQ(user.Rect().anchoredPosition, Vector2(0, 0));
    EXPECT_FLOAT_EQ(user.Rect().localScale.x, 1);
    EXPECT_FLOAT_EQ(user.Rect().localScale.y, 1);
    const Vector3 euler = user.Rect().LocalEulerAngles();
    EXPECT_NEAR(euler.x + euler.y + euler.z, 0, 1e-3);
    EXPECT_EQ(controller.RotationReverse(), 1);
    EXPECT_FLOAT_EQ(user.GetComponent<AspectRatioFitter>()->aspectRatio, 0.5f);
}

class PhotoImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Failure is chosen by path alone: broken.jpg and anything under /picked/ give null with
        // an error text, and every other path gives a 40 by 20 picture.
        services.gallery->loader = [](const std::string& path, const PictureLoadOptions&, std::string& error)
            -> std::unique_ptr<PixelImage> {
            if (path == "broken.jpg" || path.starts_with("/picked/")) {
                error = "not a picture";
                return nullptr;
            }
            return std::make_unique<PixelImage>(40, 20);
        };
        services.Install();
        // A static flag that outlives the test; it is cleared here and again in TearDown so that
        // neither this test nor a later one sees what an earlier pick left.
        AdsManager::GoingToBackgroundForGallery = false;
        importer = &ui.scene().CreateObject("Importer").AddComponent<PhotoImportFromGallery>();
    }
    void TearDown() override
    {
        Services::Reset();
        AdsManager::GoingToBackgroundForGallery = false;
    }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (const auto& call : calls.OfKind("toast"))
            out.push_back(call.fields["text"]);
        return out;
    }

    UiFixture ui;
    ScriptedServices services;
    ServiceCallCapture calls;
    PhotoImportFromGallery* importer = nullptr;
};

TEST_F(PhotoImportTest, AskedWithTitleAndTypeAndLoadedForTheGpuOnly)
{
    services.gallery->answers = {std::string("photo.png")};
    int delivered = 0;
    importer->PickImage([&](std::shared_ptr<PixelImage> picture) {
        ++delivered;
        EXPECT_EQ(picture->Width(), 40);
    });
    EXPECT_TRUE(AdsManager::GoingToBackgroundForGallery) << "set before the picker opens";
    EXPECT_TRUE(importer->IsPickPending());
    // The reply comes on a later frame and not inside PickImage, which is why the pick is still
    // pending before these steps.
    ui.StepFrames(2);
    EXPECT_EQ(delivered, 1);
    EXPECT_FALSE(importer->IsPickPending());

    const auto gallery = calls.OfKind("gallery");
    // One record for the opening of the picker and one for the load of the chosen file, in that
    // order; the fields below are read by that index.
    ASSERT_EQ(gallery.size(), 2u);
    EXPECT_EQ(gallery[0].fields["title"], "Select an image");
    EXPECT_EQ(gallery[0].fields["mimeType"], "image/*");
    EXPECT_EQ(gallery[1].fields["maxSize"], -1);
    EXPECT_EQ(gallery[1].fields["readable"], false);
    EXPECT_EQ(gallery[1].fields["mipmaps"], true);
    EXPECT_EQ(gallery[1].fields["linear"], false);
    EXPECT_TRUE(Toasts().empty());
}

TEST_F(PhotoImportTest, ASecondPickTakesOverTheOnePendingCallback)
{
    services.gallery->answers = {std::string("a.png"), std::string("b.png")};
    int first = 0, second = 0;
    importer->PickImage([&](std::shared_ptr<PixelImage>) { ++first; });
    importer->PickImage([&](std::shared_ptr<PixelImage>) { ++second; });
    ui.StepFrames(2);
    // Both replies arrived: the first reached the second caller, the next found nobody.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // Two picks and two loads: the second file was loaded as well, though nobody was left to take
    // it.
    EXPECT_EQ(calls.OfKind("gallery").size(), 4u);
}

TEST_F(PhotoImportTest, CancelAndBrokenFileGiveTheirToastsAndDropTheCallback)
{
    LogCapture log;
    // An empty optional is a cancelled picker. It ends the first pick without a load, so only
    // broken.jpg reaches the loader and the error log.
    services.gallery->answers = {std::nullopt, std::string("broken.jpg")};
    int delivered = 0;
    importer->PickImage([&](std::shared_ptr<PixelImage>) { ++delivered; });
    ui.StepFrames(1);
    EXPECT_FALSE(importer->IsPickPending());
    importer->PickImage([&](std::shared_ptr<PixelImage>) { ++delivered; });
    ui.StepFrames(1);
    EXPECT_FALSE(importer->IsPickPending());
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(Toasts(), (std::vector<std::string>{"No image selected", "Failed to load image"}));
    bool logged = false;
    for (const auto& line : log.Lines())
        logged = logged || (line.level == LogLevel::Error && line.text == "Couldn't load texture from broken.jpg");
    EXPECT_TRUE(logged);
}

// A HEIC photo the platform cannot decode (a browser other than Safari) says which kind of file it
// is and what to do, after the usual toast; other kinds do not. (Every "/picked/" file fails here.)
TEST_F(PhotoImportTest, AnUnreadableHeicPhotoSaysWhatToDo)
{
    // The ending decides, in either letter case: .HEIC and .heif get the extra toast, while
    // 3-heic.jpg has the letters in its name only and gets just the usual one.
    services.gallery->answers = {std::string("/picked/1-IMG_0042.HEIC"), std::string("/picked/2-x.heif"),
        std::string("/picked/3-heic.jpg")};
    for (int i = 0; i < 3; ++i) {
        importer->PickImage([](std::shared_ptr<PixelImage>) { ADD_FAILURE() << "nothing was loaded"; });
        ui.StepFrames(1);
    }
    const std::string heic = PhotoImportFromGallery::heifNotOpened;
    EXPECT_EQ(Toasts(), (std::vector<std::string>{"Failed to load image", heic, "Failed to load image", heic,
                            "Failed to load image"}));
    EXPECT_NE(heic.find("HEIC"), std::string::npos);
}

TEST_F(PhotoImportTest, AReplyAfterTheImporterIsGoneIsDropped)
{
    services.gallery->answers = {std::string("a.png")};
    int delivered = 0;
    importer->PickImage([&](std::shared_ptr<PixelImage>) { ++delivered; });
    // The importer goes while its pick is still under way. The reply finds it gone before any load
    // starts, so the pick is the one gallery record.
    ui.scene().Destroy(&importer->Object());
    ui.StepFrames(2);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(calls.OfKind("gallery").size(), 1u) << "no load for a pick whose importer is gone";
}

// A gallery whose decodes finish only when the test says, as a slow file does natively.
class SlowGallery : public ScriptedGallery {
public:
    void LoadImageAtPathAsync(const std::string& path, const PictureLoadOptions& options,
        std::function<void(std::unique_ptr<PixelImage>)> done) override
    {
        // Captures copies, because path and options are references that may end with this call,
        // while the work runs at FinishAll. The decode itself is put off too, not only the reply.
        pending.emplace_back([this, path, options, done] { done(LoadImageAtPath(path, options)); });
    }
    void FinishAll()
    {
        // The list is taken out before it is run, so a callback that starts another load adds to a
        // fresh list instead of the one being walked; that load waits for the next FinishAll.
        auto work = std::move(pending);
        // A moved-from vector is valid but its contents are unspecified, so it is emptied by hand.
        pending.clear();
        for (auto& w : work)
            w();
    }
    std::vector<std::function<void()>> pending;
};

TEST_F(PhotoImportTest, TheLoadingIndicatorShowsWhileThePhotoDecodes)
{
    auto slow = std::make_shared<SlowGallery>();
    slow->loader = services.gallery->loader;
    slow->answers = {std::string("photo.png"), std::string("broken.jpg"), std::string("late.png")};
    // Replaces the gallery alone, so toasts still go to the services that SetUp installed. The
    // local pointer keeps the slow gallery alive to the end of the test, past the importer's
    // destruction.
    Services::SetGallery(slow);
    SceneObject& indicator = ui.scene().CreateObject("LoadingPhoto");
    indicator.SetActive(false);
    importer->loadingIndicator = &indicator;

    int delivered = 0;
    importer->PickImage([&](std::shared_ptr<PixelImage> picture) { delivered += picture != nullptr; });
    // Two frames are enough for the reply to arrive and start the load, which then stays in
    // pending until FinishAll.
    ui.StepFrames(2);
    EXPECT_TRUE(indicator.ActiveSelf()) << "shown from the pick's reply until the picture is back";
    EXPECT_EQ(delivered, 0);
    ui.StepFrames(3);
    EXPECT_TRUE(indicator.ActiveSelf());
    slow->FinishAll();
    // Checked with no frame in between: the indicator is hidden within the decode's callback.
    EXPECT_FALSE(indicator.ActiveSelf());
    EXPECT_EQ(delivered, 1);

    // A failed decode hides it too, with the failure's toast.
    importer->PickImage([&](std::shared_ptr<PixelImage>) { ++delivered; });
    ui.StepFrames(2);
    EXPECT_TRUE(indicator.ActiveSelf());
    slow->FinishAll();
    EXPECT_FALSE(indicator.ActiveSelf());
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(Toasts(), (std::vector<std::string>{"Failed to load image"}));

    // A decode that ends after the importer is gone delivers nothing.
    importer->PickImage([&](std::shared_ptr<PixelImage>) { ++delivered; });
    ui.StepFrames(2);
    // Destroyed with its decode still pending, so the callback run by FinishAll finds no importer
    // and must not reach the caller.
    ui.scene().Destroy(&importer->Object());
    ui.StepFrames(1);
    slow->FinishAll();
    EXPECT_EQ(delivered, 1);
}

// The editor's shell in small: a canvas with the user image, a sticker and text containers, a
// delete target, the gesture controller, the panel and the drop test.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.Install();
        Scene& scene = ui.scene();
        // Fields first, then Awake, as a scene builder has it.
        Scene::BuildScope build(scene);
        ui.canvasObject->AddComponent<GraphicRaycaster>();
        haptics = &scene.CreateObject("Haptics").AddComponent<Haptics>();
        bg = ui.CreateElement("Background", {1000, 1000}, {0, 0}).GetComponent<Image>();
        user = &scene.CreateObject("UserImageContainer", ui.canvasObject);
        user->Rect().sizeDelta = {400, 400};
        userImage = &user->AddComponent<RawImage>();
        fg = ui.CreateElement("Foreground", {1000, 1000}, {0, 0}).GetComponent<Image>();
        stickers = &ui.scene().CreateObject("StickersContainer", ui.canvasObject);
        sticker = &ui.scene().CreateObject("Sticker", stickers);
        sticker->AddComponent<RawImage>();
        texts = &ui.scene().CreateObject("TextContainer", ui.canvasObject);
        text = &ui.scene().CreateObject("Label", texts);
        text->AddComponent<RawImage>();
        deleteArea = &ui.CreateElement("DeleteArea", {300, 200}, {0, -800});
        bin = &ui.CreateElement("DeleteTarget", {150, 150}, {0, 0}, deleteArea);

        SceneObject& holder = scene.CreateObject("Controller");
        controller = &holder.AddComponent<TouchImageController>();
        prominent = &scene.CreateObject("Prominent").AddComponent<UserImageProminent>();
        // The dimming gets the background, the foreground and the sticker container, but neither
        // the user image nor the text container, and so leaves those two at full colour.
        prominent->bgImage = bg;
        prominent->fgImage = fg;
        prominent->stickersContainer = stickers;
        prominent->darkColor = Color(0.5f, 0.5f, 0.5f, 1);
        panel = &scene.CreateObject("ToolsPanel").AddComponent<ToolsPanel>();
        panel->touchImageController = controller;
        panel->userImage = userImage;
        panel->deleteArea = deleteArea;
        panel->userImageProminent = prominent;
        drop = &scene.CreateObject("DeleteDropDetect").AddComponent<DeleteDropDetect>();
        drop->toolDelete = bin;
        drop->_raycaster = ui.canvasObject->GetComponent<GraphicRaycaster>();
        // Hidden as the last act of the build. The bin is its child, so it cannot be hit until a
        // drag starts or a test shows the area.
        deleteArea->SetActive(false);
    }
    void TearDown() override { Services::Reset(); }

    Vector2 BinCentre() const { return bin->Rect().ScreenPoint(); }
    // One frame's touches for the drop test, as the input would list them.
    static TouchSample Touch(int finger, Vector2 at, TouchStage stage)
    {
        TouchSample t;
        t.fingerId = finger;
        t.position = at;
        t.stage = stage;
        return t;
    }

    UiFixture ui;
    ScriptedServices services;
    ServiceCallCapture calls;
    Haptics* haptics = nullptr;
    Image* bg = nullptr;
    Image* fg = nullptr;
    SceneObject* user = nullptr;
    RawImage* userImage = nullptr;
    SceneObject* stickers = nullptr;
    SceneObject* sticker = nullptr;
    SceneObject* texts = nullptr;
    SceneObject* text = nullptr;
    SceneObject* deleteArea = nullptr;
    SceneObject* bin = nullptr;
    TouchImageController* controller = nullptr;
    UserImageProminent* prominent = nullptr;
    ToolsPanel* panel = nullptr;
    DeleteDropDetect* drop = nullptr;
};

TEST_F(ShellTest, ToolChoicesFollowTheEraserTheTargetAndThePicture)
{
    EXPECT_TRUE(panel->CanSelectTool("MoveRotate"));
    controller->SetImageRect(&user->Rect());
    EXPECT_FALSE(panel->CanSelectTool("MoveRotate")) << "a layer is already the gesture target";
    controller->SetImageRect(nullptr);

    EXPECT_FALSE(panel->CanSelectTool("Eraser"));
    EXPECT_TRUE(panel->CanSelectTool("Crop"));
    userImage->texture = Picture(8, 8);
    EXPECT_TRUE(panel->CanSelectTool("Eraser"));
    const auto toasts = calls.OfKind("toast");
    ASSERT_EQ(toasts.size(), 1u) << "only the refused eraser speaks";
    EXPECT_EQ(toasts[0].fields["text"], "You have not selected any image yet");
    EXPECT_EQ(ToolsPanel::Instance.Get(), panel);
}

TEST_F(ShellTest, DragEventsShowTheDeleteAreaAndRememberTheLayer)
{
    controller->OnDraggingStart.Invoke(*sticker);
    EXPECT_TRUE(deleteArea->ActiveSelf());
    EXPECT_EQ(panel->GetPossibleDeleteObject(), sticker);
    controller->OnDraggingEnd.Invoke(*sticker);
    EXPECT_FALSE(deleteArea->ActiveSelf());
    // DeleteDropDetect goes by this recorded layer, as its error for a missing one shows, so the
    // record has to outlive the end of the drag.
    EXPECT_EQ(panel->GetPossibleDeleteObject(), sticker) << "kept after the drag";
}

TEST_F(ShellTest, ProminenceDimsBackgroundForegroundAndStickersOnly)
{
    prominent->MakeProminent();
    EXPECT_EQ(bg->color, prominent->darkColor);
    EXPECT_EQ(fg->color, prominent->darkColor);
    EXPECT_EQ(sticker->GetComponent<RawImage>()->color, prominent->darkColor);
    EXPECT_EQ(userImage->color, Color::White());
    EXPECT_EQ(text->GetComponent<RawImage>()->color, Color::White());
    prominent->BackToNormal();
    EXPECT_EQ(bg->color, Color(1, 1, 1, 1));
    EXPECT_EQ(sticker->GetComponent<RawImage>()->color, Color(1, 1, 1, 1));
}

TEST_F(ShellTest, DropOnTheBinDestroysAStickerWithAMediumHaptic)
{
    // Starting a drag does both things a drop needs: it shows the delete area and records the
    // sticker as the layer to delete.
    controller->OnDraggingStart.Invoke(*sticker);
    const Vector2 at = BinCentre();
    // Only the first touch counts: another finger lifted over the bin does nothing.
    const TouchSample otherFinger[] = {Touch(0, {10, 10}, TouchStage::Moved), Touch(1, at, TouchStage::Ended)};
    drop->Step(otherFinger);
    const TouchSample stillDown[] = {Touch(0, at, TouchStage::Moved)};
    drop->Step(stillDown);
    EXPECT_FALSE(sticker->IsBeingDestroyed());
    EXPECT_TRUE(calls.OfKind("haptic").empty());

    // The same finger at the same place, now with the stage Ended: the stage is what turns
    // hovering over the bin into a drop.
    const TouchSample lift[] = {Touch(0, at, TouchStage::Ended)};
    drop->Step(lift);
    EXPECT_TRUE(sticker->IsBeingDestroyed());
    const auto haptic = calls.OfKind("haptic");
    ASSERT_EQ(haptic.size(), 1u);
    EXPECT_EQ(haptic[0].fields["type"], "MediumImpact");
}

TEST_F(ShellTest, DropOfTheUserImageEmptiesItAndTheEraserRefusesAfterwards)
{
    userImage->texture = Picture(8, 8);
    controller->OnDraggingStart.Invoke(*user);
    const TouchSample lift[] = {Touch(0, BinCentre(), TouchStage::Ended)};
    drop->Step(lift);
    EXPECT_FALSE(user->IsBeingDestroyed()) << "kept for the next photo";
    // The user image is emptied in place, with its texture cleared and the component disabled; the
    // object stays, so the panel's userImage pointer remains good for OpenEraser below.
    EXPECT_EQ(userImage->texture, nullptr);
    EXPECT_FALSE(userImage->Enabled());
    panel->OpenEraser();
    ASSERT_EQ(calls.OfKind("toast").size(), 1u);
    EXPECT_EQ(calls.OfKind("toast")[0].fields["text"], "You have not selected any image yet");
}

TEST_F(ShellTest, DropWithNoRecordedLayerLogsAndDeletesNothing)
{
    LogCapture log;
    // Shown by hand and not by a drag, so the bin can be hit while the panel has no layer
    // recorded.
    deleteArea->SetActive(true);
    const TouchSample lift[] = {Touch(0, BinCentre(), TouchStage::Ended)};
    drop->Step(lift);
    bool logged = false;
    for (const auto& line : log.Lines())
        logged = logged || (line.level == LogLevel::Error && line.text == "PossibleDeleteObject is null");
    EXPECT_TRUE(logged);
    EXPECT_TRUE(calls.OfKind("haptic").empty());
    // A lift elsewhere tests nothing and logs nothing.
    LogCapture quiet;
    const TouchSample away[] = {Touch(0, {540, 1500}, TouchStage::Ended)};
    drop->Step(away);
    EXPECT_TRUE(quiet.Lines().empty());
}

TEST_F(ShellTest, BackAsksWithTheExactDialog)
{
    panel->BackButton();
    const auto dialogs = calls.OfKind("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].fields["title"], "Go Back");
    EXPECT_EQ(dialogs[0].fields["message"], "Do you want to close the editor and go back to main menu?");
    // The reply travels by name: the pressed button's reply string goes to the method GoToMainMenu
    // on the object called ToolsPanel. Renaming either one without changing these strings would
    // cut the dialog off from the panel.
    EXPECT_EQ(dialogs[0].fields["object"], "ToolsPanel");
    EXPECT_EQ(dialogs[0].fields["method"], "GoToMainMenu");
    EXPECT_EQ(dialogs[0].fields["positiveCaption"], "Yes");
    // The reply is in lower case, unlike the caption, and GoToMainMenu accepts that spelling
    // alone.
    EXPECT_EQ(dialogs[0].fields["positiveReply"], "yes");
    EXPECT_EQ(dialogs[0].fields["negativeCaption"], "No");
    EXPECT_EQ(dialogs[0].fields["negativeReply"], "no");
    EXPECT_EQ(dialogs[0].fields["theme"], kDialogTheme);
}

TEST(ToolsPanel, OnlyExactlyYesReloadsTheScene)
{
    UiFixture ui;
    int builds = 0;
    // The builder runs again at each load of scene 0, so builds counts the loads: 1 after
    // LoadSceneNow and 2 after the accepted reply.
    ui.engine.RegisterScene(0, "editor", [&](Scene& scene) {
        ++builds;
        scene.CreateObject("ToolsPanel").AddComponent<ToolsPanel>();
    });
    ui.engine.LoadSceneNow(0);
    ToolsPanel* first = ToolsPanel::Instance.Get();
    ASSERT_NE(first, nullptr);
    // Saved now because the reload destroys the first panel, after which its pointer must not be
    // used. Handles are compared at the end since a new panel could land at the old address.
    const HandleId firstId = first->Handle();
    // A capital letter, an empty reply and a trailing space each count as a refusal; a frame
    // follows each one so that a wrongly requested reload would have run and shown in builds.
    for (const char* reply : {"no", "Yes", "", "yes "}) {
        first->GoToMainMenu(reply);
        ui.StepFrames(1);
    }
    EXPECT_EQ(builds, 1);
    first->GoToMainMenu("yes");
    ui.StepFrames(1);
    EXPECT_EQ(builds, 2);
    ASSERT_NE(ToolsPanel::Instance.Get(), nullptr);
    EXPECT_FALSE(ToolsPanel::Instance->Handle() == firstId) << "the reload's panel takes over";
}

} // namespace
} // namespace studio
