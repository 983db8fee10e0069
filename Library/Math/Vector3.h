#pragma once
// Three floats: every position, direction, velocity and extent.

class Vector3
{
public:
    float x;
    float y;
    float z;

    constexpr Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(const Vector3& other) = default;
    Vector3& operator=(const Vector3& other) = default;

    static const Vector3 ZERO;
    static const Vector3 ONE;
    static const Vector3 X_AXIS;
    static const Vector3 Y_AXIS;
    static const Vector3 Z_AXIS;

    float* tuple() { return &x; }
    const float* tuple() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    void Set(float x_, float y_, float z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }

    constexpr bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vector3& o) const { return !(*this == o); }

    constexpr Vector3 operator-() const { return Vector3(-x, -y, -z); }
    constexpr Vector3 operator+(const Vector3& o) const { return Vector3(x + o.x, y + o.y, z + o.z); }
    constexpr Vector3 operator-(const Vector3& o) const { return Vector3(x - o.x, y - o.y, z - o.z); }
    Vector3& operator+=(const Vector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vector3 operator*(float s) const { return Vector3(x * s, y * s, z * s); }
    Vector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3 operator/(const Vector3& o) const;
    Vector3 operator/(float s) const;
    Vector3& operator/=(float s);

    constexpr float DotProduct(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    // this x other
    constexpr Vector3 CrossProduct(const Vector3& o) const
    {
        return Vector3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    constexpr float SquaredLength() const { return x * x + y * y + z * z; }

    float Length() const;
    // Square root through a refined reciprocal estimate; exactly 0 for zero.
    float FastLength() const;
    // Leaves a vector no longer than the float epsilon unchanged.
    void Normalize();
    // Scales by the reciprocal-square-root estimate: only roughly unit length.
    void FastNormalize();
    // Makes the vector unit length and returns its former length when that is
    // above the tolerance; otherwise leaves it and returns 0.
    float Unitize(float tolerance);
    Vector3 UnitCrossProduct(const Vector3& o) const;
    // Normalises w and makes u, v perpendicular to it (as exact as InvSqrt).
    static void GenerateOrthonormalBasis(Vector3& u, Vector3& v, Vector3& w);
    void RotateY(float angle);
    void RotateAbout(const Vector3& axis, float angle);
    void Interpolate(const Vector3& a, const Vector3& b, float t);
    // Each component within the tolerance (a difference equal to it counts).
    bool Equals(const Vector3& o, float tolerance) const;
};

inline constexpr Vector3 operator*(float s, const Vector3& v)
{
    return v * s;
}

inline constexpr Vector3 Vector3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::ONE{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::X_AXIS{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::Y_AXIS{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::Z_AXIS{0.0f, 0.0f, 1.0f};
