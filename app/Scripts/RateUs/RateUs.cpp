#include "Scripts/RateUs/RateUs.h"

#include "Scripts/RateUs/RateUsPrompt.h"
#include "engine/core/Log.h"
#include "engine/services/Services.h"

namespace studio {

void RateUs::Awake()
{
    RegisterMethod("RequestReview", [this](const std::string&) { RequestReview(); });
}

void RateUs::Start() { _reviewManager = &Services::Review(); }

void RateUs::RequestReview() { StartRoutine(LaunchReview()); }

Routine RateUs::LaunchReview()
{
    // A review asked for before the first frame still finds the client.
    InAppReview& review = _reviewManager ? *_reviewManager : Services::Review();
    const ReviewRequestResult request = co_await review.RequestReviewFlow();
    if (request.error != ReviewErrorCode::NoError) {
        Log::Error("Error while requesting review flow: {}", ReviewErrorCodeName(request.error));
        co_return;
    }
    const ReviewErrorCode launched = co_await review.LaunchReviewFlow(request.info);
    if (launched != ReviewErrorCode::NoError)
        Log::Error("Error while launching review flow: {}", ReviewErrorCodeName(launched));
    // Saved at once: a key lost to an early quit would bring the prompt back to someone who
    // was already sent to the review.
    PrefsStore& prefs = Services::Prefs();
    prefs.SetInt(PrefsKeys::kUserHasGivenReview, 1);
    prefs.Save();
}

} // namespace studio
