/*
 * Turns a stored export count into a star dialog and the dialog's reply into a logged rating. The
 * constructor builds the row texts once, ShowPrompt hands them over with the object's name and the
 * method name "RateCallback", and the answer comes back later as a string through the method
 * registered in Awake. ParseRow filters that string before anything is logged or a review is
 * requested.
 */
#include "Scripts/RateUs/RateUsPrompt.h"

#include "Scripts/FirebaseManager.h"
#include "Scripts/RateUs/RateUs.h"
#include "engine/core/Log.h"
#include "engine/services/Services.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace studio {

namespace {
constexpr const char* kStar = "\u2B50";
} // namespace

RateUsPrompt::RateUsPrompt()
{
    // Row i gets 5 - i stars: row 0 has five, row 4 has one. RateCallback relies on this order.
    for (size_t i = 0; i < choices.size(); ++i)
        for (size_t n = 0; n < choices.size() - i; ++n)
            choices[i] += kStar;
}

void RateUsPrompt::Awake()
{
    // The name must match the one ShowPrompt passes to the dialog, or the reply finds no method.
    RegisterMethod("RateCallback", [this](const std::string& result) { RateCallback(result); });
    RegisterMethod("AttemptShowPrompt", [this](const std::string&) { AttemptShowPrompt(); });
    RegisterMethod("ShowPrompt", [this](const std::string&) { ShowPrompt(); });
}

bool RateUsPrompt::ShouldPrompt(int completeEdits, int userHasGivenReview)
{
    if (userHasGivenReview == 1)
        return false;
    // Zero also passes the modulo test, so the count has to be raised before this is asked.
    return completeEdits == 2 || completeEdits % 5 == 0;
}

void RateUsPrompt::AttemptShowPrompt()
{
    PrefsStore& prefs = Services::Prefs();
    if (ShouldPrompt(prefs.GetInt(PrefsKeys::kCompleteEdits, 0), prefs.GetInt(PrefsKeys::kUserHasGivenReview, 0)))
        ShowPrompt();
}

void RateUsPrompt::ShowPrompt()
{
    const std::vector<std::string> items(choices.begin(), choices.end());
    Services::Dialogs().ShowChoiceDialog(
        "Rate Us 5 Star :)", items, 0, Object().Name(), "RateCallback", true, "Rate", "Cancel", kDialogTheme);
}

std::optional<int> RateUsPrompt::ParseRow(const std::string& reply)
{
    int32_t row = 0;
    const char* first = reply.data();
    const char* last = reply.data() + reply.size();
    // std::from_chars takes no leading plus, so one is skipped here: "+3" gives row 3, while "3x",
    // an empty reply or an overflowing number gives none.
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, row);
    if (error != std::errc() || end != last || first == last)
        return std::nullopt;
    // The dialog only answers with one of its rows; any other number would log a star count
    // that was never offered.
    if (row < 0 || row >= 5)
        return std::nullopt;
    return row;
}

void RateUsPrompt::RateCallback(const std::string& result)
{
    const std::optional<int> row = ParseRow(result);
    if (!row)
        return;
    if (FirebaseManager* analytics = FirebaseManager::Instance.Get())
        analytics->LogRateEvent(5 - *row);
    else
        Log::Warning("The rating was not logged: the scene has no FirebaseManager.");
    // Rows 0 and 1 are the five and four star answers; lower ratings end with the log entry.
    if (*row == 0 || *row == 1) {
        if (RateUs* review = GetComponent<RateUs>())
            review->RequestReview();
        else
            Log::Warning("No review was requested: put a RateUs beside the RateUsPrompt.");
    }
}

} // namespace studio
