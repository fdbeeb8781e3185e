// Haptic feedback: the platform's standard vibration, the utility's plain vibration and the
// utility's haptic kinds. Every request returns at once.
#pragma once

namespace studio {

enum class HapticType {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    None = 7,
};

const char* HapticTypeName(HapticType type);

class HapticFeedback {
public:
    virtual ~HapticFeedback() = default;
    // The platform's standard device vibration.
    virtual void Vibrate() = 0;
    // The haptics utility's plain vibration.
    virtual void UtilityVibrate() = 0;
    // defaultToRegularVibrate: play a plain vibration instead of the pattern.
    virtual void Haptic(HapticType type, bool defaultToRegularVibrate) = 0;
};

} // namespace studio
