// The eraser's undo, redo and reset, played as one table: each row a sequence of operations with
// the entry counts and the look expected after each, checked in lockstep against a model that
// keeps full captures on two stacks, as the history is meant to behave.
#include "Scripts/EraserTool.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace studio {
namespace {

using Pixels = std::vector<uint8_t>;

Pixels Of(const PixelImage& image) { return Pixels(image.Data(), image.Data() + image.ByteSize()); }

// Stacks of full captures.
struct FullCaptureModel {
    // The newest entry is at the back. Undo and Redo move the current picture across, so together
    // the stacks keep their total; Save adds one entry and empties redo.
    std::vector<Pixels> undo, redo;
    Pixels current;
    // Taken by value, so passing the model's own current picture works. The picture is stored once
    // straight away, which is why the undo count starts at 1 and not 0.
    void Initialize(Pixels image)
    {
        current = std::move(image);
        undo.clear();
        redo.clear();
        undo.push_back(current);
    }
    // Called before the change: the entry is the picture to come back to.
    void Save()
    {
        undo.push_back(current);
        redo.clear();
    }
    void Undo()
    {
        if (undo.empty())
            return;
        redo.push_back(current);
        current = undo.back();
        undo.pop_back();
    }
    void Redo()
    {
        if (redo.empty())
            return;
        undo.push_back(current);
        current = redo.back();
        redo.pop_back();
    }
};

enum class Op { Init, Stroke, Stamps, Undo, Redo, Reset, GrowAndReset };
// What the picture looks like after an operation.
constexpr int kFresh = -1;     // as right after the first initialisation
constexpr int kUnchanged = -2; // as before this operation
// Matches none of the look checks, so only the counts and the model comparison apply.
constexpr int kAnything = -3;  // only the model decides
// k >= 0: as right after stroke k (counted from 0 in the row).

struct Step {
    Op op;
    size_t undo;
    size_t redo;
    int look;
};

struct HistoryCase {
    const char* name;
    std::vector<Step> steps;
};

class EraserHistoryFixture {
public:
    EraserHistoryFixture()
    {
        SceneObject& o = ui.CreateElement("UserImage", {256, 192}, {0, 0});
        image = &o.AddComponent<RawImage>();
        auto source = std::make_shared<PixelImage>(128, 96);
        std::mt19937 rng(1);
        // Fixed-seed noise from 1 to 255: the same source in every run, with no zero byte, and
        // varied enough that pixels restored to the wrong place show up.
        for (size_t i = 0; i < source->ByteSize(); ++i)
            source->Data()[i] = static_cast<uint8_t>(rng() % 255 + 1);
        image->texture = source;
        eraser = &o.AddComponent<EraserTool>();
        eraser->imageToErase = image;
    }

    void Stamps(int count)
    {
        const PixelImage& working = *eraser->WorkingImage();
        for (int i = 0; i < count; ++i) {
            // Both ends are included, so at a width of 150 the first value runs from -3 to 153;
            // positions may fall outside the picture, and the third value may be 0.
            std::uniform_int_distribution<int> px(-3, working.Width() + 3), py(-3, working.Height() + 3), pd(0, 12);
            eraser->EraseAt(px(rng), py(rng), pd(rng));
        }
    }

    test::UiFixture ui;
    RawImage* image = nullptr;
    EraserTool* eraser = nullptr;
    std::mt19937 rng{77};
};

TEST(EraserHistory, UndoRedoResetBehaveAsFullCaptures)
{
    // The counts follow from the extra entry made at initialisation. With P the first picture and
    // S the stroked one: Init stores P (1, 0), Stroke stores P again and shows S (2, 0), Undo
    // shows P (1, 1), a second Undo shows P once more (0, 2), and a third finds nothing. That is
    // why the second undo lowers the count but leaves the look alone.
    const std::vector<HistoryCase> cases = {
        {"before any initialisation undo and redo do nothing",
         {{Op::Undo, 0, 0, kAnything}, {Op::Redo, 0, 0, kAnything}}},
        {"one stroke: two undos restore the picture, a third does nothing; redo twice brings it back",
         {{Op::Init, 1, 0, kFresh},
          {Op::Stroke, 2, 0, 0},
          {Op::Undo, 1, 1, kFresh},
          {Op::Undo, 0, 2, kFresh},
          {Op::Undo, 0, 2, kUnchanged},
          {Op::Redo, 1, 1, kUnchanged},
          {Op::Redo, 2, 0, 0},
          {Op::Redo, 2, 0, kUnchanged}}},
        {"undo then a new stroke empties redo",
         {{Op::Init, 1, 0, kFresh},
          {Op::Stroke, 2, 0, 0},
          {Op::Undo, 1, 1, kFresh},
          {Op::Stroke, 2, 0, 1},
          {Op::Redo, 2, 0, kUnchanged},
          {Op::Undo, 1, 1, kFresh},
          {Op::Redo, 2, 0, 1}}},
        {"reset keeps the erased look and undo right after it changes nothing",
         {{Op::Init, 1, 0, kFresh},
          {Op::Stroke, 2, 0, 0},
          {Op::Stroke, 3, 0, 1},
          {Op::Reset, 1, 0, kUnchanged},
          {Op::Undo, 0, 1, kUnchanged},
          {Op::Redo, 1, 0, kUnchanged},
          {Op::Stroke, 2, 0, 2},
          {Op::Undo, 1, 1, 1}}},
        {"undo and redo alternate any number of times",
         {{Op::Init, 1, 0, kFresh},
          {Op::Stroke, 2, 0, 0},
          {Op::Stroke, 3, 0, 1},
          {Op::Stroke, 4, 0, 2},
          {Op::Undo, 3, 1, 1},
          {Op::Redo, 4, 0, 2},
          {Op::Undo, 3, 1, 1},
          {Op::Undo, 2, 2, 0},
          {Op::Undo, 1, 3, kFresh},
          {Op::Undo, 0, 4, kFresh},
          {Op::Redo, 1, 3, kUnchanged},
          {Op::Redo, 2, 2, 0},
          {Op::Redo, 3, 1, 1},
          {Op::Redo, 4, 0, 2},
          {Op::Redo, 4, 0, kUnchanged}}},
        {"stamps after an undo in the middle of a stroke keep both neighbours right",
         {{Op::Init, 1, 0, kFresh},
          {Op::Stroke, 2, 0, 0},
          {Op::Stroke, 3, 0, 1},
          {Op::Undo, 2, 1, 0},
          {Op::Stamps, 2, 1, kAnything},
          {Op::Redo, 3, 0, kAnything},
          {Op::Undo, 2, 1, kAnything},
          {Op::Undo, 1, 2, kAnything},
          {Op::Undo, 0, 3, kAnything},
          {Op::Redo, 1, 2, kAnything},
          {Op::Redo, 2, 1, kAnything},
          {Op::Redo, 3, 0, kAnything}}},
        {"a new initialisation discards the history",
         {{Op::Init, 1, 0, kFresh},
          {Op::Stroke, 2, 0, 0},
          {Op::Undo, 1, 1, kFresh},
          {Op::Init, 1, 0, kFresh},
          {Op::Redo, 1, 0, kUnchanged},
          {Op::Undo, 0, 1, kUnchanged}}},
        {"a reset after the element grew starts over at the new size",
         {{Op::Init, 1, 0, kFresh},
          {Op::Stroke, 2, 0, 0},
          {Op::GrowAndReset, 1, 0, kAnything},
          {Op::Undo, 0, 1, kUnchanged},
          {Op::Redo, 1, 0, kUnchanged},
          {Op::Stroke, 2, 0, 1},
          {Op::Undo, 1, 1, kAnything},
          {Op::Redo, 2, 0, 1}}},
    };

    for (const HistoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        EraserHistoryFixture f;
        FullCaptureModel model;
        Pixels fresh, before;
        std::vector<Pixels> strokes;
        for (size_t n = 0; n < c.steps.size(); ++n) {
            const Step& s = c.steps[n];
            SCOPED_TRACE("step " + std::to_string(n));
            const auto& working = f.eraser->WorkingImage();
            // Copied before the operation, which may change the image in place; there is no image
            // until the first Init.
            before = working ? Of(*working) : Pixels{};
            switch (s.op) {
            case Op::Init:
                f.eraser->InitializeTexture();
                // The baseline comes from the eraser, so the test doesn't depend on how the
                // texture is turned into the working image.
                model.Initialize(Of(*f.eraser->WorkingImage()));
                // Kept from the first Init alone, so a later Init in the same row has to bring
                // back that very picture.
                if (fresh.empty())
                    fresh = model.current;
                break;
            case Op::Stroke:
                f.eraser->SaveCurrentState();
                model.Save();
                f.Stamps(6);
                break;
            case Op::Stamps:
                // No save here, so the counts stay. The stamped picture is now the present one,
                // and a following Redo must put it, not the earlier stroke, on the undo side: (2,
                // 1) becomes (3, 0).
                f.Stamps(4);
                break;
            case Op::Undo:
                f.eraser->Undo();
                model.Undo();
                break;
            case Op::Redo:
                f.eraser->Redo();
                model.Redo();
                break;
            case Op::Reset:
                f.eraser->Reset();
                // Restarts from the model's own picture, not the eraser's, so a Reset that altered
                // a pixel would fail the comparison below.
                model.Initialize(model.current);
                break;
            case Op::GrowAndReset:
                f.image->Rect().sizeDelta = {300, 220};
                f.eraser->Reset();
                // The working image is half the element's size each way: 300 x 220 gives 150 x
                // 110.
                ASSERT_EQ(f.eraser->WorkingImage()->Width(), 150);
                ASSERT_EQ(f.eraser->WorkingImage()->Height(), 110);
                // The size has changed, so the model can't foresee the pixels and takes them from
                // the eraser.
                model.Initialize(Of(*f.eraser->WorkingImage()));
                break;
            }
            const auto& now = f.eraser->WorkingImage();
            // Stamps change the picture; the model follows by taking it (the stamp itself is tested apart).
            if (s.op == Op::Stroke || s.op == Op::Stamps)
                model.current = Of(*now);
            // Plain stamps aren't added, so look k counts Stroke steps only.
            if (s.op == Op::Stroke)
                strokes.push_back(model.current);

            EXPECT_EQ(f.eraser->UndoCount(), s.undo);
            EXPECT_EQ(f.eraser->RedoCount(), s.redo);
            EXPECT_EQ(model.undo.size(), s.undo) << "the table disagrees with full captures";
            EXPECT_EQ(model.redo.size(), s.redo) << "the table disagrees with full captures";
            if (!now)
                continue;
            const Pixels pixels = Of(*now);
            EXPECT_TRUE(pixels == model.current) << "differs from the full-capture history";
            if (s.look == kFresh) {
                EXPECT_TRUE(pixels == fresh);
            } else if (s.look == kUnchanged) {
                EXPECT_TRUE(pixels == before);
            } else if (s.look >= 0) {
                ASSERT_LT(static_cast<size_t>(s.look), strokes.size());
                EXPECT_TRUE(pixels == strokes[static_cast<size_t>(s.look)]);
            }
        }
    }
}

// Random sequences of every operation agree with full captures at each step.
TEST(EraserHistory, RandomSequencesAgreeWithFullCaptures)
{
    EraserHistoryFixture f;
    FullCaptureModel model;
    f.eraser->InitializeTexture();
    model.Initialize(Of(*f.eraser->WorkingImage()));
    // mt19937 gives the same numbers for a given seed everywhere, so the sequence of operations
    // repeats in every run.
    std::mt19937 rng(2024);
    for (int n = 0; n < 400; ++n) {
        // Strokes take two of the six outcomes, and the last one resets just one time in eight,
        // about 1 step in 48 or 8 in 400, so the history has room to grow deep.
        switch (rng() % 6) {
        case 0:
        case 1:
            f.eraser->SaveCurrentState();
            model.Save();
            f.Stamps(3);
            model.current = Of(*f.eraser->WorkingImage());
            break;
        case 2:
            f.Stamps(2);
            model.current = Of(*f.eraser->WorkingImage());
            break;
        case 3:
            f.eraser->Undo();
            model.Undo();
            break;
        case 4:
            f.eraser->Redo();
            model.Redo();
            break;
        default:
            if (rng() % 8 == 0) {
                f.eraser->Reset();
                model.Initialize(model.current);
            }
            break;
        }
        ASSERT_TRUE(Of(*f.eraser->WorkingImage()) == model.current) << "step " << n;
        ASSERT_EQ(f.eraser->UndoCount(), model.undo.size()) << "step " << n;
        ASSERT_EQ(f.eraser->RedoCount(), model.redo.size()) << "step " << n;
    }
    // Walking the whole history back and forth replays the very pixels the model kept.
    while (f.eraser->UndoCount() > 0) {
        f.eraser->Undo();
        model.Undo();
        ASSERT_TRUE(Of(*f.eraser->WorkingImage()) == model.current);
    }
    // All entries are now on the redo side, so this pass runs from the oldest picture to the
    // newest.
    while (f.eraser->RedoCount() > 0) {
        f.eraser->Redo();
        model.Redo();
        ASSERT_TRUE(Of(*f.eraser->WorkingImage()) == model.current);
    }
}

TEST(EraserHistory, OldestStepsGoWhenTheBudgetIsFull)
{
    // Every stroke clears the whole 64 x 64 picture: 16 tiles a step, 16 KiB on each side.
    PixelImage image(64, 64);
    std::memset(image.Data(), 255, image.ByteSize());
    EraseHistory history;
    // At 16 KiB or more a step, 12 strokes need at least 192 KiB, so the 100 KiB budget forces old
    // steps out.
    history.SetBudget(100 * 1024);
    history.Initialize(64, 64);
    Pixels before;
    for (int stroke = 0; stroke < 12; ++stroke) {
        history.SaveCurrentState();
        // Called while the image still has its old pixels, since the history gets them here and
        // not from Initialize, which is given the size alone.
        history.BeforeChange(image, {0, 0, 64, 64});
        // Overwritten on each pass; after the loop it holds the picture before stroke 11, the last
        // one.
        before = Of(image);
        // Writes the stroke number, 0 to 11, into the first byte of each pixel; the bytes start at
        // 255, so each stroke does change the picture.
        for (size_t i = 0; i < image.ByteSize(); i += 4)
            image.Data()[i] = static_cast<uint8_t>(stroke);
        EXPECT_LE(history.Bytes(), 100 * 1024 + 40 * 1024) << "one step over the budget at most";
    }
    // 12 saves with nothing dropped would leave at least 12 entries; the lower bound shows that
    // recent ones survive.
    EXPECT_LT(history.UndoCount(), 12u);
    EXPECT_GE(history.UndoCount(), 2u);
    // What is kept still undoes exactly: the first undo brings back the picture before the last stroke.
    RectInt changed;
    ASSERT_TRUE(history.Undo(image, changed));
    EXPECT_EQ(Of(image), before);
    // Undo returns false once no entry is left, which ends the loop; dropped steps must not keep
    // it going.
    while (history.Undo(image, changed)) {
    }
    EXPECT_EQ(history.UndoCount(), 0u);
}

} // namespace
} // namespace studio
