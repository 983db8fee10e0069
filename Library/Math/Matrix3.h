#pragma once
// 3x3 rotation and orientation, row-major, row-vector convention: a vector v
// becomes v*M; rows 0-2 are the right, up and forward axes.

#include "Library/Math/Vector3.h"

class Matrix3
{
public:
    // entry[3 * row + column]
    float entry[9];

    constexpr Matrix3() : entry{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}
    constexpr Matrix3(float e00, float e01, float e02, float e10, float e11, float e12, float e20, float e21,
                      float e22)
        : entry{e00, e01, e02, e10, e11, e12, e20, e21, e22}
    {
    }
    constexpr Matrix3(const Matrix3& other) = default;
    // Copies only when the two differ by more than the float epsilon somewhere,
    // so that re-assigning an almost equal matrix keeps the target's bits.
    Matrix3& operator=(const Matrix3& other);

    static const Matrix3 ZERO;
    static const Matrix3 IDENTITY;

    float* operator[](int row) { return &entry[3 * row]; }
    const float* operator[](int row) const { return &entry[3 * row]; }
    float& operator()(int row, int column) { return entry[3 * row + column]; }
    float operator()(int row, int column) const { return entry[3 * row + column]; }

    // Equal within the float epsilon entry by entry.
    bool operator==(const Matrix3& other) const;
    bool operator!=(const Matrix3& other) const { return !(*this == other); }

    Matrix3 operator*(const Matrix3& other) const;
    // The row vector v*M.
    Vector3 operator*(const Vector3& v) const;
    Matrix3& operator/=(float s);

    Matrix3 Transposed() const;
    // ZERO when the determinant is within the float epsilon of 0.
    Matrix3 Inverse() const;

    void BuildRotationX(float angle);
    void BuildRotationY(float angle);
    void BuildRotationZ(float angle);
    void BuildRotation(float yaw, float pitch, float roll);
    void FromEulerAnglesYXZ(float yAngle, float xAngle, float zAngle);
    // False at the poles, where the split between Y and Z is not unique.
    bool ToEulerAnglesYXZ(float& yAngle, float& xAngle, float& zAngle) const;
    // The axis is used as given (not normalised).
    void FromAxisAngle(const Vector3& axis, float angle);
    static void Slerp(float t, const Matrix3& from, const Matrix3& to, Matrix3& result);

    Vector3 GetRightVector() const { return Vector3(entry[0], entry[1], entry[2]); }
    Vector3 GetUpVector() const { return Vector3(entry[3], entry[4], entry[5]); }
    Vector3 GetLookVector() const { return Vector3(entry[6], entry[7], entry[8]); }
    void SetRightVector(const Vector3& v) { SetRow(0, v); }
    void SetUpVector(const Vector3& v) { SetRow(1, v); }
    void SetLookVector(const Vector3& v) { SetRow(2, v); }

    static Matrix3 CreateRotation(float yaw, float pitch, float roll);
    static Matrix3 CreateRotationY(float angle);
    static Matrix3 CreateRotationZ(float angle);

private:
    // Plain copy, for the operations that write every entry regardless.
    void Overwrite(const Matrix3& other);
    void SetRow(int row, const Vector3& v)
    {
        entry[3 * row] = v.x;
        entry[3 * row + 1] = v.y;
        entry[3 * row + 2] = v.z;
    }
};

inline constexpr Matrix3 Matrix3::ZERO{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Matrix3 Matrix3::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
