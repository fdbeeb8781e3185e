// Names of the services' enumerations and the small shared helpers of their interfaces.
#include "engine/services/Analytics.h"
#include "engine/services/HapticFeedback.h"
#include "engine/services/InAppReview.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/Services.h"
#include "engine/services/ShareSheet.h"
#include "engine/services/WebRequests.h"

#include <fmt/format.h>

namespace studio {

const char* ShareResultName(ShareResult result)
{
    switch (result) {
    case ShareResult::Unknown:
        return "Unknown";
    case ShareResult::Shared:
        return "Shared";
    case ShareResult::NotShared:
        return "NotShared";
    }
    // Reached only by a value outside the enumeration, such as a cast integer. With no default
    // label in the switch, a compiler can still warn when a new enumerator is left out.
    return "Unknown";
}

std::string ShareRequest::SharedText() const
{
    // The empty cases come first so that no stray space is added. Text "Look" with link "x.io/1"
    // gives "Look x.io/1", while "See x.io/1 now" goes out unchanged.
    if (link.empty())
        return text;
    if (text.empty())
        return link;
    if (text.find(link) != std::string::npos)
        return text;
    return text + " " + link;
}

// Moves the request's own fields into the by-value parameter, so the strings and the callback must
// be set again before the same object is shared a second time.
void ShareRequest::Share() { Services::Share().Share(std::move(*this)); }

const char* DependencyStatusName(DependencyStatus status)
{
    switch (status) {
    case DependencyStatus::Available:
        return "Available";
    case DependencyStatus::UnavailableDisabled:
        return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
        return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
        return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
        return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdating:
        return "UnavailableUpdating";
    case DependencyStatus::UnavailableUpdateRequired:
        return "UnavailableUpdateRequired";
    case DependencyStatus::UnavailableOther:
        return "UnavailableOther";
    }
    // A number outside the enumeration is reported like UnavailableOther, so callers get a
    // non-null name in that case too.
    return "UnavailableOther";
}

void RecordAnalyticsEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters)
{
    // Parameters go into an array of objects rather than one object keyed by name, so their order
    // and repeated names survive: two parameters called "level" give two entries.
    ServiceFields params = ServiceFields::array();
    for (const auto& p : parameters) {
        // A value that is not a string is read as int64_t; std::get throws if the variant holds
        // something else, so a further value type needs its own branch here.
        if (const auto* text = std::get_if<std::string>(&p.value))
            params.push_back({ { "name", p.name }, { "type", "string" }, { "value", *text } });
        else
            params.push_back({ { "name", p.name }, { "type", "int64" }, { "value", std::get<int64_t>(p.value) } });
    }
    ServiceLog::Record("analytics", { { "event", name }, { "params", std::move(params) } });
}

const char* ReviewErrorCodeName(ReviewErrorCode code)
{
    switch (code) {
    case ReviewErrorCode::NoError:
        return "NoError";
    case ReviewErrorCode::PlayStoreNotFound:
        return "PlayStoreNotFound";
    case ReviewErrorCode::ErrorRequestingFlow:
        return "ErrorRequestingFlow";
    case ReviewErrorCode::ErrorLaunchingFlow:
        return "ErrorLaunchingFlow";
    }
    // Unlike the other name functions here, the fallback for an unlisted value is a specific
    // error, so such a code never reads as success.
    return "ErrorRequestingFlow";
}

const char* HapticTypeName(HapticType type)
{
    switch (type) {
    case HapticType::Selection:
        return "Selection";
    case HapticType::Success:
        return "Success";
    case HapticType::Warning:
        return "Warning";
    case HapticType::Failure:
        return "Failure";
    case HapticType::LightImpact:
        return "LightImpact";
    case HapticType::MediumImpact:
        return "MediumImpact";
    case HapticType::HeavyImpact:
        return "HeavyImpact";
    case HapticType::None:
        return "None";
    }
    return "None";
}

std::string HttpErrorText(int status)
{
    // Each reason carries its own leading space, so a status without one leaves no trailing blank:
    // 503 gives "HTTP/1.1 503 Service Unavailable", 418 gives "HTTP/1.1 418".
    const char* reason = "";
    switch (status) {
    case 400:
        reason = " Bad Request";
        break;
    case 401:
        reason = " Unauthorized";
        break;
    case 403:
        reason = " Forbidden";
        break;
    case 404:
        reason = " Not Found";
        break;
    case 408:
        reason = " Request Timeout";
        break;
    case 410:
        reason = " Gone";
        break;
    case 429:
        reason = " Too Many Requests";
        break;
    case 500:
        reason = " Internal Server Error";
        break;
    case 502:
        reason = " Bad Gateway";
        break;
    case 503:
        reason = " Service Unavailable";
        break;
    case 504:
        reason = " Gateway Timeout";
        break;
    default:
        break;
    }
    return fmt::format("HTTP/1.1 {}{}", status, reason);
}

} // namespace studio
