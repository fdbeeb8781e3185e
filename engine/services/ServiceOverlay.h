// The engine-drawn overlays of the services (toasts and dialogs, house adverts, the review
// panel): each one a root canvas in front of the app, kept through scene loads, made again if
// something destroyed it. Sizes are in the overlay's canvas units: a 1080 x 1920 reference
// screen, scaled with the real one.
#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Math.h"

#include <functional>
#include <string>

namespace studio {

class Button;
class Image;
class Scene;
class SceneObject;
class TextLabel;

class ServiceOverlay {
public:
    ServiceOverlay(std::string name, int sortingOrder);

    // The overlay's root object, made when missing.
    SceneObject& Root(Scene& scene);
    // Destroys one of the overlay's parts (at the end of the frame) and forgets it.
    static void Remove(Ref<SceneObject>& part);

    // A rectangle of colour under parent, centred on anchor, at offset.
    static SceneObject& Panel(Scene& scene, SceneObject& parent, const std::string& name, Color color, Vector2 size,
        Vector2 anchor = { 0.5f, 0.5f }, Vector2 offset = { 0, 0 });
    // A full-size rectangle that takes every press, so nothing behind a modal panel reacts.
    static SceneObject& Blocker(Scene& scene, SceneObject& parent, const std::string& name, Color color);
    static TextLabel& Label(Scene& scene, SceneObject& parent, const std::string& name, const std::string& text,
        float fontSize, Color color, Vector2 size, Vector2 offset = { 0, 0 });
    static Button& MakeButton(Scene& scene, SceneObject& parent, const std::string& name, const std::string& caption,
        Vector2 size, Vector2 offset, std::function<void()> onClick, Color color = Color(0.16f, 0.45f, 0.85f, 1));

private:
    std::string name;
    int sortingOrder;
    Ref<SceneObject> root;
};

} // namespace studio
