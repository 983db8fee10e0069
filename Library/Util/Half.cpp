/*
 * Converts between 16-bit and 32-bit floats by moving sign, exponent and mantissa bits, without
 * floating-point arithmetic. The methods of half wrap the two free functions.
 */
#include "Library/Util/Half.h"

#include <cstring>

namespace
{

uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

} // namespace

float HalfToFloat(uint16_t bits)
{
    const uint32_t sign = static_cast<uint32_t>(bits & 0x8000u) << 16;
    const uint32_t exponent = (bits >> 10) & 0x1Fu;
    uint32_t mantissa = bits & 0x3FFu;

    if (exponent == 0)
    {
        if (mantissa == 0)
            return BitsFloat(sign);
        // Subnormal: normalise by shifting until the hidden bit appears.
        int k = 0;
        while ((mantissa & 0x400u) == 0)
        {
            mantissa <<= 1;
            ++k;
        }
        mantissa &= 0x3FFu;
        // Each shift lowers the exponent by one: 0x200 needs one shift, so the exponent field is
        // 112 and the value 2^-15.
        return BitsFloat(sign | (static_cast<uint32_t>(113 - k) << 23) | (mantissa << 13));
    }
    if (exponent == 31)
        return BitsFloat(sign | 0x7F800000u | (mantissa << 13));
    // 112 is the difference of the exponent biases, 127 and 15: 0x3C00 has exponent 15, which
    // becomes 127, giving 1.0.
    return BitsFloat(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

uint16_t FloatToHalf(float value)
{
    const uint32_t bits = FloatBits(value);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const int e = static_cast<int>((bits >> 23) & 0xFFu) - 127;
    uint32_t mantissa = bits & 0x7FFFFFu;
    int E = e + 15;

    if (e == 128 && mantissa != 0)
    {
        uint16_t top = static_cast<uint16_t>(mantissa >> 13);
        return static_cast<uint16_t>(sign | 0x7C00u | (top != 0 ? top : 1u));
    }
    if (E > 30)
        return static_cast<uint16_t>(sign | 0x7C00u);
    if (E < -10)
        return sign;
    if (E <= 0)
    {
        mantissa |= 0x800000u;
        // The hidden bit must be explicit in a subnormal. For 2^-24, E is -9, the shift by 10
        // leaves 0x2000, and the result is 1.
        mantissa >>= (1 - E);
        return static_cast<uint16_t>(sign | ((mantissa + 0x1000u) >> 13));
    }
    mantissa += 0x1000u;
    if (mantissa & 0x800000u)
    {
        // The rounding carried into the hidden bit.
        mantissa = 0;
        ++E;
        // 65520 gets here: rounding carries E from 30 to 31, which is infinity.
        if (E > 30)
            return static_cast<uint16_t>(sign | 0x7C00u);
    }
    return static_cast<uint16_t>(sign | (static_cast<uint32_t>(E) << 10) | (mantissa >> 13));
}

half half::FromFloat(float value)
{
    return half(FloatToHalf(value));
}

float half::ToFloat() const
{
    return HalfToFloat(data);
}
