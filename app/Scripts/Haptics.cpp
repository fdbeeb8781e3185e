/*
 * Maps each named trigger to one call on the haptics service. Awake publishes the triggers by name
 * for scene controls and claims the static Instance for code. Most triggers go through the Haptic
 * helper with their type; the two plain vibrations call the service directly.
 */
#include "Scripts/Haptics.h"

#include "engine/services/HapticFeedback.h"
#include "engine/services/Services.h"

namespace studio {

namespace {
// The app always wants the haptic pattern, never the plain vibration in its place.
constexpr bool kDefaultToRegularVibrate = false;

// Keeps the fallback choice in one place for all the typed triggers.
void Haptic(HapticType type) { Services::Haptics().Haptic(type, kDefaultToRegularVibrate); }
} // namespace

void Haptics::Awake()
{
    // A copy that finds Instance taken still registers its methods below, so controls wired to it
    // keep working. The lambdas call virtual methods, so a derived class's override is what runs.
    if (!Instance)
        Instance = this;
    // Every trigger is public for controls in the scene.
    RegisterMethod("TriggerDefault", [this](const std::string&) { TriggerDefault(); });
    RegisterMethod("TriggerVibrate", [this](const std::string&) { TriggerVibrate(); });
    RegisterMethod("TriggerSelection", [this](const std::string&) { TriggerSelection(); });
    RegisterMethod("TriggerSuccess", [this](const std::string&) { TriggerSuccess(); });
    RegisterMethod("TriggerWarning", [this](const std::string&) { TriggerWarning(); });
    RegisterMethod("TriggerFailure", [this](const std::string&) { TriggerFailure(); });
    RegisterMethod("TriggerLightImpact", [this](const std::string&) { TriggerLightImpact(); });
    RegisterMethod("TriggerMediumImpact", [this](const std::string&) { TriggerMediumImpact(); });
    RegisterMethod("TriggerHeavyImpact", [this](const std::string&) { TriggerHeavyImpact(); });
}

// This and the next trigger use different service calls and are not interchangeable.
void Haptics::TriggerDefault() { Services::Haptics().Vibrate(); }
void Haptics::TriggerVibrate() { Services::Haptics().UtilityVibrate(); }
void Haptics::TriggerSelection() { Haptic(HapticType::Selection); }
void Haptics::TriggerSuccess() { Haptic(HapticType::Success); }
void Haptics::TriggerWarning() { Haptic(HapticType::Warning); }
void Haptics::TriggerFailure() { Haptic(HapticType::Failure); }
void Haptics::TriggerLightImpact() { Haptic(HapticType::LightImpact); }
void Haptics::TriggerMediumImpact() { Haptic(HapticType::MediumImpact); }
void Haptics::TriggerHeavyImpact() { Haptic(HapticType::HeavyImpact); }

} // namespace studio
