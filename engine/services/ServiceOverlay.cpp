/*
 * Builds overlay interfaces out of ordinary scene objects. Root finds or makes the canvas object,
 * and the static helpers then hang panels, blockers, labels and buttons under whichever parent the
 * caller passes. MakeButton is itself put together from Panel and Label. The overlay keeps only a
 * Ref to its root, so the root has to be fetched through Root at each use rather than remembered.
 */
#include "engine/services/ServiceOverlay.h"

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

namespace studio {

ServiceOverlay::ServiceOverlay(std::string overlayName, int order)
    : name(std::move(overlayName))
    , sortingOrder(order)
{
}

SceneObject& ServiceOverlay::Root(Scene& scene)
{
    // An object waiting to be destroyed counts as missing, since parts attached to it would vanish
    // with it at the end of the frame.
    if (SceneObject* existing = root.Get(); existing && !existing->IsBeingDestroyed())
        return *existing;
    SceneObject& object = scene.CreateObject(name);
    auto& canvas = object.AddComponent<Canvas>();
    canvas.sortingOrder = sortingOrder;
    auto& scaler = object.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = { 1080, 1920 };
    scaler.matchWidthOrHeight = 0.5f;
    object.AddComponent<GraphicRaycaster>();
    scene.DontDestroyOnLoad(object);
    root = &object;
    return object;
}

void ServiceOverlay::Remove(Ref<SceneObject>& part)
{
    if (SceneObject* object = part.Get())
        object->GetScene().Destroy(object);
    // The Ref is cleared at once although the object lasts until the end of the frame, so a second
    // Remove does nothing.
    part.Reset();
}

SceneObject& ServiceOverlay::Panel(Scene& scene, SceneObject& parent, const std::string& partName, Color color,
    Vector2 size, Vector2 anchor, Vector2 offset)
{
    SceneObject& object = scene.CreateObject(partName, &parent);
    // Equal anchors pin the panel to one point of its parent, which makes sizeDelta its actual
    // size.
    object.Rect().anchorMin = anchor;
    object.Rect().anchorMax = anchor;
    object.Rect().sizeDelta = size;
    object.Rect().anchoredPosition = offset;
    object.AddComponent<Image>().color = color;
    return object;
}

SceneObject& ServiceOverlay::Blocker(Scene& scene, SceneObject& parent, const std::string& partName, Color color)
{
    SceneObject& object = scene.CreateObject(partName, &parent);
    object.Rect().Stretch();
    object.AddComponent<Image>().color = color;
    return object;
}

TextLabel& ServiceOverlay::Label(Scene& scene, SceneObject& parent, const std::string& partName,
    const std::string& text, float fontSize, Color color, Vector2 size, Vector2 offset)
{
    SceneObject& object = scene.CreateObject(partName, &parent);
    object.Rect().sizeDelta = size;
    object.Rect().anchoredPosition = offset;
    auto& label = object.AddComponent<TextLabel>();
    label.text = text;
    label.fontSize = fontSize;
    label.color = color;
    label.alignment = TextAnchor::MiddleCenter;
    // Presses pass through the text to whatever lies behind it, such as the button it captions.
    label.raycastTarget = false;
    return label;
}

Button& ServiceOverlay::MakeButton(Scene& scene, SceneObject& parent, const std::string& partName,
    const std::string& caption, Vector2 size, Vector2 offset, std::function<void()> onClick, Color color)
{
    SceneObject& object = Panel(scene, parent, partName, color, size, { 0.5f, 0.5f }, offset);
    auto& button = object.AddComponent<Button>();
    // The callback is called without a test, so it must not be empty: an empty std::function
    // throws when the button is pressed.
    button.onClick.AddPersistentListener([onClick = std::move(onClick)] { onClick(); });
    TextLabel& label = Label(scene, object, partName + "Label", caption, 44, Color::White(), size);
    label.Rect().Stretch();
    return button;
}

} // namespace studio
