/*
 * Computes the length of a 2D vector, normalises it in place on top of that, and returns rotated
 * copies.
 */
#include "Library/Math/Vector2.h"

#include "Library/Math/Math.h"

#include <cmath>

float Vector2::GetLength() const
{
    return std::sqrt(x * x + y * y);
}

void Vector2::Normalize()
{
    const float len = GetLength();
    if (len >= -Math::FLOAT_EPSILON && len <= Math::FLOAT_EPSILON)
    {
        return;
    }
    const float inv = 1.0f / len;
    x *= inv;
    y *= inv;
}

Vector2 Vector2::Rotate(float angle) const
{
    // A quarter turn takes (1, 0) to about (0, 1).
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vector2(x * c - y * s, x * s + y * c);
}
