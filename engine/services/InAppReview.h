// The app store's in-app review: request a review flow, then launch it. Both answer on a later
// frame of the main thread with an error code (NoError on success).
#pragma once

#include "engine/core/Routine.h"

#include <cstdint>

namespace studio {

enum class ReviewErrorCode { NoError = 0, PlayStoreNotFound = 1, ErrorRequestingFlow = 2, ErrorLaunchingFlow = 3 };

const char* ReviewErrorCodeName(ReviewErrorCode code);

// What a successful request gives, to be handed to the launch.
struct ReviewInfo {
    uint64_t id = 0;
};

struct ReviewRequestResult {
    ReviewErrorCode error = ReviewErrorCode::NoError;
    ReviewInfo info;
};

class InAppReview {
public:
    virtual ~InAppReview() = default;
    virtual Async<ReviewRequestResult> RequestReviewFlow() = 0;
    // Answers when the flow has ended.
    virtual Async<ReviewErrorCode> LaunchReviewFlow(const ReviewInfo& info) = 0;
};

} // namespace studio
