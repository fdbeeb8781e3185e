// A template of scene objects: a function that builds one object (with its children and
// components) under a parent and returns it. Scene::Instantiate runs it in a build scope, so
// every field it sets is there when the new components wake.
#pragma once

#include "engine/core/Scene.h"

#include <functional>

namespace studio {

using ObjectTemplate = std::function<SceneObject&(Scene&, SceneObject* parent)>;

} // namespace studio
