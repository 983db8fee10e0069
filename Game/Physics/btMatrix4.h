#pragma once
// A 4x4 matrix on Bullet's side for the box routines: rows are right, up,
// direction and translation, the last column (0, 0, 0, 1); points are row
// vectors.

#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

class btMatrix4
{
public:
    union
    {
        float entry[16];
        float rowMajor[4][4];
        float columnMajor[4][4];
    };

    btMatrix4() : btMatrix4(IDENTITY) {}
    btMatrix4(float e00, float e01, float e02, float e03, float e10, float e11, float e12, float e13, float e20,
              float e21, float e22, float e23, float e30, float e31, float e32, float e33);
    explicit btMatrix4(const btTransform& transform);
    btMatrix4(const btMatrix4& other) = default;
    btMatrix4& operator=(const btMatrix4& other) = default;

    // A point: x * right + y * up + z * direction + translation.
    btVector3 operator*(const btVector3& point) const;
    // A direction: the rotation part only.
    btVector3 TransformDirection(const btVector3& direction) const;

    btMatrix4 Transposed() const;
    // General inverse; a singular matrix gives ZERO.
    btMatrix4 Inverse() const;

    void SetTranslation(const btVector3& v) { SetRow(3, v); }
    void SetRight(const btVector3& v) { SetRow(0, v); }
    void SetUp(const btVector3& v) { SetRow(1, v); }
    void SetDir(const btVector3& v) { SetRow(2, v); }

    static const btMatrix4 ZERO;
    static const btMatrix4 IDENTITY;

private:
    void SetRow(int row, const btVector3& v)
    {
        rowMajor[row][0] = v.x();
        rowMajor[row][1] = v.y();
        rowMajor[row][2] = v.z();
    }
};
