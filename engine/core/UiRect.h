// The rectangle transform of a scene object: anchors, pivot, size, position, rotation and scale.
//
// Positions are in the parent's local space, whose origin is the parent's pivot. With the
// parent's local rectangle P (a zero rectangle at the origin for a root):
//   anchor box      = P.min + anchorMin * P.size .. P.min + anchorMax * P.size
//   size            = anchor box size + sizeDelta
//   reference point = the anchor box lerped by pivot
//   local position  = reference point + anchoredPosition (z from positionZ)
//   local rectangle = (-pivot * size, size)
//   world matrix    = parent world * translate(local position) * rotate(localRotation) * scale(localScale)
// A screen-space canvas writes its root's values so that world space is screen pixels, origin
// bottom-left. Screen to local has no camera: the ray through the screen point along z meets the
// element's plane, and the hit point goes through the inverse world matrix.
#pragma once

#include "engine/math/Math.h"

#include <array>
#include <optional>

namespace studio {

class SceneObject;

enum class Space { Self, World };
enum class Axis { Horizontal, Vertical };

class UiRect {
public:
    explicit UiRect(SceneObject& owner) : owner(&owner) {}
    UiRect(const UiRect&) = delete;
    UiRect& operator=(const UiRect&) = delete;

    Vector2 anchoredPosition{0, 0};
    float positionZ = 0;
    Vector2 sizeDelta{100, 100};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector3 localScale{1, 1, 1};
    Quaternion localRotation{1, 0, 0, 0};

    SceneObject& Object() const { return *owner; }
    // The parent's UiRect, or null for a root.
    UiRect* Parent() const;

    // The local rectangle: (-pivot * size, size), in the element's own units.
    Rect LocalRect() const;
    Vector2 Size() const { return LocalRect().Size(); }
    Vector3 LocalPosition() const;
    Matrix4 LocalMatrix() const;
    Matrix4 WorldMatrix() const;

    // World position of the pivot; for a screen-space canvas this is screen pixels.
    Vector3 Position() const;
    // Moves the element so its pivot lands on a world point, through anchoredPosition.
    void SetPosition(Vector3 world);
    // The element's screen point: the x and y of its world position.
    Vector2 ScreenPoint() const { return Vector2(Position()); }

    Vector3 LocalEulerAngles() const { return EulerFromQuaternion(localRotation); }
    void SetLocalEulerAngles(Vector3 degrees) { localRotation = QuaternionFromEuler(degrees); }
    // Rotation in the scene, accumulated over the parents.
    Quaternion Rotation() const;
    void SetRotation(Quaternion world);
    Vector3 EulerAngles() const { return EulerFromQuaternion(Rotation()); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(QuaternionFromEuler(degrees)); }
    // Turns by Euler angles; in its own space the turn multiplies on the right.
    void Rotate(Vector3 degrees, Space space = Space::Self);

    // Its own scale times its parents', the canvas included.
    Vector3 LossyScale() const;

    // The point in the element's local space under a screen point; none if the plane is edge-on.
    std::optional<Vector2> ScreenPointToLocalPoint(Vector2 screen) const;
    // Whether a screen point lies inside the element as drawn (rotation and scale included).
    bool ContainsScreenPoint(Vector2 screen) const;
    // Corners of the local rectangle in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> WorldCorners() const;

    // Sets the size along an axis, keeping the anchors (sizeDelta absorbs the difference).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Stretches to the parent with the given insets (left/bottom and right/top).
    void Stretch(Vector2 offsetMin = {0, 0}, Vector2 offsetMax = {0, 0});

private:
    Rect ParentRect() const;
    SceneObject* owner;
};

} // namespace studio
