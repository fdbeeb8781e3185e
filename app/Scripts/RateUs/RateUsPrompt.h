// The rating prompt: after some exports the app asks for stars in a single-choice dialog, and
// five or four stars lead on to the store's in-app review (RateUs, on the same object).
//
// Whether to ask is decided by two stored settings alone, so it carries over restarts:
// "complete_edits" (raised by the export menu before it calls AttemptShowPrompt) and
// "user_has_given_review" (1 once the review flow was launched: never ask again).
// The object's name must be unique in the scene: the dialog's reply is addressed by it.
#pragma once

#include "engine/core/Component.h"

#include <array>
#include <optional>
#include <string>

namespace studio {

namespace PrefsKeys {
inline constexpr const char* kCompleteEdits = "complete_edits";
inline constexpr const char* kUserHasGivenReview = "user_has_given_review";
} // namespace PrefsKeys

class RateUsPrompt : public Component {
public:
    RateUsPrompt();

    // Asks when the review was never launched and the export count is 2 or a multiple of 5.
    void AttemptShowPrompt();
    // Opens the rating dialog without any test.
    void ShowPrompt();
    // The dialog's reply: the chosen row's index in decimal; row i stands for 5 - i stars.
    void RateCallback(const std::string& result);

    // The schedule on its own: the prompt comes after the 2nd, 5th, 10th, 15th ... export.
    static bool ShouldPrompt(int completeEdits, int userHasGivenReview);
    // The reply as a row of the dialog; none for anything that is not one of its rows.
    static std::optional<int> ParseRow(const std::string& reply);

    const std::array<std::string, 5>& Choices() const { return choices; }

protected:
    void Awake() override;

private:
    // Five to one white medium stars (U+2B50, no variation selector).
    std::array<std::string, 5> choices;
};

} // namespace studio
