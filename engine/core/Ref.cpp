#include "engine/core/Ref.h"

#include <cassert>
#include <mutex>
#include <vector>

namespace studio {

namespace {
struct Slot {
    Handled* object = nullptr;
    uint32_t generation = 1;
};
// Pictures are Handled and may be made on a worker thread (a decode for a web request), so the
// table is guarded; uncontended, the lock costs far less than anything a handle is used for.
struct Table {
    std::mutex mutex;
    std::vector<Slot> slots = std::vector<Slot>(1); // slot 0 stays empty
    std::vector<uint32_t> freeSlots;
};
// Never destroyed: objects held by static fields (the promotion's cached picture) are released
// after every function-local static is gone, and still unregister here.
Table& GetTable()
{
    static Table* table = new Table;
    return *table;
}
} // namespace

Handled::Handled()
{
    auto& t = GetTable();
    std::lock_guard lock(t.mutex);
    uint32_t slot;
    if (!t.freeSlots.empty()) {
        slot = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[slot].object = this;
    handle = {slot, t.slots[slot].generation};
}

Handled::~Handled()
{
    auto& t = GetTable();
    std::lock_guard lock(t.mutex);
    Slot& s = t.slots[handle.slot];
    assert(s.object == this && "Handle table corrupted: an object was freed twice?");
    s.object = nullptr;
    ++s.generation;
    t.freeSlots.push_back(handle.slot);
}

Handled* Handled::Resolve(HandleId id)
{
    if (id.slot == 0)
        return nullptr;
    auto& t = GetTable();
    std::lock_guard lock(t.mutex);
    if (id.slot >= t.slots.size())
        return nullptr;
    const Slot& s = t.slots[id.slot];
    return s.generation == id.generation ? s.object : nullptr;
}

} // namespace studio
