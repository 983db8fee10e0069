/*
 * Builds rays from an origin and direction or from two end points, gives the end points back, and
 * maps a ray through a matrix.
 */
#include "Library/Math/Ray.h"

#include "Library/Math/Matrix4.h"

Ray::Ray(const Vector3& origin_, const Vector3& direction_, float length_, bool normalize)
    : origin(origin_), direction(direction_), length(length_)
{
    if (normalize)
    {
        direction.Normalize();
    }
}

void Ray::SetDirection(const Vector3& d, bool isNormalized)
{
    direction = d;
    if (!isNormalized)
    {
        direction.Normalize();
    }
}

void Ray::FromPoints(const Vector3& from, const Vector3& to)
{
    origin = from;
    direction = to - from;
    length = direction.Length();
    direction *= 1.0f / length;
}

void Ray::ToPoints(Vector3& start, Vector3& end) const
{
    start = origin;
    end = origin + direction * length;
}

Vector3 Ray::ClosestPoint(const Vector3& p) const
{
    // The dot product is a distance along the line only while direction has unit length; it is
    // negative behind the origin.
    return origin + direction * (p - origin).DotProduct(direction);
}

void Ray::Transform(const Matrix4& m)
{
    origin = m * origin;
    const float* e = m.entry;
    const Vector3 d = direction;
    // Entries 12 to 14, the translation, are left out: they move the origin but must not bend a
    // direction.
    direction = Vector3(d.x * e[0] + d.y * e[4] + d.z * e[8], d.x * e[1] + d.y * e[5] + d.z * e[9],
                        d.x * e[2] + d.y * e[6] + d.z * e[10]);
}
