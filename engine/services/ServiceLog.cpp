/*
 * Keeps one process-wide list of observers and passes them the calls given to Record, on the
 * caller's thread. The mutex guards the list and the id counter but is not held while observers
 * run. ServiceCallCapture is an observer tied to a scope: its constructor registers a lambda that
 * copies records into it, its destructor removes that lambda by id.
 */
#include "engine/services/ServiceLog.h"

#include <mutex>

namespace studio {

namespace {

struct Observers {
    std::mutex mutex;
    std::vector<std::pair<int, ServiceLog::Observer>> list;
    int nextId = 1;
};

Observers& TheObservers()
{
    static Observers o;
    return o;
}

} // namespace

void ServiceLog::Record(std::string kind, ServiceFields fields)
{
    const ServiceCall call { std::move(kind), std::move(fields) };
    std::vector<std::pair<int, Observer>> snapshot;
    {
        std::lock_guard lock(TheObservers().mutex);
        // Calling from a copy lets an observer add or remove observers without locking the same
        // mutex twice; such a change counts from the next Record.
        snapshot = TheObservers().list;
    }
    for (auto& [id, observer] : snapshot)
        observer(call);
}

int ServiceLog::AddObserver(Observer observer)
{
    auto& o = TheObservers();
    std::lock_guard lock(o.mutex);
    const int id = o.nextId++;
    o.list.emplace_back(id, std::move(observer));
    return id;
}

void ServiceLog::RemoveObserver(int id)
{
    auto& o = TheObservers();
    std::lock_guard lock(o.mutex);
    std::erase_if(o.list, [id](const auto& entry) { return entry.first == id; });
}

ServiceCallCapture::ServiceCallCapture()
    : id(ServiceLog::AddObserver([this](const ServiceCall& call) { calls.push_back(call); }))
{
}

ServiceCallCapture::~ServiceCallCapture() { ServiceLog::RemoveObserver(id); }

std::vector<ServiceCall> ServiceCallCapture::OfKind(const std::string& kind) const
{
    std::vector<ServiceCall> out;
    for (const auto& c : calls)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

} // namespace studio
