// Every analytics event of the app goes through this singleton, which also runs the analytics
// service's dependency check on its first frame. Events are handed on whatever the check's
// outcome; nothing waits for it.
//
// Survives scene reloads: the first copy registers itself; a later copy removes only itself
// (its object and the object's other components stay).
#pragma once

#include "engine/core/Component.h"

#include <cstdint>
#include <optional>
#include <string>

namespace studio {

class FirebaseManager : public Component {
public:
    static inline Ref<FirebaseManager> Instance;

    void LogBGSelectEvent(int index, const std::string& groupName);
    void LogFGSelectEvent(int index, const std::string& groupName);
    void LogStickerSelectEvent(int index, const std::string& groupName);
    // count: "complete_edits" just after the export raised it.
    void LogPicuteExportEvent(int64_t count);
    void LogShareToWhatsAppEvent();
    void LogShareToFacebookEvent();
    void LogShareToXEvent();
    void LogShareToInstagramEvent();
    void LogShareToTiktokEvent();
    void LogShareToOtherEvent();
    // Exact, case-sensitive target names; any other text logs nothing.
    void LogShareEvent(const std::string& shareTarget);
    // stars: 5 minus the chosen row of the rating dialog.
    void LogRateEvent(int64_t stars);
    void LogPromotionBoxClickedEvent(const std::string& url);

    // Whether the dependency check ended with the service available.
    bool HasApp() const { return app.has_value(); }

protected:
    void Awake() override;
    void Start() override;

private:
    Routine CheckDependencies();
    void LogShare(const char* content);

    // The service's default app handle, taken once the dependency check succeeds.
    std::optional<int> app;
    bool registered = false;
};

// Starts the social-network SDK at each scene load and signals one app activation.
class FacebookInit : public Component {
protected:
    void Awake() override;
};

} // namespace studio
