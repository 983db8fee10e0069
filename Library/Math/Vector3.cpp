/*
 * Does the heavier 3D vector maths: division, lengths, normalising, rotation, blending and
 * comparison within a tolerance. The exact normalising routines build on Length and leave very
 * short vectors alone, while the fast one scales by InvSqrt without such a test. Angles are in
 * radians.
 */
#include "Library/Math/Vector3.h"

#include "Library/Math/Math.h"

#include <cmath>

Vector3 Vector3::operator/(const Vector3& o) const
{
    return Vector3(x / o.x, y / o.y, z / o.z);
}

Vector3 Vector3::operator/(float s) const
{
    const float inv = 1.0f / s;
    return Vector3(x * inv, y * inv, z * inv);
}

Vector3& Vector3::operator/=(float s)
{
    const float inv = 1.0f / s;
    x *= inv;
    y *= inv;
    z *= inv;
    return *this;
}

float Vector3::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

float Vector3::FastLength() const
{
    const float s = x * x + y * y + z * z;
    // Zero has to leave early: its reciprocal root is infinite, and the refinement would turn that
    // into NaN.
    if (s == 0.0f)
    {
        return 0.0f;
    }
    const double sd = s;
    double r = 1.0 / std::sqrt(sd);
    for (int i = 0; i < 3; ++i)
    {
        // Newton step towards 1 / sqrt(sd); multiplying by sd afterwards gives the root, so 25
        // yields 0.2 and then 5.
        r = 0.5 * r * (3.0 - sd * r * r);
    }
    return static_cast<float>(sd * r);
}

void Vector3::Normalize()
{
    const float len = Length();
    if (len >= -Math::FLOAT_EPSILON && len <= Math::FLOAT_EPSILON)
    {
        return;
    }
    const float inv = 1.0f / len;
    x *= inv;
    y *= inv;
    z *= inv;
}

void Vector3::FastNormalize()
{
    const float k = Math::InvSqrt(x * x + y * y + z * z);
    x *= k;
    y *= k;
    z *= k;
}

float Vector3::Unitize(float tolerance)
{
    const float len = Length();
    if (len > tolerance)
    {
        const float inv = 1.0f / len;
        x *= inv;
        y *= inv;
        z *= inv;
        return len;
    }
    return 0.0f;
}

Vector3 Vector3::UnitCrossProduct(const Vector3& o) const
{
    Vector3 c = CrossProduct(o);
    // Parallel inputs give a product near zero, which Normalize leaves as it is, so the result is
    // then not unit length.
    c.Normalize();
    return c;
}

void Vector3::GenerateOrthonormalBasis(Vector3& u, Vector3& v, Vector3& w)
{
    w.Normalize();
    // Dropping the smaller of x and y keeps the sum under the root well above zero for a unit w:
    // (0, 1, 0) takes the second branch and gives u near (0, 0, -1).
    if (std::fabs(w.x) >= std::fabs(w.y))
    {
        const float k = Math::InvSqrt(w.x * w.x + w.z * w.z);
        u = Vector3(-w.z * k, 0.0f, w.x * k);
    }
    else
    {
        const float k = Math::InvSqrt(w.y * w.y + w.z * w.z);
        u = Vector3(0.0f, w.z * k, -w.y * k);
    }
    v = w.CrossProduct(u);
}

void Vector3::RotateY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Both results are computed before either is stored, as each needs the old x and z. A quarter
    // turn takes +z to +x.
    const float nx = c * x + s * z;
    const float nz = c * z - s * x;
    x = nx;
    z = nz;
}

void Vector3::RotateAbout(const Vector3& axis, float angle)
{
    Vector3 n = axis;
    n.Normalize();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    // Axis-angle rotation matrix applied row by row; a quarter turn about +z takes +x to +y.
    const float nx = x * (t * n.x * n.x + c) + y * (t * n.x * n.y - s * n.z) + z * (t * n.x * n.z + s * n.y);
    const float ny = x * (t * n.x * n.y + s * n.z) + y * (t * n.y * n.y + c) + z * (t * n.y * n.z - s * n.x);
    const float nz = x * (t * n.x * n.z - s * n.y) + y * (t * n.y * n.z + s * n.x) + z * (t * n.z * n.z + c);
    x = nx;
    y = ny;
    z = nz;
}

void Vector3::Interpolate(const Vector3& a, const Vector3& b, float t)
{
    *this = a * (1.0f - t) + b * t;
}

bool Vector3::Equals(const Vector3& o, float tolerance) const
{
    return std::fabs(x - o.x) <= tolerance && std::fabs(y - o.y) <= tolerance &&
           std::fabs(z - o.z) <= tolerance;
}
