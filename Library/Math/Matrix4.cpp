/*
 * Builds and combines 4x4 transforms by writing straight into the sixteen floats. The Build
 * methods overwrite the whole matrix, while Scale and the Set methods change part of it and leave
 * the rest as it was. Rotations are worked out as a Matrix3 and copied into the upper-left block,
 * and both inverse methods go through one local adjugate helper. The Create functions run the
 * matching Build on a fresh matrix and return it.
 */
#include "Library/Math/Matrix4.h"

#include "Library/Math/Quaternion.h"

#include <cmath>

Matrix4::Matrix4(const Vector3& position, const Quaternion& rotation) : Matrix4()
{
    // SetRotation writes the 3x3 block alone; the lines after it fill row 3 and keep column 3 at
    // 0, 0, 0, 1, so that a transformed point keeps w = 1.
    SetRotation(rotation);
    entry[3] = 0.0f;
    entry[7] = 0.0f;
    entry[11] = 0.0f;
    entry[12] = position.x;
    entry[13] = position.y;
    entry[14] = position.z;
    entry[15] = 1.0f;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const
{
    // The product is built in r and not in place, because later rows still need the old entries of
    // o when o is this same matrix, as in m *= m.
    Matrix4 r = ZERO;
    const float* b = o.entry;
    for (int i = 0; i < 4; ++i)
    {
        const float a0 = entry[4 * i];
        const float a1 = entry[4 * i + 1];
        const float a2 = entry[4 * i + 2];
        const float a3 = entry[4 * i + 3];
        float* row = &r.entry[4 * i];
        row[0] = a0 * b[0] + a1 * b[4] + a2 * b[8] + a3 * b[12];
        row[1] = a0 * b[1] + a1 * b[5] + a2 * b[9] + a3 * b[13];
        row[2] = a0 * b[2] + a1 * b[6] + a2 * b[10] + a3 * b[14];
        row[3] = a0 * b[3] + a1 * b[7] + a2 * b[11] + a3 * b[15];
    }
    return r;
}

Matrix4& Matrix4::operator*=(const Matrix4& o)
{
    *this = *this * o;
    return *this;
}

Vector3 Matrix4::operator*(const Vector3& p) const
{
    // w is taken as 1, so row 3 is added unscaled. Column 3 is not read: after a projection
    // matrix, use the Vector4 version to get the w to divide by.
    const float* m = entry;
    return Vector3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                   p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

Vector4 Matrix4::operator*(const Vector4& v) const
{
    const float* m = entry;
    return Vector4(v.x * m[0] + v.y * m[4] + v.z * m[8] + v.w * m[12],
                   v.x * m[1] + v.y * m[5] + v.z * m[9] + v.w * m[13],
                   v.x * m[2] + v.y * m[6] + v.z * m[10] + v.w * m[14],
                   v.x * m[3] + v.y * m[7] + v.z * m[11] + v.w * m[15]);
}

Matrix4 Matrix4::Transposed() const
{
    // The constructor takes its values row by row, so handing it m column by column swaps the two.
    const float* m = entry;
    return Matrix4(m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14], m[3], m[7],
                   m[11], m[15]);
}

namespace
{
// The adjugate of m into r and the determinant; the inverse is r / det.
float Adjugate(const float* m, float* r)
{
    // 2x2 determinants of rows 0-1 (a) and rows 2-3 (b).
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];
    // The 3x3 cofactors are expanded with the shared 2x2 determinants: columns 0 and 1 of r use
    // the b set, columns 2 and 3 the a set. r must not be the same array as m, which is still
    // being read while r is written.
    r[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
    r[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
    r[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
    r[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
    r[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
    r[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
    r[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
    r[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
    r[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
    r[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
    r[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
    r[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
    r[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;
    r[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;
    r[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;
    r[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;
    // Expansion over the row pairs 0-1 and 2-3. For the identity a0 and b5 are 1 and the other ten
    // are 0, which gives 1.
    return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
}

// m's inverse into r; false for a singular m (r then holds no number).
bool Invert(const float* m, float* r)
{
    const float det = Adjugate(m, r);
    // The division comes before the zero test, so a determinant of 0 fills r with infinities and
    // NaNs and the return value has to be checked before r is used.
    const float inv = 1.0f / det;
    for (int i = 0; i < 16; ++i)
        r[i] *= inv;
    return det != 0.0f;
}
} // namespace

Matrix4 Matrix4::Inverse() const
{
    Matrix4 r;
    Invert(entry, r.entry);
    return r;
}

bool Matrix4::TryInverse(Matrix4& result) const
{
    // A local matrix takes the inverse because Invert overwrites its output even when it fails. It
    // also allows result to be the matrix being inverted.
    Matrix4 r;
    if (!Invert(entry, r.entry))
        return false;
    result = r;
    return true;
}

void Matrix4::BuildTranslation(float x, float y, float z)
{
    *this = IDENTITY;
    SetTranslation(x, y, z);
}

void Matrix4::BuildScale(float x, float y, float z)
{
    *this = ZERO;
    entry[0] = x;
    entry[5] = y;
    entry[10] = z;
    entry[15] = 1.0f;
}

void Matrix4::Scale(float x, float y, float z)
{
    // Multiplies columns, so the scale acts after the rotation, along the outer axes: row 0 of (0,
    // 1, 0) scaled by (2, 3, 4) becomes (0, 3, 0). Row 3 is left out, so the translation is not
    // scaled.
    for (int row = 0; row < 3; ++row)
    {
        entry[4 * row] *= x;
        entry[4 * row + 1] *= y;
        entry[4 * row + 2] *= z;
    }
}

Vector3 Matrix4::GetScale() const
{
    // The scale is read as the lengths of the first three rows, which loses the sign: a mirrored
    // axis still reports a positive value.
    return Vector3(GetRight().Length(), GetUp().Length(), GetDir().Length());
}

void Matrix4::SetScale(float x, float y, float z)
{
    const Vector3 s = GetScale();
    Scale(x / s.x, y / s.y, z / s.z);
}

void Matrix4::BuildAxisRotation(const Matrix3& block)
{
    *this = IDENTITY;
    SetRotation(block);
}

void Matrix4::BuildRotationX(float angle)
{
    // The sine and cosine signs are left to Matrix3, so 3x3 and 4x4 rotations turn the same way
    // for the same angle.
    Matrix3 r;
    r.BuildRotationX(angle);
    BuildAxisRotation(r);
}

void Matrix4::BuildRotationY(float angle)
{
    Matrix3 r;
    r.BuildRotationY(angle);
    BuildAxisRotation(r);
}

void Matrix4::BuildRotationZ(float angle)
{
    Matrix3 r;
    r.BuildRotationZ(angle);
    BuildAxisRotation(r);
}

Matrix3 Matrix4::GetRotation() const
{
    // The block is copied as it stands, so a scaled matrix gives a scaled block and not a pure
    // rotation.
    const float* m = entry;
    return Matrix3(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]);
}

void Matrix4::SetRotation(const Matrix3& r)
{
    for (int row = 0; row < 3; ++row)
    {
        for (int col = 0; col < 3; ++col)
        {
            // Rows are 4 floats apart here and 3 in Matrix3, hence the two strides. Scale held in
            // the old block is replaced along with the rotation.
            entry[4 * row + col] = r.entry[3 * row + col];
        }
    }
}

void Matrix4::SetRotation(const Quaternion& rotation)
{
    SetRotation(rotation.BuildMatrix());
}

void Matrix4::BuildPerspective(float fovY, float aspectRatio, float nearPlaneZ, float farPlaneZ,
                               bool leftHanded)
{
    // fovY is the full vertical angle in radians; a right angle gives f = 1.
    const float f = 1.0f / std::tan(fovY * 0.5f);
    const float sign = leftHanded ? 1.0f : -1.0f;
    *this = ZERO;
    entry[0] = f / aspectRatio;
    entry[5] = f;
    // With near 1 and far 101, left-handed, this is 1.01 and entry[14] is -1.01: z = 1 gives 0,
    // and z = 101 gives 101, which is 1 after division by w = 101. The two planes must differ.
    entry[10] = sign * (-farPlaneZ) / (nearPlaneZ - farPlaneZ);
    // Makes w equal to z or -z, so it is positive in front of the viewer for either handedness;
    // entry[15] has to stay 0 for that.
    entry[11] = sign;
    entry[14] = nearPlaneZ * farPlaneZ / (nearPlaneZ - farPlaneZ);
}

void Matrix4::BuildLookAt(const Vector3& position, const Vector3& target, const Vector3& up)
{
    Vector3 zAxis = target - position;
    zAxis.Normalize();
    // up must not be parallel to the view direction, or this product is zero and gives no x axis.
    Vector3 xAxis = up.CrossProduct(zAxis);
    xAxis.Normalize();
    // Already of unit length, being the product of two perpendicular unit vectors. The axes go
    // into the columns, so that a row vector times the matrix takes its dot product with each, and
    // row 3 moves position to the origin.
    const Vector3 yAxis = zAxis.CrossProduct(xAxis);
    *this = Matrix4(xAxis.x, yAxis.x, zAxis.x, 0.0f, xAxis.y, yAxis.y, zAxis.y, 0.0f, xAxis.z, yAxis.z,
                    zAxis.z, 0.0f, -xAxis.DotProduct(position), -yAxis.DotProduct(position),
                    -zAxis.DotProduct(position), 1.0f);
}

void Matrix4::BuildLookDir(const Vector3& position, const Vector3& direction, const Vector3& up)
{
    Vector3 d = direction;
    d.Normalize();
    Vector3 u = up;
    u.Normalize();
    // k points opposite to the x axis of BuildLookAt, so it enters the matrix negated and its
    // translation term has a plus sign. For direction +Z and up +Y, k is (-1, 0, 0) and the
    // matrix's x axis is (1, 0, 0).
    const Vector3 k = d.UnitCrossProduct(u);
    const Vector3 y = k.UnitCrossProduct(d);
    *this = Matrix4(-k.x, y.x, d.x, 0.0f, -k.y, y.y, d.y, 0.0f, -k.z, y.z, d.z, 0.0f, k.DotProduct(position),
                    -y.DotProduct(position), -d.DotProduct(position), 1.0f);
}

void Matrix4::BuildOrthogonal(float width, float height, float nearPlaneZ, float farPlaneZ)
{
    *this = ZERO;
    // The view volume is centred on the axis: with width 800, x = 400 maps to 1 and x = -400 to
    // -1.
    entry[0] = 2.0f / width;
    entry[5] = 2.0f / height;
    entry[10] = -1.0f / (farPlaneZ - nearPlaneZ);
    entry[14] = farPlaneZ / (nearPlaneZ - farPlaneZ);
    entry[15] = 1.0f;
}

Matrix4 Matrix4::CreateTranslation(const Vector3& t)
{
    Matrix4 m;
    m.BuildTranslation(t);
    return m;
}

Matrix4 Matrix4::CreateTranslation(float x, float y, float z)
{
    Matrix4 m;
    m.BuildTranslation(x, y, z);
    return m;
}

Matrix4 Matrix4::CreateScale(const Vector3& s)
{
    Matrix4 m;
    m.BuildScale(s.x, s.y, s.z);
    return m;
}

Matrix4 Matrix4::CreateScale(float x, float y, float z)
{
    Matrix4 m;
    m.BuildScale(x, y, z);
    return m;
}

Matrix4 Matrix4::CreateRotationX(float angle)
{
    Matrix4 m;
    m.BuildRotationX(angle);
    return m;
}

Matrix4 Matrix4::CreateRotationY(float angle)
{
    Matrix4 m;
    m.BuildRotationY(angle);
    return m;
}

void Matrix4::Slerp(float t, const Matrix4& from, const Matrix4& to, Matrix4& result)
{
    Matrix3 rotation;
    Matrix3::Slerp(t, from.GetRotation(), to.GetRotation(), rotation);
    // Both inputs are read completely before result is written, so result may be from or to. A t
    // outside 0..1 carries the position on past the ends.
    const Vector3 a = from.GetTranslation();
    const Vector3 position = a + (to.GetTranslation() - a) * t;
    result = IDENTITY;
    result.SetRotation(rotation);
    result.SetTranslation(position.x, position.y, position.z);
}
