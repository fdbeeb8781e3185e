// The store's in-app review: request a review flow, then launch it. Once the launch has run,
// "user_has_given_review" is 1 and the rating prompt never comes again; the service does not
// say whether a review was actually written, so the key records the launch.
#pragma once

#include "engine/core/Component.h"

namespace studio {

class InAppReview;

class RateUs : public Component {
public:
    // Starts LaunchReview, which goes on over later frames as the review service answers.
    void RequestReview();

protected:
    void Awake() override;
    void Start() override;

private:
    Routine LaunchReview();

    // The platform's review client, taken on the first frame; the registry owns it.
    InAppReview* _reviewManager = nullptr;
};

} // namespace studio
