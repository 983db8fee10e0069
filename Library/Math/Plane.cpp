/*
 * Derives planes from points, classifies points and spheres by the sign of normal*p + distance,
 * and carries planes through a matrix.
 */
#include "Library/Math/Plane.h"

#include "Library/Math/Matrix4.h"
#include "Library/Math/Sphere.h"

void Plane::Set(const Vector3& a, const Vector3& b, const Vector3& c)
{
    // Points on one line give a zero product and so define no plane.
    normal = (b - a).CrossProduct(c - a);
    normal.Normalize();
    distance = -normal.DotProduct(a);
}

void Plane::Normalize()
{
    const float inv = 1.0f / normal.Length();
    normal *= inv;
    distance *= inv;
}

Plane::Side Plane::WhichSide(const Vector3& point) const
{
    const float s = normal.DotProduct(point) + distance;
    if (s < 0.0f)
    {
        return NEGATIVE_SIDE;
    }
    if (s > 0.0f)
    {
        return POSITIVE_SIDE;
    }
    return NO_SIDE;
}

Plane::Side Plane::WhichSide(const Sphere& sphere) const
{
    // Comparable with the radius only if the normal has unit length.
    const float s = normal.DotProduct(sphere.position) + distance;
    if (s > sphere.radius)
    {
        return POSITIVE_SIDE;
    }
    if (s < -sphere.radius)
    {
        return NEGATIVE_SIDE;
    }
    return NO_SIDE;
}

void Plane::Transform(const Matrix4& matrix, const Matrix4* matrixIT)
{
    const Vector3 p = matrix * (normal * -distance);
    // The inverse transpose keeps the normal perpendicular under uneven scale. For an affine
    // matrix its row 3 is 0, 0, 0, 1, so the point product below adds no translation.
    const Matrix4 it = matrixIT ? *matrixIT : matrix.Inverse().Transposed();
    normal = it * normal;
    normal.Normalize();
    distance = -normal.DotProduct(p);
}
