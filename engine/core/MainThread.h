// Work handed to the main thread from anywhere (service threads, browser callbacks).
//
// Posted callbacks run at the start of the next frame, in the order they were posted. Posting
// wakes the platform loop (see Engine.h, frames on demand), from any thread.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace studio {

class MainThread {
public:
    static void Post(std::function<void()> work)
    {
        std::function<void()> wake;
        {
            std::lock_guard lock(Mutex());
            Queue().push_back(std::move(work));
            wake = Waker();
        }
        if (wake)
            wake();
    }
    // Called after every Post; must be safe from any thread. Empty: none.
    static void SetWaker(std::function<void()> wake)
    {
        std::lock_guard lock(Mutex());
        Waker() = std::move(wake);
    }
    // Runs everything posted so far; work posted while draining waits for the next drain.
    static void Drain()
    {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(Mutex());
            batch.swap(Queue());
        }
        for (auto& work : batch)
            work();
    }
    static bool Empty()
    {
        std::lock_guard lock(Mutex());
        return Queue().empty();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::function<void()>& Waker()
    {
        static std::function<void()> w;
        return w;
    }
    static std::vector<std::function<void()>>& Queue()
    {
        static std::vector<std::function<void()>> q;
        return q;
    }
};

} // namespace studio
