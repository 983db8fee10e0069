#pragma once
// 4x4 affine, view and projection transforms, row-major, row-vector
// convention: a point p becomes p*M (row 3 is the translation); A*B applies A
// first.

#include "Library/Math/Matrix3.h"
#include "Library/Math/Vector3.h"
#include "Library/Math/Vector4.h"

class Quaternion;

class Matrix4
{
public:
    // Entry names in storage order, first digit the row.
    struct ColumnMajorView
    {
        float e11, e12, e13, e14, e21, e22, e23, e24, e31, e32, e33, e34, e41, e42, e43, e44;
    };
    // The same storage with the transposed naming.
    struct RowMajorView
    {
        float e11, e21, e31, e41, e12, e22, e32, e42, e13, e23, e33, e43, e14, e24, e34, e44;
    };

    union
    {
        // entry[4 * row + column]
        float entry[16];
        ColumnMajorView columnMajor;
        RowMajorView rowMajor;
    };

    constexpr Matrix4()
        : entry{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}
    {
    }
    constexpr Matrix4(float e00, float e01, float e02, float e03, float e10, float e11, float e12, float e13,
                      float e20, float e21, float e22, float e23, float e30, float e31, float e32, float e33)
        : entry{e00, e01, e02, e03, e10, e11, e12, e13, e20, e21, e22, e23, e30, e31, e32, e33}
    {
    }
    Matrix4(const Vector3& position, const Quaternion& rotation);
    constexpr Matrix4(const Matrix4& other) = default;
    Matrix4& operator=(const Matrix4& other) = default;

    static const Matrix4 ZERO;
    static const Matrix4 IDENTITY;

    float* operator[](int row) { return &entry[4 * row]; }
    const float* operator[](int row) const { return &entry[4 * row]; }

    Matrix4 operator*(const Matrix4& other) const;
    Matrix4& operator*=(const Matrix4& other);
    // Transforms a point: (x, y, z, 1)*M without division by w.
    Vector3 operator*(const Vector3& point) const;
    Vector4 operator*(const Vector4& v) const;

    Matrix4 Transposed() const;
    // No singularity test: callers pass invertible transforms.
    Matrix4 Inverse() const;
    // False, and result untouched, for a singular matrix.
    bool TryInverse(Matrix4& result) const;

    void BuildTranslation(const Vector3& t) { BuildTranslation(t.x, t.y, t.z); }
    void BuildTranslation(float x, float y, float z);
    void SetTranslation(float x, float y, float z)
    {
        entry[12] = x;
        entry[13] = y;
        entry[14] = z;
    }
    void Translate(const Vector3& v)
    {
        entry[12] += v.x;
        entry[13] += v.y;
        entry[14] += v.z;
    }
    Vector3 GetTranslation() const { return Vector3(entry[12], entry[13], entry[14]); }

    void BuildScale(float x, float y, float z);
    void Scale(float x, float y, float z);
    void Scale(const Vector3& s) { Scale(s.x, s.y, s.z); }
    Vector3 GetScale() const;
    void SetScale(float x, float y, float z);

    Vector3 GetRight() const { return Vector3(entry[0], entry[1], entry[2]); }
    Vector3 GetUp() const { return Vector3(entry[4], entry[5], entry[6]); }
    Vector3 GetDir() const { return Vector3(entry[8], entry[9], entry[10]); }
    void SetRight(const Vector3& v) { SetRow3(0, v); }
    void SetUp(const Vector3& v) { SetRow3(1, v); }
    void SetDir(const Vector3& v) { SetRow3(2, v); }

    void BuildRotationX(float angle);
    void BuildRotationY(float angle);
    void BuildRotationZ(float angle);
    Matrix3 GetRotation() const;
    void SetRotation(const Matrix3& rotation);
    void SetRotation(const Quaternion& rotation);

    // Depth 0..1 after the divide; left-handed views look down +Z,
    // right-handed ones down -Z.
    void BuildPerspective(float fovY, float aspectRatio, float nearPlaneZ, float farPlaneZ, bool leftHanded);
    void BuildLookAt(const Vector3& position, const Vector3& target, const Vector3& up);
    void BuildLookDir(const Vector3& position, const Vector3& direction, const Vector3& up);
    // Depth -1..0: z = -near gives -1, z = -far gives 0.
    void BuildOrthogonal(float width, float height, float nearPlaneZ, float farPlaneZ);

    static Matrix4 CreateTranslation(const Vector3& t);
    static Matrix4 CreateTranslation(float x, float y, float z);
    static Matrix4 CreateScale(const Vector3& s);
    static Matrix4 CreateScale(float x, float y, float z);
    static Matrix4 CreateRotationX(float angle);
    static Matrix4 CreateRotationY(float angle);
    // Rotation by quaternion slerp, translation by lerp; scale is not kept.
    static void Slerp(float t, const Matrix4& from, const Matrix4& to, Matrix4& result);

private:
    void SetRow3(int row, const Vector3& v)
    {
        entry[4 * row] = v.x;
        entry[4 * row + 1] = v.y;
        entry[4 * row + 2] = v.z;
    }
    void BuildAxisRotation(const Matrix3& block);
};

inline constexpr Matrix4 Matrix4::ZERO{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Matrix4 Matrix4::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                           0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
