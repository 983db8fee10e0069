#pragma once
// A parabola fitted to the sine, for x in [-pi, pi]; cheaper than the library
// sine where a few thousandths do not show (particle quads, emitters).

#include "Library/Math/Math.h"

namespace FastSin
{

constexpr float Sin(float x)
{
    const float y = Math::FASTSIN_B * x + Math::FASTSIN_C * x * (x < 0.0f ? -x : x);
    return y + Math::FASTSIN_P * (y * (y < 0.0f ? -y : y) - y);
}

// Sin shifted by a quarter turn, brought back into [-pi, pi].
constexpr float Cos(float x)
{
    x += Math::HALF_PI;
    if (x > Math::PI)
        x -= Math::DOUBLE_PI;
    return Sin(x);
}

} // namespace FastSin
