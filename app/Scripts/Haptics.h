// Short haptic feedback for UI events, reachable through the static Instance. Each trigger asks
// the device for one kind of feedback; the delete area uses the medium impact.
//
// Not kept across reloads: each scene's copy registers itself at creation when Instance is
// empty or its component is gone; a second copy in the same scene stays unregistered.
#pragma once

#include "engine/core/Component.h"

namespace studio {

class Haptics : public Component {
public:
    static inline Ref<Haptics> Instance;

    // The platform's standard device vibration.
    virtual void TriggerDefault();
    // The haptics utility's plain vibration.
    virtual void TriggerVibrate();
    virtual void TriggerSelection();
    virtual void TriggerSuccess();
    virtual void TriggerWarning();
    virtual void TriggerFailure();
    virtual void TriggerLightImpact();
    virtual void TriggerMediumImpact();
    virtual void TriggerHeavyImpact();

protected:
    void Awake() override;
};

} // namespace studio
