// Shows and hides one scene object from buttons: the main menu's about screen opens and closes
// through it.
#pragma once

#include "engine/core/Component.h"

namespace studio {

class PanelToggle : public Component {
public:
    // Set in the scene.
    Ref<SceneObject> target;

    void Show() { SetShown(true); }
    void Hide() { SetShown(false); }

protected:
    void Awake() override
    {
        RegisterMethod("Show", [this](const std::string&) { Show(); });
        RegisterMethod("Hide", [this](const std::string&) { Hide(); });
    }

private:
    void SetShown(bool shown)
    {
        if (SceneObject* o = target.Get())
            o->SetActive(shown);
    }
};

} // namespace studio
