// The editor history against a model that keeps a full copy of the composition after every step:
// a random sequence of edits of every kind, undos and redos, with the composition compared to
// the model's copy after each operation.
#include "Scripts/EditHistory.h"
#include "Scripts/EraserTool.h"
#include "Scripts/ImageFlip.h"
#include "Scripts/Movement/LayerControls.h"
#include "Scripts/SetUserImage.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace studio {
namespace {

using test::UiFixture;

// Red climbs by 3 a column and green by 5 a row, so neighbouring columns and rows differ and a
// mirrored picture has other bytes. Red wraps in a byte: column 55 with seed 199 gives 364, stored
// as 108.
std::shared_ptr<PixelImage> Pattern(int w, int h, uint8_t seed)
{
    auto image = std::make_shared<PixelImage>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->SetPixel(x, y, Color32{static_cast<uint8_t>(x * 3 + seed), static_cast<uint8_t>(y * 5), seed, 255});
    return image;
}

// Everything the edits can change, copied whole.
struct Copy {
    std::vector<std::pair<std::string, LayerTransform>> layers;
    // Backdrop and texture are compared by address, so an undo has to bring back the very same
    // object; an equal picture in another object would not pass.
    const Picture* backdrop = nullptr;
    const Texture* shown = nullptr;
    bool shownEnabled = false;
    LayerTransform photo;
    std::vector<uint8_t> working;
    bool operator==(const Copy&) const = default;
};

// The scene inside ui owns the objects and components; the raw pointers here only look at them and
// hold as long as ui does. The vector of pictures shares ownership of the three backdrops, which
// keeps them alive and their addresses distinct through a run.
struct Editor {
    UiFixture ui;
    EditHistory* history = nullptr;
    SceneObject* stickers = nullptr;
    Image* backdrop = nullptr;
    RawImage* photo = nullptr;
    EraserTool* eraser = nullptr;
    SetUserImage* placer = nullptr;
    ImageFlip* flip = nullptr;
    std::vector<std::shared_ptr<Picture>> pictures;
    int made = 0;

    Editor()
    {
        Scene& scene = ui.scene();
        history = &scene.CreateObject("EditHistory").AddComponent<EditHistory>();
        SceneObject& composition = scene.CreateObject("Composition", ui.canvasObject);
        composition.Rect().sizeDelta = {400, 600};
        backdrop = &scene.CreateObject("Background", &composition).AddComponent<Image>();
        SceneObject& user = scene.CreateObject("UserImageContainer", &composition);
        // 120 by 90 has the 4:3 shape of the 40 by 30 test pictures, so the fitter below keeps the
        // height at 90 for them. A 48 by 30 picture makes it 120 * 30 / 48 = 75.
        user.Rect().sizeDelta = {120, 90};
        photo = &user.AddComponent<RawImage>();
        user.AddComponent<AspectRatioFitter>().aspectMode = AspectMode::WidthControlsHeight;
        stickers = &scene.CreateObject("StickersContainer", &composition);
        SceneObject& controller = scene.CreateObject("UserImageController");
        placer = &controller.AddComponent<SetUserImage>();
        placer->userImage = photo;
        eraser = &controller.AddComponent<EraserTool>();
        eraser->imageToErase = photo;
        eraser->scaleFactor = 1;
        flip = &controller.AddComponent<ImageFlip>();
        flip->image = photo;
        history->eraserTool = eraser;
        for (uint8_t i = 0; i < 3; ++i)
            pictures.push_back(Picture::Whole(Pattern(8, 8, static_cast<uint8_t>(40 * i))));
        ui.StepFrames(1);
    }

    Copy Take() const
    {
        Copy c;
        for (const auto& child : stickers->Children())
            c.layers.emplace_back(child->Name(), LayerTransform::Of(child->Rect()));
        c.backdrop = backdrop->picture.get();
        c.shown = photo->texture.get();
        c.shownEnabled = photo->Enabled();
        c.photo = LayerTransform::Of(photo->Rect());
        if (const auto& w = eraser->WorkingImage())
            c.working.assign(w->Data(), w->Data() + w->ByteSize());
        return c;
    }
};

// A model of the history as full copies: one per state, a cursor at the current one.
struct FullCopies {
    // Once the starting state is pushed, cursor stays a valid index: that many states lie behind
    // the current one to undo, and size - 1 - cursor lie ahead to redo.
    std::vector<Copy> states;
    size_t cursor = 0;
    size_t maxSteps = 0;
    // Needs the starting state in place. With five states and the cursor at 2, the resize keeps
    // states 0 to 2, the new one becomes state 3 and the cursor follows it, so the two undone
    // states are lost.
    void Done(Copy c)
    {
        states.resize(cursor + 1);
        states.push_back(std::move(c));
        ++cursor;
        // There is one state more than there are steps. With a limit of 40, a 42nd state pushes
        // out the oldest, and the cursor drops from 41 to 40 to stay on the same copy.
        while (states.size() - 1 > maxSteps) {
            states.erase(states.begin());
            --cursor;
        }
    }
    void Undo() { cursor -= cursor > 0 ? 1 : 0; }
    void Redo() { cursor += cursor + 1 < states.size() ? 1 : 0; }
};

TEST(EditHistory, RandomEditsUndosAndRedosMatchAModelOfFullCopies)
{
    Editor e;
    e.history->maxSteps = 40; // the oldest steps go during the run
    FullCopies model;
    model.maxSteps = e.history->maxSteps;
    e.placer->SetImage(Pattern(40, 30, 7));
    // Placing a photo is a step as well, so the history is emptied here and the placed photo
    // becomes state 0, the look that no undo can go behind.
    e.history->Clear();
    model.states.push_back(e.Take());

    std::mt19937 random(1234);
    // Gives 0 to n - 1 and needs n above 0, which is why the layer cases test the count before
    // they pick. The fixed seed makes a failing step come back on the next run.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* names[] = {"move", "add", "remove", "backdrop", "erase", "flip", "photo", "undo", "redo", "undo run"};
    for (int step = 0; step < 300; ++step) {
        const int op = pick(10);
        SCOPED_TRACE(testing::Message() << "step " << step << ": " << names[op]);
        const size_t layerCount = e.stickers->ChildCount();
        switch (op) {
        case 0: {
            // With layers present, about two moves in three go to a sticker and the rest to the
            // photo; with none, the short circuit never reaches the pick among zero layers.
            UiRect& rect = layerCount > 0 && pick(3) > 0 ? e.stickers->Child(pick(static_cast<int>(layerCount)))->Rect()
                                                        : e.photo->Rect();
            // Has to be taken before the three changes: RecordTransform gets the rect when it
            // already holds the new values and has no other source for the old ones.
            const LayerTransform before = LayerTransform::Of(rect);
            rect.anchoredPosition += Vector2(static_cast<float>(pick(50)) - 25, static_cast<float>(pick(50)));
            rect.localScale *= 1.0f + static_cast<float>(pick(5)) * 0.1f;
            rect.Rotate({0, 0, static_cast<float>(pick(90))}, Space::Self);
            EditHistory::RecordTransform("Move", rect, before);
            model.Done(e.Take());
            break;
        }
        case 1: {
            SceneObject& layer = e.ui.scene().CreateObject("Sticker" + std::to_string(e.made++), e.stickers);
            layer.Rect().anchoredPosition = {static_cast<float>(pick(100)), 0};
            layer.AddComponent<RawImage>();
            EditHistory::RecordAdded("Add sticker", layer);
            model.Done(e.Take());
            break;
        }
        case 2:
            if (layerCount == 0)
                continue;
            // Unlike RecordAdded, which reports something already done, Remove takes the layer out
            // itself, so the copy taken next must already lack it.
            EditHistory::Remove("Delete sticker", *e.stickers->Child(pick(static_cast<int>(layerCount))));
            model.Done(e.Take());
            break;
        case 3: {
            const auto before = e.backdrop->picture;
            auto after = e.pictures[pick(3)];
            if (after == before)
                continue;
            e.backdrop->picture = after;
            // The two closures live on in the history after this block ends, so they capture by
            // value: a Ref to the image and the pictures to put into it.
            const Ref<Image> target(e.backdrop);
            EditHistory::Record("Backdrop", [target, before] { target.Get()->picture = before; },
                [target, after] { target.Get()->picture = after; });
            model.Done(e.Take());
            break;
        }
        case 4: {
            if (!e.photo->texture)
                continue;
            // Strokes at distinct spots each change the picture; each joins as its own step.
            e.eraser->Activate();
            const int strokes = 1 + pick(3);
            std::vector<Copy> after;
            for (int s = 0; s < strokes; ++s) {
                // One save opens one stroke, so the two EraseAt calls after it count as a single
                // step.
                e.eraser->SaveCurrentState();
                e.eraser->EraseAt(3 + 12 * s, 4 + pick(20), 5);
                e.eraser->EraseAt(5 + 12 * s, 6 + pick(20), 3);
                after.push_back(e.Take());
            }
            // Closing is what hands the strokes to the history. When two erase turns come in a
            // row, Activate takes the earlier strokes back, and this call has to return them along
            // with the new ones for the counts below to match the model.
            e.eraser->Deactivate();
            for (Copy& c : after)
                model.Done(std::move(c));
            break;
        }
        case 5:
            if (!e.photo->texture)
                continue;
            if (pick(2))
                e.flip->FlipHorizontal();
            else
                e.flip->FlipVertical();
            model.Done(e.Take());
            break;
        case 6:
            e.placer->SetImage(Pattern(40 + 8 * pick(3), 30, static_cast<uint8_t>(pick(200))));
            model.Done(e.Take());
            break;
        case 7:
            e.history->Undo();
            model.Undo();
            break;
        case 8:
            e.history->Redo();
            model.Redo();
            break;
        case 9:
            for (int n = pick(8); n > 0; --n) {
                e.history->Undo();
                model.Undo();
            }
            break;
        }
        ASSERT_EQ(e.history->UndoCount(), model.cursor);
        ASSERT_EQ(e.history->RedoCount(), model.states.size() - 1 - model.cursor);
        ASSERT_TRUE(e.Take() == model.states[model.cursor]);
        e.ui.StepFrames(1); // removed layers whose steps were dropped are destroyed here
    }
}

TEST(EditHistory, TheOpenEraserKeepsItsOwnUndoAndOnlyItsSurvivingStrokesJoin)
{
    Editor e;
    e.placer->SetImage(Pattern(40, 30, 7));
    e.history->Clear();
    const Copy placed = e.Take();
    e.eraser->Activate();
    for (int s = 0; s < 3; ++s) {
        e.eraser->SaveCurrentState();
        e.eraser->EraseAt(5 + 12 * s, 10, 7);
    }
    const Copy three = e.Take();
    // The editor's Undo is the eraser's while it is open: four entries (the opening look and
    // one a stroke), the first undo restoring the look before the third stroke.
    EXPECT_EQ(e.eraser->UndoCount(), 4u);
    e.history->Undo();
    EXPECT_EQ(e.eraser->UndoCount(), 3u);
    EXPECT_EQ(e.eraser->RedoCount(), 1u);
    EXPECT_EQ(e.history->UndoCount(), 0u) << "nothing joined yet";
    const Copy two = e.Take();
    EXPECT_FALSE(two == three);
    // Three entries are left on the eraser's undo side: the opening look and one for each
    // surviving stroke. The opening look is not a stroke, so two steps join.
    e.eraser->Deactivate();
    // Two strokes survived: two steps, walked by the editor history now.
    ASSERT_EQ(e.history->UndoCount(), 2u);
    EXPECT_EQ(e.history->UndoName(), "Erase");
    e.history->Undo();
    e.history->Undo();
    EXPECT_TRUE(e.Take() == placed);
    e.history->Redo();
    e.history->Redo();
    EXPECT_TRUE(e.Take() == two);
    EXPECT_FALSE(e.history->CanRedo()) << "the stroke undone inside the eraser is gone";
}

// Closed, the strokes are editor steps; opened again with nothing done in between, the eraser's
// own stacks go on exactly where they were (undone strokes redoable, the opening entry kept).
// With an edit in between they stay editor steps and the eraser starts at the current look.
TEST(EditHistory, AReopenedEraserGoesOnWithItsOwnStacksUnlessSomethingCameBetween)
{
    for (const bool editBetween : {false, true}) {
        SCOPED_TRACE(editBetween ? "edit between" : "nothing between");
        Editor e;
        e.placer->SetImage(Pattern(40, 30, 7));
        e.history->Clear();
        const Copy placed = e.Take();
        e.eraser->Activate();
        e.eraser->SaveCurrentState();
        e.eraser->EraseAt(5, 10, 7);
        const Copy one = e.Take();
        e.eraser->SaveCurrentState();
        e.eraser->EraseAt(25, 10, 7);
        e.eraser->SaveCurrentState();
        e.eraser->EraseAt(35, 20, 7);
        e.eraser->Undo();
        const Copy two = e.Take();
        e.eraser->Deactivate();
        ASSERT_EQ(e.history->UndoCount(), 2u);
        ASSERT_FALSE(e.history->CanRedo());
        if (editBetween) {
            // The flip and its undo leave the look as it was, yet they count as something in
            // between: it is the history that has moved on, not the picture.
            e.flip->FlipHorizontal();
            e.history->Undo();
        }
        e.eraser->Activate();
        if (!editBetween) {
            EXPECT_EQ(e.history->UndoCount(), 0u) << "the strokes went back to the eraser";
            EXPECT_EQ(e.eraser->UndoCount(), 3u);
            EXPECT_EQ(e.eraser->RedoCount(), 1u);
            // From two strokes the redo gives three, then the undos go to two, to one and to the
            // bare photo, which uses up the stroke entries and leaves the opening look.
            e.eraser->Redo();
            EXPECT_FALSE(e.Take() == two) << "the stroke undone before closing comes back";
            e.eraser->Undo();
            e.eraser->Undo();
            EXPECT_TRUE(e.Take() == one);
            e.eraser->Undo();
            EXPECT_TRUE(e.Take() == placed);
            e.eraser->Deactivate();
            ASSERT_EQ(e.history->UndoCount(), 0u);
            EXPECT_EQ(e.history->RedoCount(), 0u) << "nothing survived on the undo side";
        } else {
            // The single entry is the look at opening, with both strokes already in it, so the
            // eraser cannot undo them by itself here.
            EXPECT_EQ(e.eraser->UndoCount(), 1u);
            EXPECT_EQ(e.eraser->RedoCount(), 0u);
            EXPECT_TRUE(e.Take() == two);
            e.eraser->Deactivate();
            ASSERT_EQ(e.history->UndoCount(), 2u) << "the strokes are still editor steps";
            e.history->Undo();
            e.history->Undo();
            EXPECT_TRUE(e.Take() == placed);
        }
    }
}

TEST(EditHistory, AnEditWhileTheEraserIsOpenComesAfterItsStrokes)
{
    Editor e;
    e.placer->SetImage(Pattern(40, 30, 7));
    e.history->Clear();
    e.eraser->Activate();
    e.eraser->SaveCurrentState();
    e.eraser->EraseAt(10, 10, 9);
    const Copy erased = e.Take();
    // Flipping with the eraser open first brings the pending stroke into the history, so the count
    // is 2 before the eraser closes, and closing must not add the stroke again.
    e.flip->FlipHorizontal();
    ASSERT_EQ(e.history->UndoCount(), 2u);
    e.eraser->Deactivate();
    e.history->Undo();
    EXPECT_TRUE(e.Take() == erased);
    EXPECT_EQ(e.history->UndoName(), "Erase");
}

// The layer frame's buttons: send back / bring forward and delete are steps like any other.
TEST(EditHistory, ReorderingAndDeletingALayerAreStepsThatWalkBack)
{
    Editor e;
    std::vector<SceneObject*> layers;
    for (const char* name : {"a", "b", "c"}) {
        layers.push_back(&e.ui.scene().CreateObject(name, e.stickers));
        layers.back()->SetTag("Sticker");
    }
    const auto order = [&] {
        std::string names;
        for (const auto& child : e.stickers->Children())
            names += child->Name();
        return names;
    };
    // An offset of 1 moves a layer one place towards the end of the child list, which is the
    // front: abc turns into bac.
    LayerControls::Reorder(*layers[0], 1);
    LayerControls::Reorder(*layers[2], 1); // already in front: no step
    EXPECT_EQ(order(), "bac");
    LayerControls::Delete(*layers[1]);
    e.ui.StepFrames(1);
    EXPECT_EQ(order(), "ac");
    ASSERT_EQ(e.history->UndoCount(), 2u);
    EXPECT_EQ(e.history->UndoName(), "Delete sticker");
    e.history->Undo();
    EXPECT_EQ(order(), "bac");
    e.history->Undo();
    EXPECT_EQ(order(), "abc");
    e.history->Redo();
    e.history->Redo();
    e.ui.StepFrames(1);
    EXPECT_EQ(order(), "ac");
    // A new edit drops the undone side for good; the deleted layer goes with it.
    e.history->Undo();
    const Ref<SceneObject> kept(layers[1]);
    // The undo has brought bac back, with the delete waiting on the redo side. This move to abc
    // drops that delete, and b must outlive it because it is in the composition again.
    LayerControls::Reorder(*layers[0], -1);
    e.ui.StepFrames(1);
    EXPECT_TRUE(kept.Get()) << "the delete was undone, so the layer is back in the composition";
    EXPECT_EQ(order(), "abc");
}

TEST(EditHistory, NothingIsRecordedWhileSuspendedOrWhileAStepIsWalked)
{
    Editor e;
    SceneObject& layer = e.ui.scene().CreateObject("Sticker", e.stickers);
    {
        // Recording is off until the closing brace destroys this guard; the move itself still
        // happens.
        EditHistory::Suspend quiet(e.history);
        const LayerTransform before = LayerTransform::Of(layer.Rect());
        layer.Rect().anchoredPosition = {5, 5};
        EditHistory::RecordTransform("Move", layer.Rect(), before);
    }
    EXPECT_EQ(e.history->UndoCount(), 0u);
    // A step whose undo records an edit of its own must not grow the history.
    EditHistory::Record("Nested", [&] { EditHistory::RecordAdded("Add", layer); }, [] {});
    // Undo runs the first closure, whose RecordAdded must be ignored: if it counted, it would be a
    // new step, leaving one to undo and cutting off the redo of Nested.
    e.history->Undo();
    EXPECT_EQ(e.history->UndoCount(), 0u);
    EXPECT_EQ(e.history->RedoCount(), 1u);
}

} // namespace
} // namespace studio
