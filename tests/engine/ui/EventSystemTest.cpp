/*
 * Checks how pointer input travels through the UI: which element is hit, which handler up the
 * parent chain gets each event, and when a press becomes a click, a drag or a hover. Small
 * recorder components note what they receive, and the tests compare that record with the expected
 * sequence. Later tests put Button and ScrollView on the same path to check their listeners, tint,
 * clipping and gliding. Screens are 1000 x 1000 pixels with the canvas centred on (500, 500).
 */
#include "UiFixture.h"

#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiDrawList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace studio {
namespace {

using test::UiFixture;

// Records the pointer events it receives, with the object the pointer was over.
class PointerRecorder : public Component,
                        public PointerDownHandler,
                        public PointerUpHandler,
                        public PointerClickHandler,
                        public BeginDragHandler,
                        public DragHandler,
                        public EndDragHandler {
public:
    // Names are kept as strings, so an entry does not depend on the object it mentions. "over" is
    // empty when the pointer was over nothing.
    struct Entry {
        std::string event;
        std::string over;
        Vector2 position;
        uint64_t frame;
    };
    std::vector<Entry> log;

    void OnPointerDown(const PointerEventData& d) override { Add("down", d); }
    void OnPointerUp(const PointerEventData& d) override { Add("up", d); }
    void OnPointerClick(const PointerEventData& d) override { Add("click", d); }
    void OnBeginDrag(const PointerEventData& d) override { Add("begin", d); }
    void OnDrag(const PointerEventData& d) override { Add("drag", d); }
    void OnEndDrag(const PointerEventData& d) override { Add("end", d); }

    // Joins the event names with single spaces, so a test can compare a whole sequence with one
    // string such as "down up click".
    std::string Events() const
    {
        std::string s;
        for (const auto& e : log)
            s += (s.empty() ? "" : " ") + e.event;
        return s;
    }

private:
    void Add(const char* event, const PointerEventData& d)
    {
        log.push_back({event, d.CurrentObject() ? d.CurrentObject()->Name() : "", d.position, Time::frameCount()});
    }
};

// Handles pointer-down and nothing else, so the other events have to pass it by on their way up.
// It also serves as a plain component where a test just needs one.
class DownOnly : public Component, public PointerDownHandler {
public:
    int downs = 0;
    void OnPointerDown(const PointerEventData&) override { ++downs; }
};

// Keeps the order of the hits, since that order is what the tests check.
std::vector<std::string> Names(const std::vector<RaycastResult>& hits)
{
    std::vector<std::string> out;
    for (const auto& h : hits)
        out.push_back(h.Object()->Name());
    return out;
}

TEST(EventSystemTest, RaycastAllListsFrontMostFirst)
{
    UiFixture ui({1000, 1000});
    // A second canvas created later but sorted behind, and a third sorted in front.
    SceneObject& back = ui.scene().CreateObject("BackCanvas");
    // The fixture's own canvas must land between this one and the one with order 5, although both
    // were created after it.
    back.AddComponent<Canvas>().sortingOrder = -1;
    ui.CreateElement("OnBack", {100, 100}, {0, 0}, &back);
    SceneObject& front = ui.scene().CreateObject("FrontCanvas");
    front.AddComponent<Canvas>().sortingOrder = 5;
    ui.CreateElement("OnFront", {100, 100}, {0, 0}, &front);

    SceneObject& first = ui.CreateElement("First", {300, 300}, {0, 0});
    // A child lies in front of its parent, and a later sibling in front of an earlier one with its
    // children. That gives Second, ChildOfFirst, First.
    SceneObject& child = ui.CreateElement("ChildOfFirst", {50, 50}, {0, 0}, &first);
    ui.CreateElement("Second", {300, 300}, {0, 0});
    // This one is skipped by the raycast but still drawn, so the two lists below differ here.
    // Inactive is in neither, and Elsewhere is drawn but does not cover the tested point.
    ui.CreateElement("NotATarget", {300, 300}, {0, 0}).GetComponent<Image>()->raycastTarget = false;
    ui.CreateElement("Inactive", {300, 300}, {0, 0}).SetActive(false);
    ui.CreateElement("Elsewhere", {10, 10}, {300, 300});
    (void)child;

    EXPECT_EQ(Names(ui.eventSystem->RaycastAll({500, 500})),
              (std::vector<std::string>{"OnFront", "Second", "ChildOfFirst", "First", "OnBack"}));

    // The draw order is the same list, back to front.
    std::vector<std::string> drawn;
    for (const auto& canvas : CollectDrawList(ui.scene()))
        for (const auto& g : canvas.graphics)
            drawn.push_back(g.graphic->Object().Name());
    EXPECT_EQ(drawn, (std::vector<std::string>{"OnBack", "First", "ChildOfFirst", "Second", "NotATarget", "Elsewhere",
                                               "OnFront"}));
}

TEST(EventSystemTest, EventsBubbleToTheFirstParentThatHandlesThem)
{
    UiFixture ui({1000, 1000});
    SceneObject& grandparent = ui.CreateElement("Grandparent", {400, 400}, {0, 0});
    // Only the outermost element records; Parent takes just pointer-down and Leaf handles nothing,
    // so each event has to find its own way up.
    auto& outer = grandparent.AddComponent<PointerRecorder>();
    SceneObject& parent = ui.CreateElement("Parent", {300, 300}, {0, 0}, &grandparent);
    auto& downOnly = parent.AddComponent<DownOnly>();
    ui.CreateElement("Leaf", {100, 100}, {0, 0}, &parent);

    ui.Press({500, 500});
    ui.MoveTo({560, 500}, 3);
    ui.Release();
    EXPECT_EQ(downOnly.downs, 1) << "the nearest handler of pointer-down takes it";
    // The first drag step sends both begin and drag, hence one begin and three drags. The release
    // at x 560 is past Leaf's edge at 550 but still over Parent, and clicks from either end up at
    // Grandparent, so the click is sent.
    EXPECT_EQ(outer.Events(), "begin drag drag drag up click end")
        << "the other events go further up, to the first object that handles each";
    ASSERT_FALSE(outer.log.empty());
    EXPECT_EQ(outer.log.front().over, "Leaf") << "the data names the hit object, not the handler";
}

// Stands for gesture code that runs in Update and needs the press already handled.
class GestureStep : public Component {
public:
    // Must be set before a touch begins, because Update uses it without a check.
    DownOnly* selection = nullptr;
    // Stays -1 if no Began stage was seen, which differs from 0, meaning that this Update ran
    // before the press was handled.
    int downsSeenAtBegan = -1;

protected:
    void Update() override
    {
        // Samples the count only in the frame where a single touch begins; a later frame would
        // show the press as handled whatever the order.
        if (Input::touchCount() == 1 && Input::GetTouch(0).stage == TouchStage::Began)
            downsSeenAtBegan = selection->downs;
    }
};

TEST(EventSystemTest, APressIsHandledBeforeOtherUpdatesOfTheSameFrame)
{
    UiFixture ui({1000, 1000});
    // Created before the fixture's event system would be even better; here the gesture component
    // is created last but the event system must win by execution order alone, so make the gesture
    // component older than a fresh event system.
    ui.scene().Destroy(&ui.eventSystem->Object());
    ui.StepFrames(1);
    auto& gesture = ui.scene().CreateObject("Gesture").AddComponent<GestureStep>();
    SceneObject& layer = ui.CreateElement("Layer", {200, 200}, {0, 0});
    gesture.selection = &layer.AddComponent<DownOnly>();
    // The fixture's pointer is replaced too, because the event system it named has been destroyed.
    ui.eventSystem = &ui.scene().CreateObject("EventSystem").AddComponent<EventSystem>();
    // Confirms the premise: by creation order alone the gesture would update first, so only
    // execution order can make the test pass.
    ASSERT_LT(gesture.CreationOrder(), ui.eventSystem->CreationOrder());
    ui.StepFrames(1);

    ui.Press({500, 500});
    EXPECT_EQ(gesture.downsSeenAtBegan, 1);
}

TEST(EventSystemTest, ClickNeedsReleaseOverTheSameTargetAndNoOtherFinger)
{
    UiFixture ui({1000, 1000});
    SceneObject& target = ui.CreateElement("Target", {200, 200}, {0, 0});
    auto& recorder = target.AddComponent<PointerRecorder>();
    // Target covers x 400..600 and Other x 750..850, so the move to 800 ends over a different
    // element.
    ui.CreateElement("Other", {100, 100}, {300, 0});

    ui.Tap({500, 500});
    EXPECT_EQ(recorder.Events(), "down up click");

    recorder.log.clear();
    ui.Press({500, 500});
    ui.MoveTo({800, 500});
    ui.Release();
    // The drag and the up still go to the pressed target, even with the pointer elsewhere; only
    // the click is withheld.
    EXPECT_EQ(recorder.Events(), "down begin drag up end") << "released over another element: no click";

    recorder.log.clear();
    ui.Press({500, 500}, 0);
    ui.Press({520, 520}, 1);
    ui.Release(1);
    ui.Release(0);
    // Both fingers press and release over the same target without moving, so the second finger
    // alone is what suppresses the clicks.
    EXPECT_EQ(recorder.Events(), "down down up up") << "each finger presses, but a two-finger press is a gesture, not a tap";

    recorder.log.clear();
    ui.Press({500, 500});
    Input::CancelAllTouches();
    ui.StepFrames(1);
    // The up is still sent on a cancel, so a handler that reacted to the down gets its matching
    // end.
    EXPECT_EQ(recorder.Events(), "down up") << "a canceled touch does not click";
}

TEST(EventSystemTest, MouseDrivesItsOwnPointerUnlessItIsTheFinger)
{
    UiFixture ui({1000, 1000});
    auto& recorder = ui.CreateElement("Target", {200, 200}, {0, 0}).AddComponent<PointerRecorder>();
    Input::FeedMouseMove(500, 500);
    // Down and up are both fed before a frame runs; a click that short must not be lost.
    Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Down);
    Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Up);
    ui.StepFrames(2);
    EXPECT_EQ(recorder.Events(), "down up click");

    recorder.log.clear();
    // From here the mouse acts as touch 0. If it also kept driving its own pointer, the sequence
    // below would appear twice.
    Input::SetMouseAsFinger(MouseAsFinger::On);
    Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Down);
    Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Up);
    ui.StepFrames(2);
    EXPECT_EQ(recorder.Events(), "down up click") << "once, through touch 0, not twice";
}

TEST(ButtonTest, RemovingCodeListenersKeepsSceneBoundOnes)
{
    UiFixture ui({1000, 1000});
    SceneObject& object = ui.CreateElement("Button", {200, 100}, {0, 0});
    auto& button = object.AddComponent<Button>();
    std::vector<std::string> calls;
    // A scene binding by name, as the scene builder authors it.
    auto& handler = ui.scene().CreateObject("Handler").AddComponent<DownOnly>();
    // The binding refers to this method by its name, and "menu" is handed over as its argument on
    // each click.
    handler.RegisterMethod("Open", [&](const std::string& arg) { calls.push_back("scene:" + arg); });
    button.onClick.AddPersistentCall(&handler, "Open", "menu");
    // The id is kept so that this one listener can be removed without touching the other.
    const SubscriptionId a = button.onClick.AddListener([&] { calls.push_back("code a"); });
    button.onClick.AddListener([&] { calls.push_back("code b"); });

    ui.Tap({500, 500});
    EXPECT_EQ(calls, (std::vector<std::string>{"scene:menu", "code a", "code b"}));

    calls.clear();
    button.onClick.RemoveListener(a);
    ui.Tap({500, 500});
    EXPECT_EQ(calls, (std::vector<std::string>{"scene:menu", "code b"}));

    calls.clear();
    // Removes listeners added from code only; the persistent call stays and remains counted.
    button.onClick.RemoveAllListeners();
    ui.Tap({500, 500});
    EXPECT_EQ(calls, (std::vector<std::string>{"scene:menu"}));
    EXPECT_EQ(button.onClick.PersistentListenerCount(), 1u);

    calls.clear();
    // A button that is not interactable silences the scene-bound call as well.
    button.interactable = false;
    ui.Tap({500, 500});
    EXPECT_TRUE(calls.empty());
}

TEST(ButtonTest, AHoveringMouseLightensItUntilItLeavesOrAFingerComes)
{
    UiFixture ui({1000, 1000});
    SceneObject& object = ui.CreateElement("Button", {200, 100}, {0, 0}); // x 400..600, y 450..550
    auto& button = object.AddComponent<Button>();
    Image& image = *object.GetComponent<Image>();
    // Every colour channel is below 1, so lightening can be seen, and the half-transparent alpha
    // shows that the tint leaves it alone.
    const Color base(0.2f, 0.4f, 0.8f, 0.5f);
    image.color = base;
    ui.StepFrames(1);
    EXPECT_FALSE(button.IsHovered());

    Input::FeedMouseMove(500, 500);
    ui.StepFrames(1);
    EXPECT_TRUE(button.IsHovered());
    EXPECT_GT(image.color.r, base.r);
    EXPECT_GT(image.color.b, base.b);
    EXPECT_EQ(image.color.a, base.a);
    ui.StepFrames(3); // resting over it keeps the hover, and the tint is not applied twice
    EXPECT_TRUE(button.IsHovered());
    // The tint goes one sixth of the way to white: 0.2 + 0.8 / 6 is about 0.333. Applied to its
    // own result a second time it would reach about 0.444.
    EXPECT_NEAR(image.color.r, base.r + (1 - base.r) / 6, 1e-5f);

    Input::FeedMouseMove(900, 900);
    ui.StepFrames(1);
    EXPECT_FALSE(button.IsHovered());
    // An exact comparison: the stored colour is put back, with no rounding left from the tint.
    EXPECT_EQ(image.color, base);

    // A finger on a touch screen does not hover; nor does a button that cannot be pressed.
    Input::FeedMouseMove(500, 500);
    ui.StepFrames(1);
    ui.Press({500, 500});
    // The mouse was last seen over the button, yet the touch ends the hover.
    EXPECT_FALSE(button.IsHovered());
    ui.Release();
    button.interactable = false;
    // A new movement over the button, so it is the interactable flag that has to prevent the
    // hover.
    Input::FeedMouseMove(510, 500);
    ui.StepFrames(1);
    EXPECT_FALSE(button.IsHovered());
    EXPECT_EQ(image.color, base);
}

TEST(ScrollViewTest, DragScrollsClampsGlidesAndClipsItsItems)
{
    UiFixture ui({1000, 1000});
    // With factor 2 the 200 x 100 view covers 400 x 200 pixels, and pixel distances halve when
    // turned into canvas units.
    ui.canvas->scaleFactor = 2; // 500 x 500 canvas units
    SceneObject& view = ui.CreateElement("Scroll", {200, 100}, {0, 0});
    auto& scroll = view.AddComponent<ScrollView>();
    scroll.horizontal = false;
    SceneObject& content = ui.scene().CreateObject("Content", &view);
    // Content hangs from the viewport's top edge with its pivot at its own top, so
    // anchoredPosition.y is the distance scrolled: 0 shows the start, larger values move the
    // content up.
    content.Rect().anchorMin = {0, 1};
    content.Rect().anchorMax = {1, 1};
    content.Rect().pivot = {0.5f, 1};
    content.Rect().sizeDelta = {0, 400};
    scroll.content = &content;
    SceneObject& item = ui.CreateElement("Item", {200, 50}, {0, -25}, &content);
    item.Rect().anchorMin = item.Rect().anchorMax = {0.5f, 1};
    // Spans 150 to 200 units below the top of the content, while the viewport shows only the first
    // 100.
    SceneObject& below = ui.CreateElement("Below", {200, 50}, {0, -175}, &content);
    below.Rect().anchorMin = below.Rect().anchorMax = {0.5f, 1};
    ui.StepFrames(1);

    // The viewport is 400 x 200 pixels at the screen centre; "Below" starts outside it.
    const Rect clip = scroll.ViewportClipRect();
    EXPECT_NEAR(clip.x, 300, 1e-3f);
    EXPECT_NEAR(clip.height, 200, 1e-3f);
    // The point may hit nothing or some other element; what matters is that the clipped item is
    // not the front hit.
    EXPECT_TRUE(ui.eventSystem->RaycastAll(below.Rect().ScreenPoint()).size() == 0
                || Names(ui.eventSystem->RaycastAll(below.Rect().ScreenPoint()))[0] != "Below")
        << "an item scrolled out of the viewport cannot be hit";

    ui.Press({500, 520});
    ui.MoveTo({500, 620}, 5); // 100 pixels up = 50 canvas units
    EXPECT_NEAR(content.Rect().anchoredPosition.y, 50, 1e-2f) << "follows the finger, in canvas units";
    // The target lies outside the screen, far past the end of the content, to force the clamp.
    ui.MoveTo({500, 2000}, 2);
    EXPECT_NEAR(content.Rect().anchoredPosition.y, 300, 1e-2f) << "clamped: 400 of content in a 100 viewport";
    ui.Release();
    ui.StepFrames(30);
    EXPECT_NEAR(content.Rect().anchoredPosition.y, 300, 1e-2f) << "a drag that was clamped flings nothing";

    ui.Press({500, 520});
    ui.MoveTo({500, 320}, 10);
    // 200 pixels down are 100 canvas units, so 300 goes to 200, well inside the range and with
    // room left to glide.
    EXPECT_NEAR(content.Rect().anchoredPosition.y, 200, 1e-2f);
    const float atRelease = content.Rect().anchoredPosition.y;
    ui.Release();
    EXPECT_LT(scroll.velocity.y, 0) << "still moving down after the release";
    ui.StepFrames(10);
    EXPECT_LT(content.Rect().anchoredPosition.y, atRelease - 1) << "inertia carries it on";
    ui.AdvanceSeconds(5);
    // Compared exactly: the glide has to end at zero, not go on at an ever smaller speed.
    EXPECT_EQ(scroll.velocity, Vector2(0, 0)) << "and it comes to rest";
}

TEST(ScrollViewTest, DragOnAButtonInsideScrollsInsteadOfClicking)
{
    UiFixture ui({1000, 1000});
    SceneObject& view = ui.CreateElement("Scroll", {400, 200}, {0, 0});
    auto& scroll = view.AddComponent<ScrollView>();
    // 800 high and centred 300 below the middle, its top sits at -300 + 400 = 100, level with the
    // viewport's top.
    SceneObject& content = ui.CreateElement("Content", {400, 800}, {0, -300}, &view);
    scroll.content = &content;
    // 300 above the content's centre cancels the content's own -300, so the button is at the
    // screen centre, where the press lands.
    auto& button = ui.CreateElement("Item", {100, 100}, {0, 300}, &content).AddComponent<Button>();
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    ui.StepFrames(1);

    ui.Press({500, 500});
    ui.MoveTo({500, 560}, 3);
    ui.Release();
    // The content moves along with the finger, so the release is still over the button; the click
    // has to be withheld because of the drag.
    EXPECT_EQ(clicks, 0);
    ui.StepFrames(1);
    // Taps the place the button has scrolled to, which shows that the drag left it working.
    ui.Tap(button.Rect().ScreenPoint());
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace studio
