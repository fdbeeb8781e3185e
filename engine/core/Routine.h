// Routines: C++20 coroutines started on a component and resumed by the frame loop.
//
//   Routine Fade() { co_await WaitForSeconds{0.5f}; ...; co_await WaitForEndOfFrame{}; ... }
//   StartRoutine(Fade());
//
// A routine runs at once until its first wait, then resumes on the main thread:
//   NextFrame          step 4 of the next frame (after Update)
//   WaitForSeconds{s}  step 4 of the first later frame whose time is at least s past the wait
//   Async<T>           step 4, the first one reached after the result is set; at once if it is
//                      already there
//   WaitForEndOfFrame  step 7, after rendering, so screen captures read the drawn frame
// Awaiting another Routine runs it as a sub-routine. A routine ends when its owner's object is
// deactivated, when its owner or its object is destroyed (from the moment that is requested),
// when stopped, or when it returns. A routine that stops itself runs on to its next wait.
#pragma once

#include "engine/core/Compat.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace studio {

struct NextFrame {};
struct WaitForEndOfFrame {};
struct WaitForSeconds {
    float seconds;
};

// The answer of an asynchronous call, set once on the main thread.
template <typename T>
class Async {
public:
    struct State {
        std::optional<T> value;
        std::vector<std::function<void(const T&)>> callbacks;
    };
    Async() : state(std::make_shared<State>()) {}
    explicit Async(std::shared_ptr<State> s) : state(std::move(s)) {}

    bool IsReady() const { return state->value.has_value(); }
    const T& Value() const { return *state->value; }
    // Calls f with the answer as soon as it is set (at once if it is).
    void Then(std::function<void(const T&)> f) const
    {
        if (state->value)
            f(*state->value);
        else
            state->callbacks.push_back(std::move(f));
    }
    std::shared_ptr<State> GetState() const { return state; }

private:
    std::shared_ptr<State> state;
};

// The side of an Async that sets the answer.
template <typename T>
class AsyncSource {
public:
    Async<T> GetAsync() const { return Async<T>(state); }
    // Sets the answer once; later calls are ignored.
    void Resolve(T value) const
    {
        if (state->value)
            return;
        state->value = std::move(value);
        auto callbacks = std::move(state->callbacks);
        for (auto& f : callbacks)
            f(*state->value);
    }
    bool IsResolved() const { return state->value.has_value(); }

private:
    std::shared_ptr<typename Async<T>::State> state = std::make_shared<typename Async<T>::State>();
};

// Ready-made answer, for calls that can answer at once.
template <typename T>
Async<T> AsyncValue(T value)
{
    AsyncSource<T> source;
    source.Resolve(std::move(value));
    return source.GetAsync();
}

enum class RoutineWait { None, NextFrame, Seconds, EndOfFrame, Async };

// What the scheduler knows of one started routine and its sub-routines.
struct RoutineState {
    uint64_t id = 0;
    HandleId owner;
    coro::coroutine_handle<> top;
    coro::coroutine_handle<> leaf; // the innermost suspended routine, resumed next
    RoutineWait wait = RoutineWait::None;
    double wakeTime = 0;
    uint64_t waitFrame = 0;
    std::function<bool()> ready;
    bool done = false;
    coro::coroutine_handle<> pending; // a parent whose sub-routine just finished
};

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    // No symmetric transfer: WebAssembly without the tail-call feature (most phone browsers
    // today) cannot do it. A finished sub-routine leaves its parent to the scheduler instead,
    // which resumes it in a loop (a trampoline), so stacks stay flat either way.
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        void await_suspend(Handle h) noexcept
        {
            auto& p = h.promise();
            if (!p.root)
                return;
            if (p.continuation)
                p.root->pending = p.continuation;
            else
                p.root->done = true;
        }
        void await_resume() noexcept {}
    };

    struct WaitAwaiter {
        RoutineState* root;
        RoutineWait kind;
        double wakeTime = 0;
        std::function<bool()> ready;
        bool await_ready() const noexcept { return kind == RoutineWait::Async && ready && ready(); }
        template <typename P>
        void await_suspend(coro::coroutine_handle<P> h) noexcept
        {
            root->leaf = h;
            root->wait = kind;
            root->wakeTime = wakeTime;
            root->ready = std::move(ready);
        }
        void await_resume() noexcept {}
    };

    template <typename T>
    struct AsyncAwaiter {
        WaitAwaiter inner;
        Async<T> result;
        bool await_ready() const noexcept { return result.IsReady(); }
        template <typename P>
        void await_suspend(coro::coroutine_handle<P> h) noexcept
        {
            inner.await_suspend(h);
        }
        const T& await_resume() const noexcept { return result.Value(); }
    };

    struct SubAwaiter;

    struct promise_type {
        RoutineState* root = nullptr;
        coro::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }

        WaitAwaiter await_transform(NextFrame) { return {root, RoutineWait::NextFrame}; }
        WaitAwaiter await_transform(WaitForEndOfFrame) { return {root, RoutineWait::EndOfFrame}; }
        WaitAwaiter await_transform(WaitForSeconds w);
        template <typename T>
        AsyncAwaiter<T> await_transform(Async<T> result)
        {
            auto state = result.GetState();
            return {WaitAwaiter{root, RoutineWait::Async, 0, [state] { return state->value.has_value(); }}, result};
        }
        SubAwaiter await_transform(Routine&& child);
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept
    {
        if (this != &other) {
            if (handle)
                handle.destroy();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    ~Routine()
    {
        if (handle)
            handle.destroy();
    }

    // Hands the coroutine frame to the scheduler.
    Handle Release() { return std::exchange(handle, {}); }

private:
    explicit Routine(Handle h) : handle(h) {}
    Handle handle;
};

// Awaiting a Routine runs it as a sub-routine of the awaiting one; the awaiter owns its frame.
struct Routine::SubAwaiter {
    Routine child;
    bool await_ready() const noexcept { return !child.handle || child.handle.done(); }
    // Runs the child at once until its first wait; a child that finishes without waiting lets
    // the parent go on without suspending.
    bool await_suspend(coro::coroutine_handle<> parent) noexcept
    {
        auto& promise = child.handle.promise();
        promise.continuation = parent;
        child.handle.resume();
        if (child.handle.done()) {
            if (promise.root)
                promise.root->pending = nullptr;
            return false;
        }
        return true;
    }
    void await_resume() noexcept {}
};

inline Routine::SubAwaiter Routine::promise_type::await_transform(Routine&& child)
{
    if (child.handle)
        child.handle.promise().root = root;
    return SubAwaiter{std::move(child)};
}

using RoutineId = uint64_t;

// Owns every started routine; the frame loop calls the Resume functions at their steps.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine at once until its first wait. Returns 0 if it finished without waiting.
    RoutineId Start(HandleId owner, Routine routine);
    void Stop(RoutineId id);
    void StopOwnedBy(HandleId owner);
    void StopAll();
    bool IsRunning(RoutineId id) const;
    size_t Count() const { return routines.size(); }
    // Whether an owner may still run routines; without a check, whether its handle resolves.
    void SetOwnerCheck(std::function<bool(HandleId)> check) { ownerCheck = std::move(check); }

    // Step 4: next-frame, seconds and asynchronous waits.
    void ResumeFrameWaits(double now, uint64_t frame);
    // Step 7: end-of-frame waits.
    void ResumeEndOfFrame(uint64_t frame);
    // Seconds from `now` until some routine is due: 0 when one resumes in the next frame,
    // infinity when every routine waits for an answer that has not come.
    double SecondsUntilDue(double now) const;

private:
    void Resume(RoutineState& state);
    void Collect();
    bool OwnerLive(HandleId owner) const;

    std::vector<std::unique_ptr<RoutineState>> routines;
    uint64_t nextId = 1;
    // Frames are destroyed only when no routine is running, so a routine may stop itself.
    int resumingDepth = 0;
    std::function<bool(HandleId)> ownerCheck;
};

} // namespace studio
