// A control's event (a button's click, a slider's value change): two lists of listeners.
//
// Scene-bound listeners are authored with the scene (AddPersistentListener, AddPersistentCall)
// and stay for the control's life; code-added listeners (AddListener) can be removed by id or
// all at once without touching the scene-bound ones. Invoke calls the scene-bound listeners
// first, then the code-added ones, each in the order added.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace studio {

template <typename... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    SubscriptionId AddListener(Listener listener) { return runtime.Subscribe(std::move(listener)); }
    void RemoveListener(SubscriptionId id) { runtime.Unsubscribe(id); }
    // Removes every code-added listener; scene-bound ones stay.
    void RemoveAllListeners() { runtime.Clear(); }

    void AddPersistentListener(Listener listener) { persistent.push_back(std::make_shared<Listener>(std::move(listener))); }
    // A scene binding by name: calls the method the target registered, with a fixed argument.
    // A target destroyed since is skipped with a warning.
    void AddPersistentCall(Ref<Component> target, std::string method, std::string argument = {})
    {
        AddPersistentListener([target, method = std::move(method), argument = std::move(argument)](Args...) {
            Component* c = target.Get();
            if (!c) {
                Log::Warning("A UI binding to {} was dropped: its target is gone.", method);
                return;
            }
            if (!c->InvokeMethod(method, argument))
                Log::Warning("A UI binding found no method {} on its target.", method);
        });
    }

    size_t PersistentListenerCount() const { return persistent.size(); }
    size_t ListenerCount() const { return runtime.Count(); }

    void Invoke(Args... args)
    {
        const auto bound = persistent;
        for (const auto& listener : bound)
            (*listener)(args...);
        runtime.Invoke(args...);
    }

private:
    std::vector<std::shared_ptr<Listener>> persistent;
    Event<Args...> runtime;
};

} // namespace studio
