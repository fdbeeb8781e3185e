// The one observer hook of the platform services.
//
// Every service call, in the real implementations and in the recording doubles alike, is
// reported here as a structured record: a kind ("toast", "dialog", "analytics", "ad", "share",
// "haptic", "prefs", "web", "url", "file", "gallery", "android", "social", "review") and its
// fields in a fixed order. The scenario runner writes each record to its log; tests read them
// through ServiceCallCapture. Records are made on the main thread.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace studio {

using ServiceFields = nlohmann::ordered_json;

struct ServiceCall {
    std::string kind;
    ServiceFields fields;
};

class ServiceLog {
public:
    using Observer = std::function<void(const ServiceCall&)>;

    static void Record(std::string kind, ServiceFields fields = ServiceFields::object());
    // Returns an id for RemoveObserver.
    static int AddObserver(Observer observer);
    static void RemoveObserver(int id);
};

// Collects the records made while it lives.
class ServiceCallCapture {
public:
    ServiceCallCapture();
    ~ServiceCallCapture();
    ServiceCallCapture(const ServiceCallCapture&) = delete;
    ServiceCallCapture& operator=(const ServiceCallCapture&) = delete;

    const std::vector<ServiceCall>& Calls() const { return calls; }
    // The records of one kind, in order.
    std::vector<ServiceCall> OfKind(const std::string& kind) const;
    void Clear() { calls.clear(); }

private:
    int id;
    std::vector<ServiceCall> calls;
};

} // namespace studio
