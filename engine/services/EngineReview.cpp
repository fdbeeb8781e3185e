/*
 * Shows a review prompt drawn with the engine's own UI, in two steps: a request hands out a
 * numbered info, and a launch with that info puts up a panel with two buttons. Either button ends
 * in Finish, which takes the panel down and completes the launch through the source kept in
 * pending. While pending is set, another launch is refused with an error.
 */
#include "engine/services/EngineReview.h"

#include "engine/core/Engine.h"
#include "engine/core/MainThread.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/Services.h"

namespace studio {

EngineReview::EngineReview(Engine& e, std::string url)
    : engine(&e)
    , storePageUrl(std::move(url))
{
}

Async<ReviewRequestResult> EngineReview::RequestReviewFlow()
{
    ServiceLog::Record("review", { { "op", "request" } });
    AsyncSource<ReviewRequestResult> source;
    // The number is taken during the call, not when the answer is posted, so two requests in a row
    // get different ones.
    const ReviewRequestResult answer { ReviewErrorCode::NoError, { nextInfo++ } };
    MainThread::Post([source, answer] {
        ServiceLog::Record("review", { { "op", "requested" }, { "error", ReviewErrorCodeName(answer.error) } });
        source.Resolve(answer);
    });
    return source.GetAsync();
}

Async<ReviewErrorCode> EngineReview::LaunchReviewFlow(const ReviewInfo& info)
{
    ServiceLog::Record("review", { { "op", "launch" }, { "info", info.id } });
    AsyncSource<ReviewErrorCode> source;
    if (info.id == 0 || pending) {
        // No flow was requested, or one is on screen already.
        MainThread::Post([source] { source.Resolve(ReviewErrorCode::ErrorLaunchingFlow); });
        return source.GetAsync();
    }
    // Shares its result with the Async returned below, so Finish can complete this launch later.
    pending = std::make_shared<AsyncSource<ReviewErrorCode>>(source);

    Scene& scene = engine->GetScene();
    SceneObject& root = overlay.Root(scene);
    SceneObject& blocker = ServiceOverlay::Blocker(scene, root, "ReviewPanel", Color(0, 0, 0, 0.5f));
    panel = &blocker;
    SceneObject& box = ServiceOverlay::Panel(scene, blocker, "ReviewBox", Color(0.98f, 0.98f, 0.98f, 1), { 900, 520 });
    const Color ink(0.1f, 0.1f, 0.1f, 1);
    ServiceOverlay::Label(scene, box, "ReviewTitle", "Enjoying the app?", 52, ink, { 840, 100 }, { 0, 170 });
    ServiceOverlay::Label(
        scene, box, "ReviewMessage", "A review on the store page helps a lot.", 40, ink, { 840, 120 }, { 0, 40 });
    ServiceOverlay::MakeButton(
        scene, box, "ReviewNotNow", "Not now", { 380, 120 }, { -200, -170 }, [this] { NotNow(); });
    ServiceOverlay::MakeButton(
        scene, box, "ReviewOpenStore", "Open store page", { 380, 120 }, { 200, -170 }, [this] { OpenStorePage(); });
    return source.GetAsync();
}

void EngineReview::OpenStorePage() { Finish(true); }

void EngineReview::NotNow() { Finish(false); }

void EngineReview::Finish(bool openStore)
{
    if (!pending)
        return;
    ServiceOverlay::Remove(panel);
    // Emptied before the answer is posted, so a new launch made from the answer's callback is not
    // refused.
    auto source = std::move(pending);
    pending.reset();
    ServiceLog::Record("review", { { "op", "launched" }, { "error", "NoError" }, { "openedStore", openStore } });
    if (openStore)
        Services::Files().OpenUrl(storePageUrl);
    // Both buttons answer NoError; only the log entry tells whether the store page was asked for.
    MainThread::Post([source] { source->Resolve(ReviewErrorCode::NoError); });
}

} // namespace studio
