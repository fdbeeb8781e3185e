/*
 * Runs values, shakes, intervals, callbacks and sequences over time as nodes owned by a
 * TweenRunner, while callers work with ids. The factory makes a node and adds it to the current
 * engine's runner; Update steps the nodes in the runner's list, and a sequence hands the time on
 * to its steps. Nodes are marked finished or killed and freed by Sweep only when no pass is
 * running, counted in updating, because setters and callbacks may add or kill tweens. A tween
 * moved into a sequence leaves the runner's list and from then on lives and dies with that
 * sequence.
 */
#include "engine/core/Tween.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/UiRect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace studio {

namespace {

// Frame times are sums of floats; a step this close to its end counts as ended.
constexpr double kEpsilon = 1e-6;

// Starts at 1, which leaves 0 free to mean no tween.
TweenId NextId()
{
    // Never reused, not even by a later Engine, so an old handle never reaches a new tween.
    static TweenId next = 1;
    return next++;
}

// Maps progress to eased progress, with 0 and 1 staying put. InOutQuad joins two halves at 0.5:
// 0.25 gives 0.125, and 0.75 gives 1 - 0.5 * 0.5 / 2 = 0.875.
float Eased(Ease ease, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
    case Ease::OutCubic: return 1 - (1 - t) * (1 - t) * (1 - t);
    }
    return t;
}

float Mix(float a, float b, float t) { return a + (b - a) * t; }
Vector2 Mix(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
Color Mix(Color a, Color b, float t) { return Color::Lerp(a, b, t); }

} // namespace

// One tween, sequence step or sequence. Step drives the loops; subclasses say what a loop does.
class TweenRunner::Node {
public:
    virtual ~Node() = default;

    TweenId id = 0;
    int loops = 1;
    int loopsDone = 0;
    Ease ease = Ease::Linear;
    std::function<void()> onComplete;
    // Update leaves a node alone until a frame later than this one.
    uint64_t createdFrame = 0;
    // Whether Begin has read the start values; Append clears it so that they are read again.
    bool begun = false;
    bool finished = false;
    bool killed = false;
    double elapsed = 0; // within the current loop
    TweenRunner* runner = nullptr;

    bool Done() const { return finished || killed; }

    // Advances by dt seconds; returns the part of dt left over once it has finished, else 0.
    double Step(double dt)
    {
        if (Done())
            return dt;
        if (!begun) {
            begun = true;
            Begin();
        }
        const double d = std::max(0.0, LoopDuration());
        for (;;) {
            const double from = elapsed;
            // With d = 0.3, elapsed = 0.2 and dt = 0.25, to becomes 0.3 and dt keeps 0.15 for the
            // next loop or step.
            double to = std::min(from + dt, d);
            if (d - to < kEpsilon)
                to = d;
            dt = std::max(0.0, dt - (to - from));
            elapsed = to;
            Advance(from, to);
            // A setter or callback run by Advance may have killed this node, which must then not
            // go on to Finish.
            if (killed)
                return 0;
            if (elapsed < d)
                return 0;
            ++loopsDone;
            // With loops = 2, d = 1 and dt = 2.5 both loops play in this call and 0.5 is returned.
            // A negative count never passes this test.
            if (loops >= 0 && loopsDone >= std::max(loops, 1)) {
                Finish();
                return dt;
            }
            elapsed = 0;
            Rewind();
            // A loop without length plays once per frame, so an endless one cannot hang the frame.
            if (d <= 0 || dt <= 0)
                return 0;
        }
    }

    // Jumps to the end of the current loop and finishes.
    void Complete()
    {
        if (Done())
            return;
        if (!begun) {
            begun = true;
            Begin();
        }
        // Loops still to come are skipped: one Advance to the end of the current loop, then
        // onComplete.
        const double d = std::max(0.0, LoopDuration());
        const double from = elapsed;
        elapsed = d;
        Advance(from, d);
        if (!killed)
            Finish();
    }

    // Back to the start of the first loop, keeping the start values read when it began.
    void Reset()
    {
        // The begun flag stays true, so later loops of a sequence start from the values read in
        // its first one.
        elapsed = 0;
        loopsDone = 0;
        finished = false;
        Rewind();
    }

    // An endless node counts as one loop, so the sum in a sequence stays finite.
    double TotalDuration() const { return std::max(0.0, LoopDuration()) * std::max(loops, 1); }

    virtual double LoopDuration() const = 0;
    virtual bool Alive() const { return true; }
    virtual bool Targets(HandleId) const { return false; }
    // Whether what it animates may be seen (shown() holds for its target); empty when it has no
    // target (an interval).
    virtual std::optional<bool> AnimatesShown(const std::function<bool(HandleId)>&) const { return std::nullopt; }
    virtual Node* Find(TweenId wanted) { return wanted == id ? this : nullptr; }
    virtual void Begin() {}
    // Shows the state at time `to` of the current loop, having been at `from`.
    virtual void Advance(double from, double to) = 0;
    virtual void Rewind() {}

private:
    void Finish()
    {
        // Set before the callback, so a kill or completion asked for inside it finds the node
        // already done.
        finished = true;
        if (onComplete) {
            auto callback = onComplete; // the callback may replace it
            callback();
        }
    }
};

namespace {

// Moves one value from what getter returns at Begin to end. Only the target's handle is kept, and
// Update drops the node without calling setter once that handle no longer resolves, which matters
// when setter points into the target.
template <typename T>
class ValueNode final : public TweenRunner::Node {
public:
    ValueNode(HandleId t, std::function<T()> g, std::function<void(T)> s, T endValue, float seconds)
        : target(t), getter(std::move(g)), setter(std::move(s)), end(endValue), duration(std::max(0.0f, seconds))
    {
    }

    double LoopDuration() const override { return duration; }
    bool Alive() const override { return Handled::Resolve(target) != nullptr; }
    bool Targets(HandleId id) const override { return id == target; }
    std::optional<bool> AnimatesShown(const std::function<bool(HandleId)>& shown) const override
    {
        return shown(target);
    }
    void Begin() override { start = getter(); }
    void Advance(double, double to) override
    {
        const float t = duration > 0 ? static_cast<float>(to / duration) : 1.0f;
        // The end is set as given, not as start + (end - start), which rounding can miss.
        setter(t >= 1.0f ? end : Mix(start, end, Eased(ease, t)));
    }

private:
    HandleId target;
    std::function<T()> getter;
    std::function<void(T)> setter;
    T start{};
    T end;
    double duration;
};

// Swings a position around its start value, in a straight line from one offset in points to the
// next, each stretch taking the same time. The ease is not applied.
class ShakeNode final : public TweenRunner::Node {
public:
    ShakeNode(HandleId t, std::function<Vector2()> g, std::function<void(Vector2)> s, float seconds, Vector2 amount,
              int vib, float rnd, Snapping snap, FadeOut fade, ShakeRandomness m)
        : target(t), getter(std::move(g)), setter(std::move(s)), duration(std::max(0.0f, seconds)), strength(amount),
          vibrato(std::max(1, vib)), randomness(std::clamp(rnd, 0.0f, 180.0f)), snapping(snap), fadeOut(fade), mode(m)
    {
    }

    double LoopDuration() const override { return duration; }
    bool Alive() const override { return Handled::Resolve(target) != nullptr; }
    bool Targets(HandleId id) const override { return id == target; }
    std::optional<bool> AnimatesShown(const std::function<bool(HandleId)>& shown) const override
    {
        return shown(target);
    }
    void Begin() override
    {
        start = getter();
        MakePoints();
    }
    // Each loop gets fresh random points around the same start.
    void Rewind() override { MakePoints(); }
    void Advance(double, double to) override
    {
        if (to >= duration || points.empty()) {
            setter(start); // exactly where it began, snapped or not
            return;
        }
        // With duration 0.6 and 6 points a segment lasts 0.1; at to = 0.25 position is 2.5, so i
        // is 2 and the offset is halfway from points[1] to points[2].
        const double segment = duration / static_cast<double>(points.size());
        const double position = to / segment;
        const size_t i = std::min(points.size() - 1, static_cast<size_t>(position));
        const float f = static_cast<float>(position - static_cast<double>(i));
        const Vector2 from = i == 0 ? Vector2(0, 0) : points[i - 1];
        Vector2 value = start + Mix(from, points[i], f);
        if (snapping == Snapping::WholeUnits)
            value = {std::round(value.x), std::round(value.y)};
        setter(value);
    }

private:
    // Offsets of the turning points, then zero: each point swings roughly opposite the last.
    void MakePoints()
    {
        // Vibrato is swings per second: 10 over 0.5 seconds gives 5 points, with envelopes 1, 0.8,
        // 0.6, 0.4 and 0.2 when fading out. Even the shortest shake gets one.
        const int count = std::max(1, static_cast<int>(std::lround(vibrato * duration)));
        // A random angle within plus or minus randomness degrees. It needs runner, which the
        // factory therefore sets before it calls Begin.
        auto strayAngle = [this] { return (runner->Random01() * 2 - 1) * randomness; };
        float angle = strayAngle();
        points.clear();
        for (int i = 0; i < count; ++i) {
            // Without Full only the first angle is random and the later ones are half turns, so
            // the shake stays on one line.
            if (i > 0)
                angle += 180.0f + (mode == ShakeRandomness::Full ? strayAngle() : 0.0f);
            const float envelope = fadeOut == FadeOut::Yes ? 1.0f - static_cast<float>(i) / count : 1.0f;
            const float radians = angle * kDeg2Rad;
            points.push_back({std::cos(radians) * strength.x * envelope, std::sin(radians) * strength.y * envelope});
        }
        points.push_back({0, 0});
    }

    HandleId target;
    std::function<Vector2()> getter;
    std::function<void(Vector2)> setter;
    double duration;
    Vector2 strength;
    int vibrato;
    float randomness;
    Snapping snapping;
    FadeOut fadeOut;
    ShakeRandomness mode;
    Vector2 start{0, 0};
    std::vector<Vector2> points;
};

class IntervalNode final : public TweenRunner::Node {
public:
    explicit IntervalNode(float seconds) : duration(std::max(0.0f, seconds)) {}
    double LoopDuration() const override { return duration; }
    void Advance(double, double) override {}

private:
    double duration;
};

// A step of no length: it calls back once and passes all its time on to the next step in the same
// frame.
class CallbackNode final : public TweenRunner::Node {
public:
    explicit CallbackNode(std::function<void()> f) : callback(std::move(f)) {}
    double LoopDuration() const override { return 0; }
    void Advance(double, double) override
    {
        if (callback) {
            auto f = callback;
            f();
        }
    }

private:
    std::function<void()> callback;
};

} // namespace

// Plays its steps one after the other, handing each the time the one before left over. The steps
// are owned here and not by the runner's list, so FindTop leads from a step's id to the sequence,
// and a kill ends all of it.
class SequenceNode final : public TweenRunner::Node {
public:
    std::vector<std::unique_ptr<Node>> steps;
    size_t current = 0;

    double LoopDuration() const override
    {
        double total = 0;
        for (const auto& s : steps)
            total += s->TotalDuration();
        return total;
    }
    bool Alive() const override
    {
        // One lost target ends the whole sequence, even if its step has already played.
        return std::all_of(steps.begin(), steps.end(), [](const auto& s) { return s->Alive(); });
    }
    // Shown when a step's target is; a sequence of intervals only counts as shown by nobody.
    std::optional<bool> AnimatesShown(const std::function<bool(HandleId)>& shown) const override
    {
        std::optional<bool> any;
        for (const auto& s : steps)
            if (const std::optional<bool> step = s->AnimatesShown(shown)) {
                if (*step)
                    return true;
                any = false;
            }
        return any;
    }
    bool Targets(HandleId id) const override
    {
        return std::any_of(steps.begin(), steps.end(), [id](const auto& s) { return s->Targets(id); });
    }
    Node* Find(TweenId wanted) override
    {
        if (wanted == id)
            return this;
        for (const auto& s : steps)
            if (Node* hit = s->Find(wanted))
                return hit;
        return nullptr;
    }
    void Advance(double from, double to) override
    {
        // With steps of 0.2 and 0.5 seconds and a first dt of 0.3, the first step returns 0.1 and
        // the second moves on by 0.1.
        double dt = to - from;
        // At the loop's end every step finishes, whatever rounding left over.
        if (to >= LoopDuration())
            dt = std::numeric_limits<double>::max() / 4;
        while (current < steps.size()) {
            Node& step = *steps[current];
            const double left = step.Step(dt);
            // A step's callback may have killed the sequence; a step that has not finished has
            // used up the time.
            if (killed || !step.finished)
                return;
            dt = left;
            ++current;
        }
    }
    void Rewind() override
    {
        current = 0;
        for (auto& s : steps)
            s->Reset();
    }
};

TweenRunner::TweenRunner() = default;
TweenRunner::~TweenRunner() = default;

// A 32-bit draw loses its low 8 bits and the other 24 are divided by 2^24: 0x80000000 becomes
// 8388608 and then 0.5. The result stays below 1, and a float holds each such value exactly.
float TweenRunner::Random01()
{
    // Our own mapping from the generator's bits: the library distributions differ between platforms.
    return static_cast<float>(random() >> 8) * (1.0f / 16777216.0f);
}

TweenId TweenRunner::Add(std::unique_ptr<Node> node)
{
    node->id = NextId();
    node->runner = this;
    node->createdFrame = Time::frameCount();
    const TweenId id = node->id;
    nodes.push_back(std::move(node));
    return id;
}

TweenRunner::Node* TweenRunner::Find(TweenId id) const
{
    // Id 0 must match nothing here, or it would hit a sequence's interval and callback steps,
    // which keep that id.
    if (id == 0)
        return nullptr;
    for (const auto& n : nodes)
        if (n)
            if (Node* hit = n->Find(id))
                return hit;
    return nullptr;
}

// Find returns the node itself, even a step inside a sequence; this returns the entry in the
// runner's list that holds it. Ease, loops and callback belong to the step, activity and kills to
// the whole.
TweenRunner::Node* TweenRunner::FindTop(TweenId id) const
{
    if (id == 0)
        return nullptr;
    for (const auto& n : nodes)
        if (n && n->Find(id))
            return n.get();
    return nullptr;
}

// Hands over ownership of a node in the runner's own list. A step already in a sequence is not
// found, so it cannot be moved into a second one.
std::unique_ptr<TweenRunner::Node> TweenRunner::Take(TweenId id)
{
    for (auto& n : nodes)
        if (n && n->id == id && !n->Done())
            return std::move(n); // the empty slot is swept after the pass
    return nullptr;
}

void TweenRunner::Update(double deltaSeconds, uint64_t frame)
{
    // A count rather than a flag, since a callback inside the pass may run Kill, which raises and
    // lowers it again; Sweep frees nodes only at 0.
    ++updating;
    // Tweens made during the pass wait for the next frame; indexes stay valid as the list grows.
    const size_t count = nodes.size();
    for (size_t i = 0; i < count; ++i) {
        Node* n = nodes[i].get();
        if (!n || n->Done() || n->createdFrame >= frame)
            continue;
        if (!n->Alive()) {
            // The target is gone, so the tween ends without onComplete.
            n->killed = true;
            continue;
        }
        n->Step(deltaSeconds);
    }
    --updating;
    Sweep();
}

void TweenRunner::Sweep()
{
    if (updating > 0)
        return;
    std::erase_if(nodes, [](const auto& n) { return !n || n->Done(); });
}

bool TweenRunner::AnimatesShown(const std::function<bool(HandleId)>& shown) const
{
    // A tween with no target at all (a delay with a callback) always counts.
    return std::any_of(nodes.begin(), nodes.end(),
        [&shown](const auto& n) { return n && !n->Done() && n->AnimatesShown(shown).value_or(true); });
}

size_t TweenRunner::Count() const
{
    return static_cast<size_t>(std::count_if(nodes.begin(), nodes.end(), [](const auto& n) { return n && !n->Done(); }));
}

// Returns how many entries of the list were hit. A sequence counts once if any of its steps has
// the target, and is killed whole.
int TweenRunner::Kill(HandleId target, KillMode mode)
{
    std::vector<Node*> hits;
    for (const auto& n : nodes)
        if (n && !n->Done() && n->Targets(target))
            hits.push_back(n.get());
    ++updating; // completion callbacks may add or kill tweens
    for (Node* n : hits) {
        // Tested again, because completing an earlier hit may already have ended this one.
        if (mode == KillMode::Complete && !n->Done() && n->Alive())
            n->Complete();
        n->killed = true;
    }
    --updating;
    Sweep();
    return static_cast<int>(hits.size());
}

// No onComplete runs, and inside a pass the nodes are only marked and stay until that pass sweeps.
void TweenRunner::KillAll()
{
    for (auto& n : nodes)
        if (n)
            n->killed = true;
    Sweep();
}

// --- Tween handles ---

TweenRunner* Tweens::Runner()
{
    Engine* engine = Engine::Current();
    return engine ? &engine->GetTweens() : nullptr;
}

int Tweens::Kill(Ref<Handled> target, KillMode mode)
{
    TweenRunner* runner = Runner();
    return runner ? runner->Kill(target.Id(), mode) : 0;
}

void Tweens::KillAll()
{
    if (TweenRunner* runner = Runner())
        runner->KillAll();
}

size_t Tweens::Count()
{
    const TweenRunner* runner = Runner();
    return runner ? runner->Count() : 0;
}

void Tweens::Seed(uint32_t seed)
{
    if (TweenRunner* runner = Runner())
        runner->Seed(seed);
}

// Looks up the node behind an id on each use, so a handle kept after its tween has been swept
// finds null and its calls do nothing.
class TweenFactory {
public:
    template <typename N, typename... Args>
    static Tween Make(Ref<Handled> target, Args&&... args)
    {
        TweenRunner* runner = Tweens::Runner();
        if (!runner) {
            Log::Warning("A tween was requested with no engine running; it is ignored.");
            return {};
        }
        if (!target) {
            Log::Warning("A tween was requested on a target that is already gone; it is ignored.");
            return {};
        }
        auto node = std::make_unique<N>(target.Id(), std::forward<Args>(args)...);
        node->runner = runner;
        node->begun = true;
        node->Begin(); // the start value is the one at the request
        return Tween(runner->Add(std::move(node)));
    }
    static Sequence MakeSequence()
    {
        TweenRunner* runner = Tweens::Runner();
        if (!runner) {
            Log::Warning("A sequence was requested with no engine running; it is ignored.");
            return {};
        }
        // An empty sequence finishes at its first update, so its first step has to be appended
        // before then.
        return Sequence(runner->Add(std::make_unique<SequenceNode>()));
    }
    static SequenceNode* AsSequence(TweenId id)
    {
        TweenRunner* runner = Tweens::Runner();
        auto* sequence = runner ? dynamic_cast<SequenceNode*>(runner->FindTop(id)) : nullptr;
        return sequence && !sequence->Done() ? sequence : nullptr;
    }
    static TweenRunner::Node* Find(TweenId id)
    {
        TweenRunner* runner = Tweens::Runner();
        return runner ? runner->Find(id) : nullptr;
    }
    static TweenRunner::Node* FindTop(TweenId id)
    {
        TweenRunner* runner = Tweens::Runner();
        return runner ? runner->FindTop(id) : nullptr;
    }
    static std::unique_ptr<TweenRunner::Node> Take(TweenId id) { return Tweens::Runner()->Take(id); }
    // For a sequence, Complete plays the steps that are left to their ends, callbacks included,
    // before the kill.
    static void KillTop(TweenRunner::Node& top, KillMode mode)
    {
        TweenRunner& runner = *top.runner;
        ++runner.updating; // completion callbacks may add or kill tweens
        if (mode == KillMode::Complete && top.Alive())
            top.Complete();
        top.killed = true;
        --runner.updating;
        runner.Sweep();
    }
};

Tween Tween::To(Ref<Handled> target, std::function<float()> getter, std::function<void(float)> setter,
                float endValue, float duration)
{
    return TweenFactory::Make<ValueNode<float>>(target, std::move(getter), std::move(setter), endValue, duration);
}

Tween Tween::To(Ref<Handled> target, std::function<Vector2()> getter, std::function<void(Vector2)> setter,
                Vector2 endValue, float duration)
{
    return TweenFactory::Make<ValueNode<Vector2>>(target, std::move(getter), std::move(setter), endValue, duration);
}

Tween Tween::To(Ref<Handled> target, std::function<Color()> getter, std::function<void(Color)> setter,
                Color endValue, float duration)
{
    return TweenFactory::Make<ValueNode<Color>>(target, std::move(getter), std::move(setter), endValue, duration);
}

Tween Tween::Shake(Ref<Handled> target, std::function<Vector2()> getter, std::function<void(Vector2)> setter,
                   float duration, Vector2 strength, int vibrato, float randomness, Snapping snapping, FadeOut fadeOut,
                   ShakeRandomness mode)
{
    return TweenFactory::Make<ShakeNode>(target, std::move(getter), std::move(setter), duration, strength, vibrato,
                                         randomness, snapping, fadeOut, mode);
}

Tween Tween::ShakeAnchoredPosition(UiRect& rect, float duration, Vector2 strength, int vibrato, float randomness,
                                   Snapping snapping, FadeOut fadeOut, ShakeRandomness mode)
{
    UiRect* r = &rect; // lives as long as its scene object, the target
    return Shake(
        Ref<Handled>(&rect.Object()), [r] { return r->anchoredPosition; },
        [r](Vector2 v) { r->anchoredPosition = v; }, duration, strength, vibrato, randomness, snapping, fadeOut, mode);
}

Tween& Tween::SetEase(Ease ease)
{
    if (TweenRunner::Node* n = TweenFactory::Find(id))
        n->ease = ease;
    return *this;
}

Tween& Tween::SetLoops(int loops)
{
    // Negative counts are stored as -1, and 0 becomes 1.
    if (TweenRunner::Node* n = TweenFactory::Find(id))
        n->loops = loops < 0 ? -1 : std::max(1, loops);
    return *this;
}

// Replaces an earlier callback. On a step in a looping sequence it runs in each loop, as Reset
// clears finished.
Tween& Tween::OnComplete(std::function<void()> callback)
{
    if (TweenRunner::Node* n = TweenFactory::Find(id))
        n->onComplete = std::move(callback);
    return *this;
}

// For a step this tells about its sequence: it stays true after the step has played, until the
// sequence ends.
bool Tween::IsActive() const
{
    const TweenRunner::Node* top = TweenFactory::FindTop(id);
    return top && !top->Done();
}

void Tween::Kill(KillMode mode)
{
    if (TweenRunner::Node* top = TweenFactory::FindTop(id); top && !top->Done())
        TweenFactory::KillTop(*top, mode);
}

// --- Sequences ---

Sequence Sequence::Create() { return TweenFactory::MakeSequence(); }

// Moves the tween from the runner's list into the sequence, where SetEase, SetLoops and OnComplete
// still reach it by its id. A refused tween goes on as it was.
Sequence& Sequence::Append(Tween tween)
{
    SequenceNode* sequence = TweenFactory::AsSequence(id);
    if (!sequence)
        return *this;
    if (tween.Id() == id || sequence->Find(tween.Id())) {
        Log::Warning("A sequence cannot hold itself or the same tween twice; the step is ignored.");
        return *this;
    }
    std::unique_ptr<TweenRunner::Node> node = TweenFactory::Take(tween.Id());
    if (!node) {
        Log::Warning("Only a running tween on its own can be appended to a sequence; the step is ignored.");
        return *this;
    }
    // An endless step would never finish, and the steps after it would never come.
    if (node->loops < 0) {
        Log::Warning("A tween without end plays once inside a sequence.");
        node->loops = 1;
    }
    node->begun = false; // its start value is read when its step begins
    sequence->steps.push_back(std::move(node));
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds)
{
    if (SequenceNode* sequence = TweenFactory::AsSequence(id)) {
        auto node = std::make_unique<IntervalNode>(seconds);
        node->runner = sequence->runner;
        sequence->steps.push_back(std::move(node));
    }
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback)
{
    if (SequenceNode* sequence = TweenFactory::AsSequence(id)) {
        auto node = std::make_unique<CallbackNode>(std::move(callback));
        node->runner = sequence->runner;
        sequence->steps.push_back(std::move(node));
    }
    return *this;
}

} // namespace studio
