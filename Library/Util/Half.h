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
// Narrowing to the nearest half with ties away from zero (not to even);
// magnitudes below 2^-25 give a signed zero, from there up to 2^-24 the
// smallest subnormal; finite values too large become infinity; NaNs stay
// NaNs (a payload that would vanish becomes 1).
uint16_t FloatToHalf(float value);
