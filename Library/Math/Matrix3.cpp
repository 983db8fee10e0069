/*
 * Builds, combines, inverts and interpolates 3x3 matrices held as nine floats. The single-axis and
 * axis-angle builders write their entries directly through Overwrite, whereas the three-angle
 * builders and Slerp finish with the tolerant assignment, which may keep the old entries. The
 * three-angle builders also use factors with the opposite sine signs, so their angles turn the
 * other way under v*M. ToEulerAnglesYXZ undoes FromEulerAnglesYXZ and depends on its exact factor
 * order.
 */
#include "Library/Math/Matrix3.h"

#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"

#include <cmath>

Matrix3& Matrix3::operator=(const Matrix3& other)
{
    // A change within the epsilon in all nine entries is dropped, so many tiny steps assigned one
    // by one may never add up.
    if (this != &other && !(*this == other))
    {
        Overwrite(other);
    }
    return *this;
}

void Matrix3::Overwrite(const Matrix3& other)
{
    for (int i = 0; i < 9; ++i)
    {
        entry[i] = other.entry[i];
    }
}

bool Matrix3::operator==(const Matrix3& other) const
{
    if (this == &other)
    {
        return true;
    }
    for (int i = 0; i < 9; ++i)
    {
        const float a = entry[i];
        const float b = other.entry[i];
        // The negated form makes a NaN entry compare unequal, so assignment still copies it; only
        // comparing a matrix with itself skips this test.
        if (!(a >= b - Math::FLOAT_EPSILON && a <= b + Math::FLOAT_EPSILON))
        {
            return false;
        }
    }
    return true;
}

Matrix3 Matrix3::operator*(const Matrix3& o) const
{
    // The product goes into a separate matrix, so either operand may be the target of the
    // assignment. With row vectors v*(A*B) equals (v*A)*B: the left factor acts first.
    Matrix3 r = ZERO;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            r.entry[3 * i + j] = entry[3 * i] * o.entry[j] + entry[3 * i + 1] * o.entry[3 + j] +
                                 entry[3 * i + 2] * o.entry[6 + j];
        }
    }
    return r;
}

Vector3 Matrix3::operator*(const Vector3& v) const
{
    // Each component takes one column, so (0, 0, 1) yields the look row.
    return Vector3(v.x * entry[0] + v.y * entry[3] + v.z * entry[6],
                   v.x * entry[1] + v.y * entry[4] + v.z * entry[7],
                   v.x * entry[2] + v.y * entry[5] + v.z * entry[8]);
}

Matrix3& Matrix3::operator/=(float s)
{
    // The divisor is not tested here; Inverse rules out a tiny determinant before calling.
    const float inv = 1.0f / s;
    for (float& e : entry)
    {
        e *= inv;
    }
    return *this;
}

Matrix3 Matrix3::Transposed() const
{
    return Matrix3(entry[0], entry[3], entry[6], entry[1], entry[4], entry[7], entry[2], entry[5], entry[8]);
}

Matrix3 Matrix3::Inverse() const
{
    const float* m = entry;
    // Cofactors C[r][c].
    const float c00 = m[4] * m[8] - m[5] * m[7];
    const float c01 = m[5] * m[6] - m[3] * m[8];
    const float c02 = m[3] * m[7] - m[4] * m[6];
    const float c10 = m[2] * m[7] - m[1] * m[8];
    const float c11 = m[0] * m[8] - m[2] * m[6];
    const float c12 = m[1] * m[6] - m[0] * m[7];
    const float c20 = m[1] * m[5] - m[2] * m[4];
    const float c21 = m[2] * m[3] - m[0] * m[5];
    const float c22 = m[0] * m[4] - m[1] * m[3];
    const float det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    // The limit is absolute, so small scales count as singular too: a uniform scale of 0.004 has
    // determinant 6.4e-8, below 2^-23, and gives ZERO.
    if (std::fabs(det) <= Math::FLOAT_EPSILON)
    {
        return ZERO;
    }
    // The cofactors go in transposed, c10 before c01, which forms the adjugate; divided by the
    // determinant it is the inverse.
    Matrix3 adj(c00, c10, c20, c01, c11, c21, c02, c12, c22);
    adj /= det;
    return adj;
}

void Matrix3::BuildRotationX(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // A positive angle turns +Y towards +Z.
    Overwrite(Matrix3(1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c));
}

void Matrix3::BuildRotationY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The look row becomes (sin, 0, cos), the same yaw sense as Math::GetDirectionFromAngleY.
    Overwrite(Matrix3(c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c));
}

void Matrix3::BuildRotationZ(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // A positive angle turns +X towards +Y.
    Overwrite(Matrix3(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f));
}

void Matrix3::BuildRotation(float yaw, float pitch, float roll)
{
    float c = std::cos(yaw);
    float s = std::sin(yaw);
    // By the code, yaw drives the X factor, pitch the Y factor and roll the Z factor, and a row
    // vector meets X first. Each factor is the transpose of what the single-axis builder gives for
    // the same angle.
    const Matrix3 x(1.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, s, c);
    c = std::cos(pitch);
    s = std::sin(pitch);
    const Matrix3 y(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c);
    c = std::cos(roll);
    s = std::sin(roll);
    const Matrix3 z(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);
    *this = x * (y * z);
}

void Matrix3::FromEulerAnglesYXZ(float yAngle, float xAngle, float zAngle)
{
    float c = std::cos(yAngle);
    float s = std::sin(yAngle);
    const Matrix3 y(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c);
    c = std::cos(xAngle);
    s = std::sin(xAngle);
    const Matrix3 x(1.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, s, c);
    c = std::cos(zAngle);
    s = std::sin(zAngle);
    const Matrix3 z(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);
    *this = y * (x * z);
}

bool Matrix3::ToEulerAnglesYXZ(float& yAngle, float& xAngle, float& zAngle) const
{
    const Matrix3& m = *this;
    // In the product built above, row 1 is (cos x * sin z, cos x * cos z, -sin x), which gives X
    // and Z; column 2 gives Y. The strict bounds also keep asin within its domain when rounding
    // pushes the entry past 1.
    if (m[1][2] < 1.0f)
    {
        if (m[1][2] > -1.0f)
        {
            yAngle = std::atan2(m[0][2], m[2][2]);
            xAngle = std::asin(-m[1][2]);
            zAngle = std::atan2(m[1][0], m[1][1]);
            return true;
        }
        // At this pole cos x is 0 and only y - z can be recovered: entries [0][1] and [0][0] are
        // its sine and cosine. Z is set to 0 and Y takes it all.
        yAngle = std::atan2(m[0][1], m[0][0]);
        xAngle = Math::HALF_PI;
        zAngle = 0.0f;
        return false;
    }
    // At the opposite pole the same entries hold the negated sine and the cosine of y + z.
    yAngle = std::atan2(-m[0][1], m[0][0]);
    xAngle = -Math::HALF_PI;
    zAngle = 0.0f;
    return false;
}

void Matrix3::FromAxisAngle(const Vector3& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    // For a unit axis this turns in the same sense as the single-axis builders: axis Y reproduces
    // BuildRotationY. A zero angle gives the identity whatever the axis.
    Overwrite(Matrix3(t * x * x + c, t * x * y + s * z, t * x * z - s * y, t * x * y - s * z, t * y * y + c,
                      t * y * z + s * x, t * x * z + s * y, t * y * z - s * x, t * z * z + c));
}

void Matrix3::Slerp(float t, const Matrix3& from, const Matrix3& to, Matrix3& result)
{
    // Blending goes through quaternions, so both inputs should be pure rotations; scale has no
    // place in them.
    const Quaternion a(from);
    const Quaternion b(to);
    result = a.Slerp(b, t).BuildMatrix();
}

Matrix3 Matrix3::CreateRotation(float yaw, float pitch, float roll)
{
    Matrix3 m;
    // The new matrix starts as the identity, and the tolerant assignment keeps it exactly when the
    // angles are too small to matter, such as 1e-8.
    m.BuildRotation(yaw, pitch, roll);
    return m;
}

Matrix3 Matrix3::CreateRotationY(float angle)
{
    Matrix3 m;
    m.BuildRotationY(angle);
    return m;
}

Matrix3 Matrix3::CreateRotationZ(float angle)
{
    Matrix3 m;
    m.BuildRotationZ(angle);
    return m;
}
