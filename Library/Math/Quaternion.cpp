/*
 * Converts rotations between quaternions, matrices and axis-angle pairs, and combines and
 * interpolates them. Rotate and BuildMatrix expand the same products, so rotating a vector
 * directly agrees with multiplying it as a row vector by the matrix. The conversions and Slerp
 * expect unit quaternions and do not normalize their input.
 */
#include "Library/Math/Quaternion.h"

#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"

#include <algorithm>
#include <cmath>

Quaternion::Quaternion(const Matrix3& m)
{
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > Math::FLOAT_EPSILON)
    {
        // root is 2w, and the differences below equal 4wx, 4wy and 4wz, so s = 1 / (4w) isolates
        // the components. The identity has trace 3, giving root 2 and w = 1.
        const float root = std::sqrt(trace + 1.0f);
        w = 0.5f * root;
        const float s = 0.5f / root;
        x = (m[1][2] - m[2][1]) * s;
        y = (m[2][0] - m[0][2]) * s;
        z = (m[0][1] - m[1][0]) * s;
        return;
    }
    // With a small or negative trace w may be near 0 and unfit to divide by, so the largest
    // diagonal element picks the component to solve first. A half turn about X has diagonal (1,
    // -1, -1): i = 0, root = 2, x = 1 and w = 0.
    int i = 0;
    if (m[1][1] > m[0][0])
    {
        i = 1;
    }
    if (m[2][2] > m[i][i])
    {
        i = 2;
    }
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    float q[3];
    const float root = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
    q[i] = 0.5f * root;
    const float s = 0.5f / root;
    w = (m[j][k] - m[k][j]) * s;
    q[j] = (m[i][j] + m[j][i]) * s;
    q[k] = (m[i][k] + m[k][i]) * s;
    x = q[0];
    y = q[1];
    z = q[2];
}

Quaternion& Quaternion::operator=(const Quaternion& other)
{
    // A source equal within the epsilon of operator== is not copied, so this quaternion keeps its
    // own slightly different values.
    if (this != &other && !(*this == other))
    {
        x = other.x;
        y = other.y;
        z = other.z;
        w = other.w;
    }
    return *this;
}

bool Quaternion::operator==(const Quaternion& other) const
{
    if (this == &other)
    {
        return true;
    }
    const float a[4] = {x, y, z, w};
    const float b[4] = {other.x, other.y, other.z, other.w};
    for (int i = 0; i < 4; ++i)
    {
        // Written as a negated range test so that a NaN component compares unequal. Components are
        // compared one by one, so q and -q differ here although they stand for the same rotation.
        if (!(a[i] >= b[i] - Math::FLOAT_EPSILON && a[i] <= b[i] + Math::FLOAT_EPSILON))
        {
            return false;
        }
    }
    return true;
}

Quaternion Quaternion::operator*(const Quaternion& b) const
{
    // The order matters: the product applies b first and then this one, the reverse of Matrix4's
    // A*B.
    return Quaternion(w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
                      w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z);
}

float Quaternion::GetLength() const
{
    return std::sqrt(GetSquaredLength());
}

void Quaternion::Normalize()
{
    const float len = GetLength();
    // A zero quaternion has no direction and is left as it is.
    if (len == 0.0f)
    {
        return;
    }
    const float inv = 1.0f / len;
    x *= inv;
    y *= inv;
    z *= inv;
    w *= inv;
}

void Quaternion::Negate()
{
    // The rotation stays the same, since its matrix is made of products of two components; Slerp
    // uses this to choose the shorter arc.
    x = -x;
    y = -y;
    z = -z;
    w = -w;
}

Vector3 Quaternion::GetLookVector() const
{
    return BuildMatrix().GetLookVector();
}

Vector3 Quaternion::Rotate(const Vector3& v) const
{
    const float tx = 2.0f * x;
    const float ty = 2.0f * y;
    const float tz = 2.0f * z;
    const float twx = tx * w;
    const float twy = ty * w;
    const float twz = tz * w;
    const float txx = tx * x;
    const float txy = ty * x;
    const float txz = tz * x;
    const float tyy = ty * y;
    const float tyz = tz * y;
    const float tzz = tz * z;
    return Vector3(v.x * (1.0f - (tyy + tzz)) + v.y * (txy - twz) + v.z * (txz + twy),
                   v.x * (txy + twz) + v.y * (1.0f - (txx + tzz)) + v.z * (tyz - twx),
                   v.x * (txz - twy) + v.y * (tyz + twx) + v.z * (1.0f - (txx + tyy)));
}

Matrix3 Quaternion::BuildMatrix() const
{
    // The comparison has a tolerance, so rotations very close to the identity also give the exact
    // identity matrix.
    if (*this == IDENTITY)
    {
        return Matrix3::IDENTITY;
    }
    const float tx = 2.0f * x;
    const float ty = 2.0f * y;
    const float tz = 2.0f * z;
    const float twx = tx * w;
    const float twy = ty * w;
    const float twz = tz * w;
    const float txx = tx * x;
    const float txy = ty * x;
    const float txz = tz * x;
    const float tyy = ty * y;
    const float tyz = tz * y;
    const float tzz = tz * z;
    // Rows are laid out for row vectors, which puts +twz in row 0 and -twz in row 1.
    return Matrix3(1.0f - (tyy + tzz), txy + twz, txz - twy, txy - twz, 1.0f - (txx + tzz), tyz + twx,
                   txz + twy, tyz - twx, 1.0f - (txx + tyy));
}

Quaternion Quaternion::Lerp(const Quaternion& other, float t) const
{
    const float oneMinusT = static_cast<float>(1.0 - static_cast<double>(t));
    Quaternion r = other * t + *this * oneMinusT;
    // The blend cuts across the arc and comes out shorter than 1, so it is brought back to unit
    // length.
    r.Normalize();
    return r;
}

Quaternion Quaternion::Slerp(const Quaternion& other, float t) const
{
    float dot = DotProduct(other);
    // The near-parallel test comes before the sign flip on purpose: a pair
    // with a dot product below -0.999 takes the slerp path.
    if (static_cast<double>(dot) > 0.999)
    {
        return Lerp(other, t);
    }
    dot = std::clamp(dot, -1.0f, 1.0f);
    Quaternion c = other;
    // A negative dot product means the other sign of the same rotation is closer, so that one is
    // used for the shorter way round.
    if (dot < 0.0f)
    {
        c.Negate();
        dot = DotProduct(c);
    }
    const float theta = std::acos(dot) * t;
    // Removing the part along this quaternion leaves a perpendicular direction, and the result
    // turns toward it by theta. Between the identity and a quarter turn, acos gives 45 degrees, so
    // t = 0.5 yields 22.5 degrees, the half angle of an eighth turn.
    Quaternion d = c - *this * dot;
    d.Normalize();
    return *this * std::cos(theta) + d * std::sin(theta);
}

void Quaternion::ToAxisAngle(Vector3& axis, float& angle) const
{
    const float s2 = x * x + y * y + z * z;
    if (s2 > 0.0f)
    {
        // acos lies between 0 and pi, so the angle lies between 0 and a full turn. w must not
        // exceed 1 in size.
        angle = 2.0f * std::acos(w);
        const float k = Math::InvSqrt(s2);
        axis = Vector3(x * k, y * k, z * k);
    }
    else
    {
        // Without a vector part there is no axis to recover, so X stands in with angle 0.
        angle = 0.0f;
        axis = Vector3::X_AXIS;
    }
}

void Quaternion::FromAxisAngle(const Vector3& axis, const float& angle)
{
    // A quaternion holds half the angle: a quarter turn about Z gives z = w = 0.707. The axis must
    // have unit length for the result to have it too.
    const float half = 0.5f * angle;
    const float s = std::sin(half);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(half);
}
