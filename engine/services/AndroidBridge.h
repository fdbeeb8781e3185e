// The bridge to the Android framework: objects of named classes, their methods and static
// fields, the current activity and runtime permissions. Off Android, IsAndroid() is false and
// the app must not call the rest; an implementation that is not Android answers every call
// with a null value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace studio {

// A Java object held by the bridge; 0 is null.
struct AndroidObject {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(const AndroidObject&, const AndroidObject&) = default;
};

using AndroidValue = std::variant<std::monostate, bool, int32_t, int64_t, std::string, AndroidObject>;

class AndroidBridge {
public:
    virtual ~AndroidBridge() = default;

    virtual bool IsAndroid() const = 0;
    virtual bool HasUserAuthorizedPermission(const std::string& permission) = 0;
    // Shows the system's permission dialog; the answer is not reported.
    virtual void RequestUserPermission(const std::string& permission) = 0;

    virtual AndroidObject NewObject(const std::string& className, const std::vector<AndroidValue>& arguments) = 0;
    virtual AndroidValue GetStatic(const std::string& className, const std::string& field) = 0;
    virtual AndroidValue CallStatic(
        const std::string& className, const std::string& method, const std::vector<AndroidValue>& arguments)
        = 0;
    virtual AndroidValue Call(
        AndroidObject object, const std::string& method, const std::vector<AndroidValue>& arguments)
        = 0;
    virtual AndroidObject CurrentActivity() = 0;
    // The application identifier (package name), as FileProvider authorities use it.
    virtual std::string ApplicationIdentifier() const = 0;
};

// The app's one package identifier: the store page's link and the FileProvider authority both
// derive from it, so they cannot drift apart.
inline constexpr std::string_view ApplicationId = "studio.montage.editor";

} // namespace studio
