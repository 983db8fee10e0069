/*
 * Turns Bullet transforms into 4x4 row-vector matrices and applies, transposes and inverts them.
 * The constructor from a transform lays the axes out as rows, and both products rely on that
 * layout. Inversion borrows the general routine of Matrix4 by copying the sixteen floats across
 * and back.
 */
#include "Game/Physics/btMatrix4.h"

#include "Library/Math/Matrix4.h"

#include <cstring>

const btMatrix4 btMatrix4::ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
const btMatrix4 btMatrix4::IDENTITY(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

btMatrix4::btMatrix4(float e00, float e01, float e02, float e03, float e10, float e11, float e12, float e13,
                     float e20, float e21, float e22, float e23, float e30, float e31, float e32, float e33)
    : entry{e00, e01, e02, e03, e10, e11, e12, e13, e20, e21, e22, e23, e30, e31, e32, e33}
{
}

btMatrix4::btMatrix4(const btTransform& transform)
{
    const btMatrix3x3& basis = transform.getBasis();
    // Bullet's basis maps local to world as column vectors: its columns are
    // the local axes in world space, which are our rows.
    for (int row = 0; row < 3; ++row)
    {
        const btVector3 axis = basis.getColumn(row);
        rowMajor[row][0] = axis.x();
        rowMajor[row][1] = axis.y();
        rowMajor[row][2] = axis.z();
        rowMajor[row][3] = 0.0f;
    }
    const btVector3& origin = transform.getOrigin();
    rowMajor[3][0] = origin.x();
    rowMajor[3][1] = origin.y();
    rowMajor[3][2] = origin.z();
    rowMajor[3][3] = 1.0f;
}

// The last column is not read and nothing is divided by w, so the matrix must be affine. With
// identity axes and translation (5, 0, 0), the point (1, 2, 3) becomes (6, 2, 3).
btVector3 btMatrix4::operator*(const btVector3& p) const
{
    return btVector3(p.x() * rowMajor[0][0] + p.y() * rowMajor[1][0] + p.z() * rowMajor[2][0] + rowMajor[3][0],
                     p.x() * rowMajor[0][1] + p.y() * rowMajor[1][1] + p.z() * rowMajor[2][1] + rowMajor[3][1],
                     p.x() * rowMajor[0][2] + p.y() * rowMajor[1][2] + p.z() * rowMajor[2][2] + rowMajor[3][2]);
}

// Row 3 is left out, so translation has no effect; any scale in the rows stays in the result,
// which is not normalized.
btVector3 btMatrix4::TransformDirection(const btVector3& d) const
{
    return btVector3(d.x() * rowMajor[0][0] + d.y() * rowMajor[1][0] + d.z() * rowMajor[2][0],
                     d.x() * rowMajor[0][1] + d.y() * rowMajor[1][1] + d.z() * rowMajor[2][1],
                     d.x() * rowMajor[0][2] + d.y() * rowMajor[1][2] + d.z() * rowMajor[2][2]);
}

btMatrix4 btMatrix4::Transposed() const
{
    btMatrix4 t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.rowMajor[r][c] = rowMajor[c][r];
    return t;
}

btMatrix4 btMatrix4::Inverse() const
{
    // Both keep row-major rows right, up, direction, translation.
    static_assert(sizeof(Matrix4::entry) == sizeof(btMatrix4::entry));
    Matrix4 m;
    std::memcpy(m.entry, entry, sizeof(entry));
    // m is both source and destination here; being a copy, it leaves this matrix untouched.
    if (!m.TryInverse(m))
        return ZERO;
    btMatrix4 result;
    std::memcpy(result.entry, m.entry, sizeof(entry));
    return result;
}
