/*
 * Derives a rectangle's geometry on demand from its own fields and its chain of parents. Sizes and
 * matrices recurse up to the root and nothing is cached, so a change to a parent shows in the next
 * query of a child. The setters run the same formulas backwards and store the result relative to
 * the parent's state at that moment, so place parents before children.
 */
#include "engine/core/UiRect.h"

#include "engine/core/SceneObject.h"

namespace studio {

UiRect* UiRect::Parent() const
{
    SceneObject* parent = owner->Parent();
    return parent ? &parent->Rect() : nullptr;
}

Rect UiRect::ParentRect() const
{
    const UiRect* parent = Parent();
    return parent ? parent->LocalRect() : Rect{};
}

Rect UiRect::LocalRect() const
{
    // With equal anchors the parent's size cancels out and size is just sizeDelta.
    const Rect p = ParentRect();
    const Vector2 size = p.Size() * (anchorMax - anchorMin) + sizeDelta;
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vector3 UiRect::LocalPosition() const
{
    const Rect p = ParentRect();
    const Vector2 boxMin = p.Min() + anchorMin * p.Size();
    const Vector2 boxMax = p.Min() + anchorMax * p.Size();
    // With a parent spanning -100 to 100, anchors 0 and 1 and pivot 0.25, the reference is -50.
    const Vector2 reference = boxMin + (boxMax - boxMin) * pivot;
    return {reference + anchoredPosition, positionZ};
}

Matrix4 UiRect::LocalMatrix() const
{
    // The pivot is the local origin, so scaling first, then rotating, then translating keeps both
    // turns and scaling centred on it.
    Matrix4 m = glm::translate(Matrix4(1.0f), LocalPosition());
    m = m * glm::mat4_cast(localRotation);
    return glm::scale(m, localScale);
}

Matrix4 UiRect::WorldMatrix() const
{
    const UiRect* parent = Parent();
    return parent ? parent->WorldMatrix() * LocalMatrix() : LocalMatrix();
}

Vector3 UiRect::Position() const { return Vector3(WorldMatrix() * Vector4(0, 0, 0, 1)); }

void UiRect::SetPosition(Vector3 world)
{
    const UiRect* parent = Parent();
    const Vector3 local = parent ? Vector3(glm::inverse(parent->WorldMatrix()) * Vector4(world, 1)) : world;
    const Vector3 current = LocalPosition();
    // Adding the difference leaves the anchor reference point out of the sum, since it is the same
    // in both positions.
    anchoredPosition += Vector2(local) - Vector2(current);
    positionZ = local.z;
}

Quaternion UiRect::Rotation() const
{
    const UiRect* parent = Parent();
    return parent ? parent->Rotation() * localRotation : localRotation;
}

void UiRect::SetRotation(Quaternion world)
{
    const UiRect* parent = Parent();
    localRotation = parent ? glm::inverse(parent->Rotation()) * world : world;
}

void UiRect::Rotate(Vector3 degrees, Space space)
{
    const Quaternion turn = QuaternionFromEuler(degrees);
    if (space == Space::Self)
        localRotation = localRotation * turn;
    else
        SetRotation(turn * Rotation());
}

Vector3 UiRect::LossyScale() const
{
    const UiRect* parent = Parent();
    return parent ? parent->LossyScale() * localScale : localScale;
}

std::optional<Vector2> UiRect::ScreenPointToLocalPoint(Vector2 screen) const
{
    const Matrix4 world = WorldMatrix();
    const Vector3 origin = Vector3(world * Vector4(0, 0, 0, 1));
    // The inverse transpose keeps the normal perpendicular to the plane under uneven scale.
    const Vector3 normal = glm::normalize(Vector3(glm::transpose(glm::inverse(world)) * Vector4(0, 0, 1, 0)));
    // Ray from (screen, 0) along +z; any parallel ray gives the same answer for an orthographic view.
    const Vector3 rayOrigin(screen, 0);
    const Vector3 rayDir(0, 0, 1);
    const float denom = glm::dot(normal, rayDir);
    if (std::abs(denom) < 1e-6f)
        return std::nullopt;
    // A negative t is accepted, so elements on either side of z = 0 can be hit.
    const float t = glm::dot(origin - rayOrigin, normal) / denom;
    const Vector3 hit = rayOrigin + rayDir * t;
    const Vector4 local = glm::inverse(world) * Vector4(hit, 1);
    return Vector2(local.x, local.y);
}

bool UiRect::ContainsScreenPoint(Vector2 screen) const
{
    const auto local = ScreenPointToLocalPoint(screen);
    return local && LocalRect().Contains(*local);
}

std::array<Vector3, 4> UiRect::WorldCorners() const
{
    const Rect r = LocalRect();
    const Matrix4 world = WorldMatrix();
    auto at = [&](float x, float y) { return Vector3(world * Vector4(x, y, 0, 1)); };
    return {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)};
}

void UiRect::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    const Rect p = ParentRect();
    const int i = axis == Axis::Horizontal ? 0 : 1;
    // For a parent 400 wide with anchors 0.25 and 0.75, size 250 gives 250 - 200 = 50.
    sizeDelta[i] = size - p.Size()[i] * (anchorMax[i] - anchorMin[i]);
}

void UiRect::Stretch(Vector2 offsetMin, Vector2 offsetMax)
{
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    sizeDelta = -(offsetMin + offsetMax);
    // Insets 10 and 30 in a width of 200 give sizeDelta -40 and position -10, so the element spans
    // -90 to 70 about the parent's centre.
    anchoredPosition = (offsetMin - offsetMax) * 0.5f;
}

} // namespace studio
