// Marks what a toast keeps clear of where it can, after the controls a person can press: a face,
// the picture a person is looking at. The area is the object's rectangle on the screen, or what
// Area() answers for a part of it (a face inside a picture). Only active objects count.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/ui/Graphic.h"

#include <optional>

namespace studio {

class ToastKeepClear : public Component {
public:
    // Screen pixels, origin bottom-left; none: nothing to keep clear now.
    virtual std::optional<studio::Rect> Area() const { return ScreenBounds(Object().Rect()); }
};

} // namespace studio
