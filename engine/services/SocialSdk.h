// The social-network SDK: initialise once, then signal app activations.
#pragma once

#include <functional>

namespace studio {

class SocialSdk {
public:
    virtual ~SocialSdk() = default;
    virtual bool IsInitialized() = 0;
    // onComplete runs on a later frame of the main thread once the SDK is initialised.
    virtual void Init(std::function<void()> onComplete) = 0;
    virtual void ActivateApp() = 0;
};

} // namespace studio
