// Installs the real platform services of the native targets (desktop; headless batch jobs) into
// the Services registry: engine-drawn dialogs, house adverts and review panel, the album under
// the user's pictures folder, libcurl web requests, the SQLite settings store and analytics
// log, the desktop's opener. Haptics, the social SDK and the Android bridge have no native
// counterpart and stay the recording implementations.
#pragma once

#include <memory>
#include <string>

namespace studio {

class Engine;

class NativeServices {
public:
    // Installs every service; they live until this object is destroyed (before the engine).
    NativeServices(Engine& engine, const std::string& storePageUrl);
    ~NativeServices();
    NativeServices(const NativeServices&) = delete;
    NativeServices& operator=(const NativeServices&) = delete;

    // The whole app went to the background or came back (window minimised and restored).
    void AppStateChanged(bool foreground);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace studio
