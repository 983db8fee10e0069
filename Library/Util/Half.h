#pragma once
// A 16-bit IEEE 754 binary16 float, the compact form settings keep some
// values in. The keyed settings forms store it widened to a float.

#include <cstdint>

struct half
{
    uint16_t data = 0;

    constexpr half() = default;
    constexpr explicit half(uint16_t bits) : data(bits) {}

    static half FromFloat(float value);
    float ToFloat() const;
};

// Exact widening, including subnormals, infinities and NaNs.
float HalfToFloat(uint16_t bits);
// Narrowing that rounds dropped bits half up (not to even); finite values too
// large for a half become infinity, NaNs stay NaNs.
uint16_t FloatToHalf(float value);
