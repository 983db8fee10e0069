#pragma once
// Rotation quaternion stored x, y, z, w (identity (0, 0, 0, 1)). The product
// a*b applies b first; BuildMatrix gives the row-vector Matrix3 of the same
// rotation.

#include "Library/Math/Vector3.h"

class Matrix3;

class Quaternion
{
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Quaternion(const Quaternion& other) = default;
    explicit Quaternion(const Matrix3& rotation);
    Quaternion(const Vector3& axis, float angle) { FromAxisAngle(axis, angle); }
    // Keeps the target when the source is within the float epsilon of it.
    Quaternion& operator=(const Quaternion& other);

    static const Quaternion ZERO;
    static const Quaternion IDENTITY;

    float* tuple() { return &x; }
    const float* tuple() const { return &x; }

    // Equal within the float epsilon component by component.
    bool operator==(const Quaternion& other) const;
    bool operator!=(const Quaternion& other) const { return !(*this == other); }

    Quaternion operator+(const Quaternion& o) const { return Quaternion(x + o.x, y + o.y, z + o.z, w + o.w); }
    Quaternion operator-(const Quaternion& o) const { return Quaternion(x - o.x, y - o.y, z - o.z, w - o.w); }
    // Hamilton product: rotating by a*b applies b first.
    Quaternion operator*(const Quaternion& o) const;
    Quaternion operator*(float s) const { return Quaternion(x * s, y * s, z * s, w * s); }
    Vector3 operator*(const Vector3& v) const { return Rotate(v); }

    float GetLength() const;
    float GetSquaredLength() const { return x * x + y * y + z * z + w * w; }
    float DotProduct(const Quaternion& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    // A zero quaternion stays zero.
    void Normalize();
    void Negate();
    // The conjugate: the inverse of a unit quaternion only.
    Quaternion Inverse() const { return Quaternion(-x, -y, -z, w); }
    Vector3 GetLookVector() const;
    Vector3 Rotate(const Vector3& v) const;
    // Matrix3::IDENTITY without arithmetic for the identity rotation.
    Matrix3 BuildMatrix() const;
    // Blend then normalise; no sign flip (opposite quaternions go the long way).
    Quaternion Lerp(const Quaternion& other, float t) const;
    // Short-way slerp; a normalised lerp above a dot product of 0.999.
    Quaternion Slerp(const Quaternion& other, float t) const;
    void ToAxisAngle(Vector3& axis, float& angle) const;
    // The axis is used as given (not normalised).
    void FromAxisAngle(const Vector3& axis, const float& angle);
};

inline constexpr Quaternion Quaternion::ZERO{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Quaternion Quaternion::IDENTITY{0.0f, 0.0f, 0.0f, 1.0f};
