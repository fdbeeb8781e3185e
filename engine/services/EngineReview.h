// The in-app review for targets without a store's review service: a panel drawn by the engine
// that offers to open the store page. Requesting the flow always succeeds; launching shows the
// panel, and the flow ends (NoError) when the person opens the store page or says not now.
#pragma once

#include "engine/core/Ref.h"
#include "engine/services/InAppReview.h"
#include "engine/services/ServiceOverlay.h"

#include <string>

namespace studio {

class Engine;
class SceneObject;

class EngineReview final : public InAppReview {
public:
    static constexpr int kSortingOrder = 32050;

    // storePageUrl: opened through Services::Files() when the person chooses the store.
    EngineReview(Engine& engine, std::string storePageUrl);

    Async<ReviewRequestResult> RequestReviewFlow() override;
    Async<ReviewErrorCode> LaunchReviewFlow(const ReviewInfo& info) override;

    SceneObject* PanelObject() const { return panel.Get(); }
    // The panel's two buttons.
    void OpenStorePage();
    void NotNow();

private:
    void Finish(bool openStore);

    Engine* engine;
    std::string storePageUrl;
    ServiceOverlay overlay { "ServiceReview", kSortingOrder };
    Ref<SceneObject> panel;
    std::shared_ptr<AsyncSource<ReviewErrorCode>> pending;
    uint64_t nextInfo = 1;
};

} // namespace studio
