// Multicast events: any number of handlers, added and removed by a subscription id.
//
// Raising an event calls the handlers attached when it was raised, in the order they were added;
// a handler removed during the call is not called afterwards.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace studio {

using SubscriptionId = int;

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    SubscriptionId Subscribe(Handler handler)
    {
        const SubscriptionId id = nextId++;
        handlers.push_back(std::make_shared<Entry>(Entry{id, std::move(handler), true}));
        return id;
    }
    void Unsubscribe(SubscriptionId id)
    {
        auto it = std::find_if(handlers.begin(), handlers.end(), [id](const auto& e) { return e->id == id; });
        if (it != handlers.end()) {
            (*it)->live = false;
            handlers.erase(it);
        }
    }
    void Invoke(Args... args)
    {
        const auto snapshot = handlers;
        for (const auto& entry : snapshot)
            if (entry->live)
                entry->handler(args...);
    }
    size_t Count() const { return handlers.size(); }
    void Clear()
    {
        for (auto& e : handlers)
            e->live = false;
        handlers.clear();
    }

private:
    struct Entry {
        SubscriptionId id;
        Handler handler;
        bool live;
    };
    std::vector<std::shared_ptr<Entry>> handlers;
    SubscriptionId nextId = 1;
};

} // namespace studio
