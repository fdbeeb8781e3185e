// The analytics service: a dependency check, and events made of a name and ordered parameters
// whose values are text or 64-bit integers.
#pragma once

#include "engine/core/Routine.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace studio {

// The service's predefined names.
namespace AnalyticsNames {
inline constexpr const char* kEventShare = "share";
inline constexpr const char* kEventViewPromotion = "view_promotion";
inline constexpr const char* kParameterContent = "content";
inline constexpr const char* kParameterQuantity = "quantity";
} // namespace AnalyticsNames

struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, int64_t> value;

    AnalyticsParameter(std::string n, std::string text)
        : name(std::move(n))
        , value(std::move(text))
    {
    }
    AnalyticsParameter(std::string n, const char* text)
        : name(std::move(n))
        , value(std::string(text))
    {
    }
    AnalyticsParameter(std::string n, int64_t number)
        : name(std::move(n))
        , value(number)
    {
    }
    AnalyticsParameter(std::string n, int number)
        : name(std::move(n))
        , value(static_cast<int64_t>(number))
    {
    }
};

enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdating = 5,
    UnavailableUpdateRequired = 6,
    UnavailableOther = 7,
};

const char* DependencyStatusName(DependencyStatus status);

class Analytics {
public:
    virtual ~Analytics() = default;
    // Answers on a later frame of the main thread.
    virtual Async<DependencyStatus> CheckAndFixDependencies() = 0;
    virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
};

// The "analytics" record of an event: {"event", "params": [{"name", "type", "value"}]}.
void RecordAnalyticsEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters);

} // namespace studio
