#include "Library/Util/Half.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{

uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

struct NarrowCase
{
    float value;
    uint16_t bits;
};

TEST(Half, NarrowsWithTiesAwayFromZeroAndOverflowToInfinity)
{
    const NarrowCase cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {2049.0f, 0x6801},  // exactly half way: up, not to even (0x6800)
        {2051.0f, 0x6802},  // half way again: up
        {65504.0f, 0x7BFF}, // largest finite half
        {65520.0f, 0x7C00}, // rounds past the largest: infinity
        {1.0e6f, 0x7C00},
        {-1.0e6f, 0xFC00},
        {std::ldexp(1.0f, -24), 0x0001}, // smallest subnormal
        {std::ldexp(1.0f, -14), 0x0400}, // smallest normal
        {std::ldexp(1.0f, -26), 0x0000}, // below E = -10: signed zero
        {-2049.0f, 0xE801},                        // ties go away from zero on both sides
        {std::ldexp(3.0f, -25), 0x0002},           // a subnormal tie (1.5 steps) goes up too
        {std::ldexp(1.0f, -25), 0x0001},           // from 2^-25 up to the smallest subnormal: that subnormal
        {std::ldexp(1.5f, -25), 0x0001},
        {-std::ldexp(1.0f, -25), 0x8001},
        {std::nextafter(std::ldexp(1.0f, -25), 0.0f), 0x0000}, // just below 2^-25: zero
        {-std::ldexp(1.0f, -30), 0x8000},          // keeping its sign
        {std::numeric_limits<float>::infinity(), 0x7C00},
    };
    for (const NarrowCase& c : cases)
        EXPECT_EQ(FloatToHalf(c.value), c.bits) << c.value;
}

TEST(Half, NaNStaysNaNWithAtLeastOneMantissaBit)
{
    EXPECT_EQ(FloatToHalf(FromBits(0x7FC00000u)), 0x7E00);
    // A payload only below the ten kept bits would vanish into infinity: it becomes 1.
    EXPECT_EQ(FloatToHalf(FromBits(0x7F800001u)), 0x7C01);
    EXPECT_EQ(FloatToHalf(FromBits(0xFF801000u)), 0xFC01);
}

struct WidenCase
{
    uint16_t bits;
    uint32_t floatBits;
};

TEST(Half, WidensExactlyIncludingSubnormalsAndSpecials)
{
    const WidenCase cases[] = {
        {0x3C00, 0x3F800000u},                 // 1
        {0x8000, 0x80000000u},                 // -0
        {0x0001, Bits(std::ldexp(1.0f, -24))}, // the smallest subnormal is 2^-24
        {0x0200, Bits(std::ldexp(1.0f, -15))},
        {0x03FF, Bits(std::ldexp(1023.0f, -24))},
        {0x7BFF, Bits(65504.0f)},
        {0x7C00, 0x7F800000u}, // infinity
        {0xFC00, 0xFF800000u},
        {0x7E00, 0x7FC00000u}, // NaN keeps its mantissa, moved up
    };
    for (const WidenCase& c : cases)
        EXPECT_EQ(Bits(HalfToFloat(c.bits)), c.floatBits) << std::hex << c.bits;
}

TEST(Half, EveryFiniteHalfSurvivesWideningAndNarrowing)
{
    for (uint32_t bits = 0; bits <= 0xFFFF; ++bits)
    {
        if ((bits & 0x7C00) == 0x7C00)
            continue; // infinities and NaNs
        ASSERT_EQ(FloatToHalf(HalfToFloat(static_cast<uint16_t>(bits))), bits);
    }
    EXPECT_EQ(half::FromFloat(1.0f).data, 0x3C00);
    EXPECT_EQ(half(0x3C00).ToFloat(), 1.0f);
}

} // namespace
