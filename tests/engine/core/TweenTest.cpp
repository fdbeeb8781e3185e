// Value tweens, shakes, sequences and loops, and what stops them.
#include "CoreTestSupport.h"

#include "engine/core/Tween.h"

#include <cmath>

namespace studio::test {
namespace {

// Something with a colour, as the UI's graphics have.
class Tinted : public Component {
public:
    Color color{0, 0, 0, 1};
    float alpha = 0;
};

// Each test gets a new fixture, and so its own element and component; the tests change them freely
// and reset by hand only between the cases of one test.
class TweenTest : public EngineTest {
public:
    TweenTest()
    {
        object = &GetScene().CreateObject("Element");
        tinted = &object->AddComponent<Tinted>();
    }
    // The lambdas capture a local copy of the pointer, so they don't depend on the fixture. The
    // Ref passed first names the object whose life the tween follows; the getter and setter are
    // free to touch anything.
    Tween ColorTo(Color end, float duration)
    {
        Tinted* t = tinted;
        return Tween::To(Ref<Handled>(t), [t] { return t->color; }, [t](Color c) { t->color = c; }, end, duration);
    }
    // Returns a reference, so tests both place the element and read what a shake did to it through
    // the same call.
    Vector2& Position() { return object->Rect().anchoredPosition; }

    SceneObject* object = nullptr;
    Tinted* tinted = nullptr;
};

// Compares channel by channel with a small tolerance, because values partway through a tween carry
// float rounding. Where the exact target matters, the tests use plain equality instead.
void ExpectColor(Color got, Color want)
{
    EXPECT_NEAR(got.r, want.r, 1e-5f);
    EXPECT_NEAR(got.g, want.g, 1e-5f);
    EXPECT_NEAR(got.b, want.b, 1e-5f);
    EXPECT_NEAR(got.a, want.a, 1e-5f);
}

TEST_F(TweenTest, ColorMovesLinearlyAndEndsOnTheTarget)
{
    tinted->color = {0.2f, 0.4f, 0, 1};
    const Color end(1, 0, 0.8f, 0.5f);
    Tween tween = ColorTo(end, 1.0f);
    tinted->color = {9, 9, 9, 9}; // the start was read when the tween was made
    struct Sample {
        int frames; // of a quarter second each, since the request
        Color expected;
        bool active;
    };
    // Each channel moves by its own distance times the elapsed share. After one frame of 0.25 s,
    // red is 0.2 + 0.25 * 0.8 = 0.4 and alpha is 1 - 0.25 * 0.5 = 0.875. The last row looks two
    // frames past the end, to show that nothing moves afterwards.
    const Sample samples[] = {
        {1, {0.4f, 0.3f, 0.2f, 0.875f}, true},
        {2, {0.6f, 0.2f, 0.4f, 0.75f}, true},
        {3, {0.8f, 0.1f, 0.6f, 0.625f}, true},
        {4, end, false},
        {6, end, false},
    };
    int run = 0;
    for (const Sample& s : samples) {
        SCOPED_TRACE(fmt::format("after {} s", s.frames * 0.25f));
        // The table counts frames from the start, so only the difference from the previous row is
        // stepped: 1, 1, 1, 1, then 2.
        StepFrames(s.frames - run, 0.25f);
        run = s.frames;
        ExpectColor(tinted->color, s.expected);
        EXPECT_EQ(tween.IsActive(), s.active);
    }
    EXPECT_EQ(tinted->color, end) << "exactly the target at the end";
}

TEST_F(TweenTest, TweenMadeInAFrameStartsMovingInTheNext)
{
    // Starts at a value the tween can't produce, so reading 0 below also proves that LateUpdate
    // ran.
    float seenInLateUpdate = -1;
    Recorder& r = AddRecorder(*object, "R");
    // Starts the tween from inside an Update, on the first frame only; a new tween every frame
    // would keep restarting the movement from the current alpha.
    r.onUpdate = [&](Recorder&) {
        Tinted* t = tinted;
        Tween::To(Ref<Handled>(t), [t] { return t->alpha; }, [t](float a) { t->alpha = a; }, 1.0f, 0.5f);
        r.onUpdate = nullptr;
    };
    r.onLateUpdate = [&](Recorder&) { seenInLateUpdate = tinted->alpha; };
    StepFrames(1, 0.25f);
    // The frame that made the tween lasted 0.25 s, yet none of that time counts towards it. The
    // next frame's 0.25 s is half of the 0.5 s duration, hence 0.5 there.
    EXPECT_EQ(seenInLateUpdate, 0.0f);
    StepFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(seenInLateUpdate, 0.5f) << "advanced before LateUpdate";
    StepFrames(1, 0.25f);
    EXPECT_EQ(seenInLateUpdate, 1.0f);
}

TEST_F(TweenTest, FiniteLoopsRestartFromTheStartAndCompleteOnce)
{
    int completions = 0;
    // The tweened value is a local, while the component serves only as the target whose life is
    // watched. The local has to outlive the tween, which ends within this test.
    Vector2 value(0, 0);
    Tween tween = Tween::To(Ref<Handled>(tinted), [&] { return value; }, [&](Vector2 v) { value = v; }, Vector2(4, -8),
                            1.0f)
                      .SetLoops(3)
                      .OnComplete([&] { ++completions; });
    // Two half-second frames make one loop. A frame that lands on a loop's end shows the end value
    // 4, not the start value 0, and the following frame is already halfway through the next loop.
    // The seventh entry is past the third loop and stays at 4.
    const float expectedX[] = {2, 4, 2, 4, 2, 4, 4};
    for (size_t i = 0; i < std::size(expectedX); ++i) {
        SCOPED_TRACE(i);
        StepFrames(1, 0.5f);
        EXPECT_FLOAT_EQ(value.x, expectedX[i]);
        // The target is (4, -8), so y is -2 times x at every point of the line.
        EXPECT_FLOAT_EQ(value.y, -2 * expectedX[i]);
        // Index 5 is the sixth half second, the end of the third loop. Completion must not fire at
        // the ends of the first two loops, nor again at index 6.
        EXPECT_EQ(completions, i >= 5 ? 1 : 0);
    }
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, EasingShapesTheCurveButKeepsTheEnds)
{
    struct Case {
        Ease ease;
        float atQuarter, atHalf;
    };
    // The expected values follow from the curves at t = 0.25 and t = 0.5. InQuad is t * t, so
    // 0.0625 and 0.25; OutQuad is 1 - (1 - t)^2, so 0.4375 and 0.75; InOutQuad is 2 * t * t up to
    // the middle, so 0.125 and 0.5; OutCubic is 1 - (1 - t)^3, so 0.578125 and 0.875.
    const Case cases[] = {{Ease::Linear, 0.25f, 0.5f},
                          {Ease::InQuad, 0.0625f, 0.25f},
                          {Ease::OutQuad, 0.4375f, 0.75f},
                          {Ease::InOutQuad, 0.125f, 0.5f},
                          {Ease::OutCubic, 0.578125f, 0.875f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        // Must come before the tween is made, because the start value is read at that moment and
        // the previous case left alpha at 1.
        tinted->alpha = 0;
        Tinted* t = tinted;
        Tween::To(Ref<Handled>(t), [t] { return t->alpha; }, [t](float a) { t->alpha = a; }, 1.0f, 1.0f).SetEase(c.ease);
        StepFrames(1, 0.25f);
        EXPECT_FLOAT_EQ(tinted->alpha, c.atQuarter);
        StepFrames(1, 0.25f);
        EXPECT_FLOAT_EQ(tinted->alpha, c.atHalf);
        // Runs the tween to its full second, which checks the end value and also leaves no tween
        // writing alpha when the next case begins.
        StepFrames(2, 0.25f);
        EXPECT_EQ(tinted->alpha, 1.0f);
    }
}

struct ShakeCase {
    const char* what;
    Vector2 start;
    Vector2 strength;
    int vibrato;
    float randomness;
    FadeOut fadeOut;
    ShakeRandomness mode;
};

// The cases differ in start, strength, speed, randomness and fading. The first has no vertical
// strength, so for it the bound on y allows only rounding error.
const ShakeCase kShakes[] = {
    {"horizontal, fully random, fading (the promotion box)", {0, 0}, {5, 0}, 10, 90, FadeOut::Yes, ShakeRandomness::Full},
    {"both axes, harmonic", {12.5f, -3}, {3, 7}, 20, 45, FadeOut::No, ShakeRandomness::Harmonic},
    {"widest randomness, slow", {-40, 40}, {10, 2}, 3, 180, FadeOut::Yes, ShakeRandomness::Full},
    {"fast, fully random, steady", {1, 1}, {2, 2}, 60, 90, FadeOut::No, ShakeRandomness::Full},
};

TEST_F(TweenTest, ShakeStaysWithinItsStrengthAndEndsWhereItStarted)
{
    for (const ShakeCase& c : kShakes) {
        SCOPED_TRACE(c.what);
        for (uint32_t seed : {1u, 2u, 3u}) {
            // Seeding before the shake is made keeps each run repeatable, so a failure can be
            // reproduced from its case and seed.
            Tweens::Seed(seed);
            Position() = c.start;
            Tween shake = Tween::ShakeAnchoredPosition(object->Rect(), 0.5f, c.strength, c.vibrato, c.randomness,
                                                       Snapping::Off, c.fadeOut, c.mode);
            Vector2 widest(0, 0);
            // Half a second is about 30 frames at the default step. The limit of 1000 only keeps a
            // shake that never ends from hanging the test.
            for (int frame = 0; frame < 1000 && shake.IsActive(); ++frame) {
                StepFrames(1);
                // The distance is taken per axis, since strength limits x and y separately and not
                // the length of the offset.
                const Vector2 offset = glm::abs(Position() - c.start);
                widest = glm::max(widest, offset);
                ASSERT_LE(offset.x, c.strength.x + 1e-4f);
                ASSERT_LE(offset.y, c.strength.y + 1e-4f);
            }
            EXPECT_EQ(Position(), c.start);
            // Guards against a shake that passes the bounds by standing still. For strength 5 it
            // must reach beyond 1 unit. Only x is checked, because the first case has a y strength
            // of 0 and could never exceed it.
            EXPECT_GT(widest.x, 0.2f * c.strength.x) << "it did move";
        }
    }
}

TEST_F(TweenTest, ShakeTurnsVibratoTimesASecondAndFadesOut)
{
    // No randomness: straight back and forth along x, so every turn is a change of side.
    struct Case {
        int vibrato;
        FadeOut fadeOut;
    };
    for (const Case& c : {Case{10, FadeOut::No}, Case{10, FadeOut::Yes}, Case{24, FadeOut::Yes}}) {
        SCOPED_TRACE(fmt::format("vibrato {} fade {}", c.vibrato, c.fadeOut == FadeOut::Yes));
        Position() = {0, 0};
        Tween::ShakeAnchoredPosition(object->Rect(), 1.0f, {8, 8}, c.vibrato, 0, Snapping::Off, c.fadeOut,
                                     ShakeRandomness::Harmonic);
        std::vector<float> peaks; // the largest |x| on each side in turn
        // Zero matches neither side, so the first sample off the centre always opens a peak before
        // peaks.back() is used.
        float side = 0;
        // Twenty frames a segment, so a frame lands on every turning point.
        const int frames = 20 * (c.vibrato + 1);
        for (int frame = 0; frame < frames; ++frame) {
            // The frame length is chosen so that all frames add up to the one-second duration.
            // With vibrato 10 there are 20 * 11 = 220 frames of 1/220 s.
            engine.Frame(1.0f / static_cast<float>(frames));
            const float x = Position().x;
            EXPECT_NEAR(Position().y, 0, 1e-4f) << "the direction never tilts";
            // Samples at the centre belong to neither side. Without the skip, rounding noise
            // around zero could count as an extra change of side.
            if (std::abs(x) < 1e-4f)
                continue;
            const float s = x > 0 ? 1.0f : -1.0f;
            if (s != side) {
                peaks.push_back(0);
                side = s;
            }
            peaks.back() = std::max(peaks.back(), std::abs(x));
        }
        // Vibrato 10 makes 11 segments with 10 turning points between them, so 10 peaks on
        // alternating sides.
        EXPECT_EQ(peaks.size(), static_cast<size_t>(c.vibrato));
        if (c.fadeOut == FadeOut::No) {
            for (float p : peaks)
                EXPECT_NEAR(p, 8, 0.05f);
        } else {
            // Fading leaves the first swing at full strength, then each peak must be lower than
            // the one before. The last must fall under two steps of an even fade: 8 * 2 / 10 = 1.6
            // for vibrato 10, about 0.67 for 24.
            EXPECT_NEAR(peaks.front(), 8, 0.05f);
            for (size_t i = 1; i < peaks.size(); ++i)
                EXPECT_LT(peaks[i], peaks[i - 1]);
            EXPECT_LT(peaks.back(), 8.0f * 2 / c.vibrato);
        }
    }
}

TEST_F(TweenTest, SnappedShakeGivesWholeUnits)
{
    // The start is in whole units, so a snapped offset keeps the position whole too; the strengths
    // are fractional on purpose.
    Position() = {10, -20};
    Tween shake = Tween::ShakeAnchoredPosition(object->Rect(), 0.5f, {6.5f, 3.3f}, 30, 90, Snapping::WholeUnits);
    int moved = 0;
    for (int frame = 0; frame < 1000 && shake.IsActive(); ++frame) {
        StepFrames(1);
        EXPECT_EQ(Position().x, std::round(Position().x));
        EXPECT_EQ(Position().y, std::round(Position().y));
        // Adds 1 for each frame away from the start. Without this count, a shake whose offsets all
        // rounded to zero would pass.
        moved += Position() != Vector2(10, -20);
    }
    EXPECT_GT(moved, 5);
    EXPECT_EQ(Position(), Vector2(10, -20));
}

TEST_F(TweenTest, EndlessShakeAndPauseSequenceKeepsGoing)
{
    // A half-second shake, then a second of stillness, over and over.
    int loopsSeen = 0;
    Sequence sequence = Sequence::Create()
                            .Append(Tween::ShakeAnchoredPosition(object->Rect(), 0.5f, {5, 0}, 10, 90, Snapping::Off,
                                                                 FadeOut::Yes, ShakeRandomness::Full))
                            .AppendInterval(1.0f)
                            .AppendCallback([&] { ++loopsSeen; })
                            .SetLoops(-1);
    const int framesPerLoop = 90; // 1.5 s at 60 frames a second
    for (int loop = 0; loop < 12; ++loop) {
        SCOPED_TRACE(fmt::format("loop {}", loop));
        int movedFrames = 0, stillFrames = 0;
        for (int frame = 0; frame < framesPerLoop; ++frame) {
            StepFrames(1);
            // The shake fills frames 0 to 29 of each loop. One further frame after it and the last
            // frame of the loop are left out, because summed 1/60 s steps may cross a boundary a
            // frame early or late. That leaves frames 31 to 88, which is 58 = 90 - 32.
            const bool inPause = frame >= 31 && frame < framesPerLoop - 1;
            if (Position() != Vector2(0, 0))
                ++movedFrames;
            else if (inPause)
                ++stillFrames;
            if (inPause) {
                ASSERT_EQ(Position(), Vector2(0, 0)) << "frame " << frame;
            }
        }
        // About 30 frames belong to the shake; half of them is a loose floor that still fails if a
        // later loop only pauses.
        EXPECT_GT(movedFrames, 15) << "each repetition starts again from the shake";
        EXPECT_EQ(stillFrames, framesPerLoop - 32);
        EXPECT_TRUE(sequence.IsActive());
    }
    // The callback sits right at the loop's end, so rounding may push the twelfth call beyond the
    // last frame stepped.
    EXPECT_NEAR(loopsSeen, 12, 1);
    EXPECT_EQ(Tweens::Count(), 1u) << "the appended shake runs only inside the sequence";
}

TEST_F(TweenTest, FiniteSequenceLoopsRunEachStepThenComplete)
{
    Lines steps;
    int completions = 0;
    float value = 0;
    // Made as a tween of its own and appended below. The handle is kept to see what it refers to
    // once the sequence has taken the tween over.
    Tween rise = Tween::To(Ref<Handled>(tinted), [&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.5f);
    Sequence::Create()
        .AppendCallback([&] { steps.push_back(fmt::format("begin {}", value)); })
        .Append(rise)
        .AppendInterval(0.25f)
        .AppendCallback([&] { steps.push_back(fmt::format("end {}", value)); })
        .SetLoops(2)
        .OnComplete([&] { ++completions; });
    EXPECT_TRUE(rise.IsActive()) << "its handle reaches the sequence";
    EXPECT_EQ(Tweens::Count(), 1u);
    // One pass takes 0.5 + 0.25 s, so two take 12 frames of 0.125 s. The other eight would reveal
    // a third pass or a second completion.
    StepFrames(20, 0.125f);
    // The third line is "begin 1" because a new loop does not rewind the value by itself: the
    // first callback still sees what the last pass left, and only then does the inner tween write
    // from 0 again.
    EXPECT_EQ(steps, (Lines{"begin 0", "end 1", "begin 1", "end 1"}))
        << "an inner tween replays from the start value it read first";
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tweens::Count(), 0u);
}

TEST_F(TweenTest, DestroyingTheTargetStopsItsTweens)
{
    struct Case {
        const char* what;
        bool destroyComponentOnly;
    };
    for (const Case& c : {Case{"object destroyed", false}, Case{"component destroyed", true}}) {
        SCOPED_TRACE(c.what);
        SceneObject& element = GetScene().CreateObject("Doomed");
        Tinted& t = element.AddComponent<Tinted>();
        Tinted* raw = &t; // the setters use a raw pointer: only the target check keeps them safe
        bool completed = false;
        Tween::To(Ref<Handled>(raw), [raw] { return raw->color; }, [raw](Color v) { raw->color = v; },
                  Color::White(), 1.0f)
            .OnComplete([&] { completed = true; });
        // The steps have different targets, the element's rect and the component. Destroying the
        // component alone leaves the shake's target alive, which is what tests that the whole
        // sequence stops.
        Sequence::Create()
            .Append(Tween::ShakeAnchoredPosition(element.Rect(), 0.2f, {3, 3}))
            .Append(Tween::To(Ref<Handled>(raw), [raw] { return raw->alpha; }, [raw](float a) { raw->alpha = a; },
                              1.0f, 0.2f))
            .AppendInterval(0.1f)
            .SetLoops(-1);
        // Three frames are about 0.05 s, so both the one-second tween and the endless sequence are
        // still running when the target goes.
        StepFrames(3);
        EXPECT_EQ(Tweens::Count(), 2u);
        if (c.destroyComponentOnly)
            GetScene().Destroy(raw);
        else
            GetScene().Destroy(&element);
        // Two seconds, twice the colour tween's duration, so a tween that had survived would have
        // completed by now.
        StepFrames(120);
        EXPECT_FALSE(completed);
        // A sequence stops as a whole when any of its steps' targets is gone.
        if (c.destroyComponentOnly) {
            GetScene().Destroy(&element);
            StepFrames(1);
        }
        EXPECT_EQ(Tweens::Count(), 0u);
    }
}

TEST_F(TweenTest, KilledByHandleOrByTarget)
{
    struct Case {
        const char* what;
        // Receives the fixture as well as the handle, so that the rows killing by target can reach
        // the component.
        std::function<void(TweenTest&, Tween&)> kill;
        float expectedAlpha;
        bool completes;
    };
    // Every kill happens a quarter of the way through, at alpha 0.25. A plain kill leaves the
    // value there and stays silent; KillMode::Complete jumps to 1 and runs OnComplete. Killing by
    // target returns how many tweens it stopped, here 1.
    const Case cases[] = {
        {"handle, where it is", [](TweenTest&, Tween& t) { t.Kill(); }, 0.25f, false},
        {"handle, completed", [](TweenTest&, Tween& t) { t.Kill(KillMode::Complete); }, 1.0f, true},
        {"target, where it is", [](TweenTest& f, Tween&) { EXPECT_EQ(Tweens::Kill(Ref<Handled>(f.tinted)), 1); }, 0.25f,
         false},
        {"target, completed",
         [](TweenTest& f, Tween&) { EXPECT_EQ(Tweens::Kill(Ref<Handled>(f.tinted), KillMode::Complete), 1); }, 1.0f,
         true},
        {"everything", [](TweenTest&, Tween&) { Tweens::KillAll(); }, 0.25f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tinted->alpha = 0;
        bool completed = false;
        Tinted* t = tinted;
        Tween tween = Tween::To(Ref<Handled>(t), [t] { return t->alpha; }, [t](float a) { t->alpha = a; }, 1.0f, 1.0f)
                          .OnComplete([&] { completed = true; });
        StepFrames(1, 0.25f);
        c.kill(*this, tween);
        EXPECT_FALSE(tween.IsActive());
        // One more second is enough for a tween that was still alive to reach 1 and call
        // OnComplete, so the checks below would notice it.
        StepFrames(4, 0.25f);
        EXPECT_FLOAT_EQ(tinted->alpha, c.expectedAlpha);
        EXPECT_EQ(completed, c.completes);
        EXPECT_EQ(Tweens::Count(), 0u);
    }
}

TEST_F(TweenTest, CallbacksMayKillAndStartTweensMidPass)
{
    int started = 0;
    // Declared before it is assigned because the callback captures it by reference. The callback
    // first runs inside StepFrames, when the handle already refers to the sequence.
    Sequence self;
    self = Sequence::Create()
               .AppendInterval(0.1f)
               .AppendCallback([&] {
                   self.Kill();
                   ColorTo(Color::White(), 0.1f).OnComplete([&] { ++started; });
               })
               .AppendCallback([&] { ADD_FAILURE() << "a killed sequence runs no further step"; })
               .SetLoops(-1);
    // Half a second covers the 0.1 s wait and the new tween's 0.1 s with room to spare. It would
    // also fit further loops, so a count of exactly 1 shows that the kill held.
    StepFrames(30);
    EXPECT_FALSE(self.IsActive());
    EXPECT_EQ(started, 1);
    ExpectColor(tinted->color, Color::White());
}

TEST_F(TweenTest, NothingRunsWithoutATarget)
{
    // Has to exist before the tween is made, since the warning is logged during that call.
    LogCapture log;
    Ref<Handled> gone;
    float value = 0;
    Tween t = Tween::To(gone, [&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.1f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "already gone"));
    // Longer than the 0.1 s duration, so a tween that had started anyway would have changed the
    // value.
    StepFrames(10);
    EXPECT_EQ(value, 0.0f);
}

} // namespace
} // namespace studio::test
