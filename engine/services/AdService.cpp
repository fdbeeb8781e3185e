/*
 * Relays app state changes to subscribed handlers through an event each service owns.
 */
#include "engine/services/AdService.h"

#include "engine/services/ServiceLog.h"

namespace studio {

const char* AppStateName(AppState state) { return state == AppState::Foreground ? "Foreground" : "Background"; }

SubscriptionId AdService::SubscribeAppState(std::function<void(AppState)> handler)
{
    return appStateChanged.Subscribe(std::move(handler));
}

void AdService::UnsubscribeAppState(SubscriptionId id) { appStateChanged.Unsubscribe(id); }

void AdService::NotifyAppState(AppState state)
{
    // Recorded before the handlers run, so this entry comes ahead of anything they record
    // themselves.
    ServiceLog::Record("ad", { { "op", "appState" }, { "state", AppStateName(state) } });
    appStateChanged.Invoke(state);
}

} // namespace studio
