// Tweens: values animated over time by the engine, through a getter and a setter on a target.
//
//   Tween::To(Ref<Handled>(image), [&] { return image.color; }, [&](Color c) { image.color = c; },
//             Color::White(), 1.0f);
//   Sequence::Create().Append(Tween::ShakeAnchoredPosition(rect, 0.5f, {5, 0})).AppendInterval(1).SetLoops(-1);
//
// The engine advances every tween once a frame, in step 4 right after the routines and before
// the AfterRoutines hooks, by that frame's delta time. A tween reads its start value when it is
// made (inside a sequence: when its step begins) and starts moving in the next frame, so a
// tween of d seconds made at time t shows its end value in the first frame whose time is t + d.
// Every tween stops quietly, without its completion callback, once its target reads absent; the
// target must be the object whose state the getter and setter touch. A tween appended to a
// sequence belongs to it: its handle then reaches the sequence.
#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace studio {

class Engine;
class UiRect;
class TweenFactory;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutCubic };
// Full: every shake point turns by a fresh random angle; Harmonic: one random tilt, then strict back-and-forth.
enum class ShakeRandomness { Full, Harmonic };
enum class Snapping { Off, WholeUnits };
enum class FadeOut { No, Yes };
// Stay: the value stays where it is; Complete: it jumps to its end and the completion callback runs.
enum class KillMode { Stay, Complete };

using TweenId = uint64_t;

// A handle to a tween or a sequence; it reads inactive once that has finished or been killed.
class Tween {
public:
    Tween() = default;

    static Tween To(Ref<Handled> target, std::function<float()> getter, std::function<void(float)> setter,
                    float endValue, float duration);
    static Tween To(Ref<Handled> target, std::function<Vector2()> getter, std::function<void(Vector2)> setter,
                    Vector2 endValue, float duration);
    static Tween To(Ref<Handled> target, std::function<Color()> getter, std::function<void(Color)> setter,
                    Color endValue, float duration);

    // Moves the value about its start and back to it at the end. strength: the largest offset per
    // axis; vibrato: direction changes per second; randomness: degrees 0..180 by which each turn
    // may stray from straight back-and-forth; WholeUnits rounds each value; FadeOut::Yes lets the
    // strength fall to zero over the shake.
    static Tween Shake(Ref<Handled> target, std::function<Vector2()> getter, std::function<void(Vector2)> setter,
                       float duration, Vector2 strength, int vibrato = 10, float randomness = 90,
                       Snapping snapping = Snapping::Off, FadeOut fadeOut = FadeOut::Yes,
                       ShakeRandomness mode = ShakeRandomness::Full);
    // Shakes a UiRect's anchoredPosition; the target is its scene object.
    static Tween ShakeAnchoredPosition(UiRect& rect, float duration, Vector2 strength, int vibrato = 10,
                                       float randomness = 90, Snapping snapping = Snapping::Off,
                                       FadeOut fadeOut = FadeOut::Yes, ShakeRandomness mode = ShakeRandomness::Full);

    // The curve of a value tween (shakes ignore it). Linear unless set.
    Tween& SetEase(Ease ease);
    // How many times it plays: 1 by default, -1 without end; each loop starts again from the start.
    Tween& SetLoops(int loops);
    Tween& OnComplete(std::function<void()> callback);

    bool IsActive() const;
    void Kill(KillMode mode = KillMode::Stay);
    TweenId Id() const { return id; }
    explicit operator bool() const { return IsActive(); }

protected:
    explicit Tween(TweenId value) : id(value) {}
    TweenId id = 0;
    friend class TweenFactory;
};

// Steps played one after the other; as a whole it loops, eases not, and is killed like a tween.
class Sequence : public Tween {
public:
    Sequence() = default;
    static Sequence Create();

    // Takes the tween over: it no longer runs on its own. An inner tween without end plays once.
    Sequence& Append(Tween tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& SetLoops(int loops)
    {
        Tween::SetLoops(loops);
        return *this;
    }
    Sequence& OnComplete(std::function<void()> callback)
    {
        Tween::OnComplete(std::move(callback));
        return *this;
    }

private:
    explicit Sequence(TweenId value) : Tween(value) {}
    friend class TweenFactory;
};

// The engine's tween list; one per Engine, advanced by Engine::Frame.
class TweenRunner {
public:
    TweenRunner();
    ~TweenRunner();
    TweenRunner(const TweenRunner&) = delete;
    TweenRunner& operator=(const TweenRunner&) = delete;

    void Update(double deltaSeconds, uint64_t frame);
    size_t Count() const;
    // Whether a live tween animates something shown(target) says may be seen (or animates no
    // target at all): only those need frames while nothing else happens.
    bool AnimatesShown(const std::function<bool(HandleId)>& shown) const;
    // Kills every tween and sequence that animates target.
    int Kill(HandleId target, KillMode mode = KillMode::Stay);
    void KillAll();
    // Shakes draw from this generator; seeding makes them repeat exactly.
    void Seed(uint32_t seed) { random.seed(seed); }
    // Uniform in [0, 1) from that generator.
    float Random01();

    class Node;

private:
    friend class TweenFactory;
    TweenId Add(std::unique_ptr<Node> node);
    Node* Find(TweenId id) const;     // top-level or inside a sequence
    Node* FindTop(TweenId id) const;  // the top-level node that holds id
    std::unique_ptr<Node> Take(TweenId id);
    void Sweep();

    std::vector<std::unique_ptr<Node>> nodes;
    int updating = 0;
    std::mt19937 random{0x5eed};
};

// The current engine's tweens.
class Tweens {
public:
    static TweenRunner* Runner();
    static int Kill(Ref<Handled> target, KillMode mode = KillMode::Stay);
    static void KillAll();
    static size_t Count();
    static void Seed(uint32_t seed);
};

} // namespace studio
