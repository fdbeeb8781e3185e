// A UiRect held weakly, through its scene object: it reads as absent once that object is gone.
#pragma once

#include "engine/core/SceneObject.h"

namespace studio {

class UiRectRef {
public:
    UiRectRef() = default;
    UiRectRef(std::nullptr_t) {}
    UiRectRef(UiRect* rect) : object(rect ? &rect->Object() : nullptr) {}
    UiRectRef(UiRect& rect) : object(&rect.Object()) {}

    UiRect* Get() const
    {
        SceneObject* o = object.Get();
        return o ? &o->Rect() : nullptr;
    }
    UiRect* operator->() const { return Get(); }
    UiRect& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { object.Reset(); }

    friend bool operator==(const UiRectRef& a, const UiRectRef& b) { return a.Get() == b.Get(); }

private:
    Ref<SceneObject> object;
};

} // namespace studio
