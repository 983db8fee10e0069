/*
 * Holds a pair of floats with inline arithmetic on it; length, normalising and rotation are
 * defined out of line. Compound operators change the vector and return it for chaining, while the
 * plain ones build a new value. Comparison is exact, without tolerance, and assignment relies on
 * it.
 */
#pragma once
// Two floats: 2D drawing, screen alignment and texture coordinates.

class Vector2
{
public:
    float x;
    float y;

    constexpr Vector2() : x(0.0f), y(0.0f) {}
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2(const Vector2& other) = default;
    // Leaves the target alone when the source already equals it.
    Vector2& operator=(const Vector2& other)
    {
        // Equality is by value, so assigning 0.0 over -0.0 keeps the -0.0, while a NaN in another
        // vector never compares equal and is copied.
        if (this != &other && !(*this == other))
        {
            x = other.x;
            y = other.y;
        }
        return *this;
    }

    static const Vector2 ZERO;
    static const Vector2 X_AXIS;
    static const Vector2 Y_AXIS;

    void Set(float x_, float y_)
    {
        x = x_;
        y = y_;
    }
    // Index 0 is x and index 1 is y, which relies on the two floats being declared together in
    // this order.
    float* tuple() { return &x; }
    const float* tuple() const { return &x; }

    constexpr bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2& o) const { return !(*this == o); }

    constexpr Vector2 operator-() const { return Vector2(-x, -y); }
    constexpr Vector2 operator+(const Vector2& o) const { return Vector2(x + o.x, y + o.y); }
    constexpr Vector2 operator-(const Vector2& o) const { return Vector2(x - o.x, y - o.y); }
    Vector2& operator+=(const Vector2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(const Vector2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vector2 operator*(float s) const { return Vector2(x * s, y * s); }
    Vector2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2 operator/(float s) const
    {
        // One division and two multiplications, so the last bit can differ from dividing each
        // component.
        const float inv = 1.0f / s;
        return Vector2(x * inv, y * inv);
    }
    Vector2& operator/=(float s)
    {
        const float inv = 1.0f / s;
        x *= inv;
        y *= inv;
        return *this;
    }

    float GetLength() const;
    // Takes no root, so compare it with a squared distance: (3, 4) gives 25, not 5.
    constexpr float GetSquaredLength() const { return x * x + y * y; }
    constexpr float DotProduct(const Vector2& o) const { return x * o.x + y * o.y; }
    // Leaves a vector no longer than the float epsilon unchanged.
    void Normalize();
    // Counter-clockwise turn.
    Vector2 Rotate(float angle) const;
};

inline constexpr Vector2 Vector2::ZERO{0.0f, 0.0f};
inline constexpr Vector2 Vector2::X_AXIS{1.0f, 0.0f};
inline constexpr Vector2 Vector2::Y_AXIS{0.0f, 1.0f};
