/*
 * Runs coroutines from wait to wait. Each co_await records in the shared RoutineState what the
 * routine waits for and which frame to continue; the two resume passes pick the states that are
 * due and hand them to Resume. Stopping only marks a state as done, and Collect later destroys the
 * coroutine frames, once no routine is on the call stack.
 */
#include "engine/core/Routine.h"

#include "engine/core/Time.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace studio {

// The deadline is fixed when the wait begins: 0.5 seconds awaited at time 10 gives 10.5, so a
// frame at 10.4 passes it by and one at 10.52 resumes it.
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSeconds w)
{
    return {root, RoutineWait::Seconds, Time::time() + static_cast<double>(w.seconds)};
}

RoutineScheduler::~RoutineScheduler() { StopAll(); }

RoutineId RoutineScheduler::Start(HandleId owner, Routine routine)
{
    auto handle = routine.Release();
    if (!handle)
        return 0;
    auto state = std::make_unique<RoutineState>();
    state->id = nextId++;
    state->owner = owner;
    state->top = handle;
    state->leaf = handle;
    state->waitFrame = Time::frameCount();
    // Must be set before the first resume, since every awaiter copies root from its promise.
    handle.promise().root = state.get();
    RoutineState* raw = state.get();
    routines.push_back(std::move(state));
    Resume(*raw);
    // Read before Collect, which may free the state.
    const RoutineId id = raw->id;
    const bool finished = raw->done;
    Collect();
    return finished ? 0 : id;
}

void RoutineScheduler::Resume(RoutineState& state)
{
    // Cleared before the run, because the next co_await inside it stores the new wait here.
    state.wait = RoutineWait::None;
    state.ready = nullptr;
    state.waitFrame = Time::frameCount();
    ++resumingDepth;
    state.leaf.resume();
    // Parents whose sub-routines finished during that run go on, innermost first.
    while (state.pending && !state.done) {
        // Emptied before the parent runs, because a parent that finishes in turn stores its own
        // parent here for the next round.
        auto parent = std::exchange(state.pending, {});
        parent.resume();
    }
    --resumingDepth;
}

// Called from inside a running routine, this only sets the mark; the Collect after the outermost
// resume frees the frame.
void RoutineScheduler::Stop(RoutineId id)
{
    for (auto& r : routines)
        if (r->id == id)
            r->done = true;
    Collect();
}

void RoutineScheduler::StopOwnedBy(HandleId owner)
{
    for (auto& r : routines)
        if (r->owner == owner)
            r->done = true;
    Collect();
}

void RoutineScheduler::StopAll()
{
    for (auto& r : routines)
        r->done = true;
    Collect();
}

bool RoutineScheduler::OwnerLive(HandleId owner) const
{
    return ownerCheck ? ownerCheck(owner) : Handled::Resolve(owner) != nullptr;
}

bool RoutineScheduler::IsRunning(RoutineId id) const
{
    return std::any_of(routines.begin(), routines.end(), [id](const auto& r) { return r->id == id && !r->done; });
}

void RoutineScheduler::Collect()
{
    // Destroying the top frame destroys the sub-routines it awaits. Pull the finished ones out
    // first: a destructor running inside a frame may stop other routines.
    if (resumingDepth > 0)
        return;
    std::vector<std::unique_ptr<RoutineState>> finished;
    for (auto it = routines.begin(); it != routines.end();) {
        if ((*it)->done) {
            finished.push_back(std::move(*it));
            it = routines.erase(it);
        } else {
            ++it;
        }
    }
    // A coroutine handle does not own its frame, so freeing the state alone would leak it.
    for (auto& r : finished)
        r->top.destroy();
}

void RoutineScheduler::ResumeFrameWaits(double now, uint64_t frame)
{
    // Routines started or re-armed during this pass wait for a later one.
    std::vector<RoutineState*> due;
    for (auto& r : routines) {
        if (r->done)
            continue;
        if (!OwnerLive(r->owner)) {
            r->done = true;
            continue;
        }
        switch (r->wait) {
        case RoutineWait::NextFrame:
            // A wait begun during Update of frame 7 has waitFrame 7, so step 4 of frame 7 skips it
            // and frame 8 resumes it.
            if (frame > r->waitFrame)
                due.push_back(r.get());
            break;
        case RoutineWait::Seconds:
            // Even a wait of zero seconds lasts until a later frame.
            if (frame > r->waitFrame && now >= r->wakeTime)
                due.push_back(r.get());
            break;
        case RoutineWait::Async:
            // No frame test here: an answer set in the same frame as the wait is picked up at
            // once.
            if (r->ready && r->ready())
                due.push_back(r.get());
            break;
        default: break;
        }
    }
    // Ids only grow, so one at or above this value belongs to a routine started during the pass.
    const uint64_t firstId = nextId;
    for (RoutineState* r : due) {
        // A routine resumed earlier in this pass may have stopped this one.
        auto alive = std::find_if(routines.begin(), routines.end(), [r](const auto& p) { return p.get() == r; });
        // The search result is tested first, so a state no longer in the list is never
        // dereferenced.
        if (alive == routines.end() || r->done || r->id >= firstId)
            continue;
        Resume(*r);
    }
    Collect();
}

// With now at 10 and deadlines of 10.5 and 12 the answer is 0.5; a deadline already past counts as
// 0, and an unanswered Async adds nothing.
double RoutineScheduler::SecondsUntilDue(double now) const
{
    double soonest = std::numeric_limits<double>::infinity();
    for (const auto& r : routines) {
        if (r->done)
            continue;
        switch (r->wait) {
        case RoutineWait::Seconds: soonest = std::min(soonest, std::max(0.0, r->wakeTime - now)); break;
        case RoutineWait::Async:
            if (r->ready && r->ready())
                return 0;
            break;
        case RoutineWait::NextFrame:
        case RoutineWait::EndOfFrame:
        case RoutineWait::None: return 0;
        }
    }
    return soonest;
}

void RoutineScheduler::ResumeEndOfFrame(uint64_t frame)
{
    // Collected once up front, so a routine that waits for the end of the frame again while
    // resuming runs only once per call.
    std::vector<RoutineState*> due;
    for (auto& r : routines)
        if (!r->done && r->wait == RoutineWait::EndOfFrame) {
            if (OwnerLive(r->owner))
                due.push_back(r.get());
            else
                r->done = true;
        }
    for (RoutineState* r : due) {
        auto alive = std::find_if(routines.begin(), routines.end(), [r](const auto& p) { return p.get() == r; });
        if (alive == routines.end() || r->done || r->wait != RoutineWait::EndOfFrame)
            continue;
        Resume(*r);
        // A routine that waits for the end of the frame again waits for the next frame's end.
        if (r->wait == RoutineWait::EndOfFrame)
            r->waitFrame = frame;
    }
    Collect();
}

} // namespace studio
