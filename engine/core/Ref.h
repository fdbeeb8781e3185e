// Weak handles to engine objects.
//
// Every scene object and component is Handled: it owns a slot in one table, stamped with a
// generation. A Ref<T> stores the slot and the generation it saw; once the object is freed the
// slot's generation moves on, so the Ref reads as absent instead of dangling (and a reused slot
// never answers for an old handle). Handles may be made and freed on any thread (pictures are
// decoded off the main thread); scene objects and components live on the main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace studio {

struct HandleId {
    uint32_t slot = 0; // 0 is never a live slot
    uint32_t generation = 0;
    friend constexpr bool operator==(const HandleId&, const HandleId&) = default;
};

class Handled {
public:
    Handled();
    virtual ~Handled();
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;

    HandleId Handle() const { return handle; }
    static Handled* Resolve(HandleId id);

private:
    HandleId handle;
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : id(target ? static_cast<const Handled*>(target)->Handle() : HandleId{}) {}
    Ref(T& target) : Ref(&target) {}
    template <typename U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get()))
    {
    }

    // The target, or null once it has been destroyed.
    T* Get() const
    {
        Handled* h = Handled::Resolve(id);
        return h ? static_cast<T*>(h) : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsAlive() const { return Get() != nullptr; }
    void Reset() { id = {}; }
    HandleId Id() const { return id; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    HandleId id;
};

} // namespace studio

