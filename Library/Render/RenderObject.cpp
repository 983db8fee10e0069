/*
 * Stores position and rotation and builds the matrix from these two alone. Scale has no storage:
 * the setter drops its argument and the getter gives Vector3::ONE, so a class that needs scaling
 * must override both of them and GetMatrix.
 */
#include "Library/Render/RenderObject.h"

#include "Library/Math/Matrix4.h"

void RenderObject::SetPosition(const Vector3& position)
{
    roPosition = position;
}

Vector3 RenderObject::GetPosition() const
{
    return roPosition;
}

void RenderObject::SetRotation(const Quaternion& rotation)
{
    roRotation = rotation;
}

Quaternion RenderObject::GetRotation() const
{
    return roRotation;
}

Vector3 RenderObject::GetScale() const
{
    return Vector3::ONE;
}

void RenderObject::SetScale(const Vector3&) {}

Matrix4 RenderObject::GetMatrix() const
{
    return Matrix4(roPosition, roRotation);
}
