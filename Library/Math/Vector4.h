#pragma once
// Four floats: homogeneous coordinates.

class Vector3;

class Vector4
{
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4(const Vector4& other) = default;
    // Leaves the target alone when the source already equals it.
    Vector4& operator=(const Vector4& other)
    {
        if (this != &other && !(*this == other))
        {
            x = other.x;
            y = other.y;
            z = other.z;
            w = other.w;
        }
        return *this;
    }

    static const Vector4 ZERO;
    static const Vector4 X_AXIS;
    static const Vector4 Y_AXIS;
    static const Vector4 Z_AXIS;
    static const Vector4 W_AXIS;

    float* tuple() { return &x; }
    const float* tuple() const { return &x; }

    constexpr bool operator==(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const Vector4& o) const { return !(*this == o); }

    // Divides by w only when w is above the float epsilon; otherwise (w zero
    // or negative) the first three components come back unchanged.
    Vector3 ToVector3() const;
};

inline constexpr Vector4 Vector4::ZERO{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::X_AXIS{1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::Y_AXIS{0.0f, 1.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::Z_AXIS{0.0f, 0.0f, 1.0f, 0.0f};
inline constexpr Vector4 Vector4::W_AXIS{0.0f, 0.0f, 0.0f, 1.0f};
