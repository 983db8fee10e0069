/*
 * Checks the scalar helpers of Math: constants, checksum, powers of two, angles, wrapping,
 * rounding and interpolation, followed by barycentric weights and the test of a ray against a
 * triangle. Many cases pin choices at the edges that callers may rely on, such as zero counting as
 * a power of two or a yaw of a full turn in place of zero. The tables feed parameterised tests,
 * and the remaining tests call the helpers directly.
 */
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Ray.h"
#include "Library/Util/Color.h"
#include "MathTestUtil.h"

#include <climits>
#include <cmath>
#include <vector>

namespace
{

TEST(MathConstants, AreTheFloatRoundingsOfTheArcTangent)
{
    EXPECT_EQ(Math::PI, static_cast<float>(4.0 * std::atan(1.0)));
    EXPECT_EQ(Math::HALF_PI, static_cast<float>(2.0 * std::atan(1.0)));
    EXPECT_EQ(Math::DOUBLE_PI, static_cast<float>(8.0 * std::atan(1.0)));
    // This is what dividing 180 by the float PI gives. Rounding the exact quotient would give the
    // next float up, about 57.29578, so the value is pinned as a literal.
    EXPECT_EQ(Math::RAD_TO_DEG, 57.295776f);
    EXPECT_EQ(Math::FLOAT_EPSILON, std::ldexp(1.0f, -23));
}

struct CrcCase
{
    std::vector<unsigned char> bytes;
    unsigned int expected;
};

class MathCrc : public ::testing::TestWithParam<CrcCase>
{
};

TEST_P(MathCrc, RepeatsTheModularSumInBothHalves)
{
    const std::vector<unsigned char>& bytes = GetParam().bytes;
    EXPECT_EQ(Math::CalculateCrc(bytes.data(), static_cast<unsigned int>(bytes.size())), GetParam().expected);
}

// The byte sum is taken modulo 65521 and placed in both the upper and lower 16 bits. For a, b, c
// it is 97 + 98 + 99 = 294, and 294 * 65536 + 294 = 19267878. A run of 65521 ones wraps to 0, the
// same result as for empty input.
INSTANTIATE_TEST_SUITE_P(Cases, MathCrc,
                         ::testing::Values(CrcCase{{'a', 'b', 'c'}, 19267878u},
                                           CrcCase{std::vector<unsigned char>(8, 0xFF), 133695480u},
                                           CrcCase{std::vector<unsigned char>(65521, 0x01), 0u},
                                           CrcCase{{}, 0u}));

struct PowerCase
{
    int n;
    unsigned int expected;
};

class MathNextPowerOf2 : public ::testing::TestWithParam<PowerCase>
{
};

TEST_P(MathNextPowerOf2, GivesTheSmallestPowerNotBelow)
{
    // The cast is needed for the largest case: the power above 2^30 is 2^31, which does not fit in
    // a signed int. Zero and negative input give 1.
    EXPECT_EQ(static_cast<unsigned int>(Math::NextPowerOf2Value(GetParam().n)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MathNextPowerOf2,
                         ::testing::Values(PowerCase{0, 1}, PowerCase{1, 1}, PowerCase{3, 4}, PowerCase{8, 8},
                                           PowerCase{9, 16}, PowerCase{(1 << 30) + 1, 0x80000000u},
                                           PowerCase{INT_MIN, 1}));

TEST(MathIsPowerOf2, CountsZero)
{
    // A caller that cannot work with zero has to rule it out separately.
    EXPECT_TRUE(Math::IsPowerOf2(0));
    EXPECT_TRUE(Math::IsPowerOf2(64));
    EXPECT_FALSE(Math::IsPowerOf2(6));
}

TEST(MathAngles, YawOfPlusZIsAFullTurn)
{
    // Yaw is measured from +Z toward +X. Facing +Z gives a full turn and not 0, so comparing a yaw
    // with 0 does not detect that direction.
    EXPECT_EQ(Math::GetAngleY(Vector3(0, 0, 1)), 6.2831855f);
    EXPECT_NEAR(Math::GetAngleY(Vector3(1, 0, 1)), Math::PI / 4.0f, 1e-6f);
    EXPECT_NEAR(Math::GetAngleY(Vector3(1, 0, 0)), Math::HALF_PI, 1e-6f);
    EXPECT_NEAR(Math::GetAngleY(Quaternion(Vector3::Y_AXIS, Math::HALF_PI)), Math::HALF_PI, 1e-6f);
    EXPECT_TRUE(VectorNear(Math::GetDirectionFromAngleY(Math::HALF_PI), Vector3(1, 0, 0), 1e-6f));
}

TEST(MathAngles, InterpolateTakesTheShorterWayWithoutRewrapping)
{
    // The plain difference 5.9 is more than half a turn, so the way goes backward by 5.9 - 6.2832
    // = -0.3832. Half of that from 0.1 gives -0.0916, which stays negative. A factor of 2 is
    // limited to 1 and stops at the target, less one turn.
    EXPECT_NEAR(Math::InterpolateAngle(0.1f, 6.0f, 0.5f), -0.0916f, 1e-4f);
    EXPECT_NEAR(Math::InterpolateAngle(0.1f, 6.0f, 2.0f), 6.0f - Math::DOUBLE_PI, 1e-5f);
    EXPECT_NEAR(Math::GetAngleDifference(0.1f, 6.0f), -0.383f, 1e-3f);
    EXPECT_EQ(Math::GetAngleDifference(0.0f, Math::PI), Math::PI);
}

TEST(MathAngles, HugeAnglesStillComeBack)
{
    // Far from the circle a float step of 2 pi changes nothing; the wrapping
    // must still end.
    const float r = Math::InterpolateAngle(1e9f, 0.0f, 0.5f);
    EXPECT_TRUE(std::isfinite(r));
    // Leaves room for a start angle of up to one full turn plus a shorter way of at most half a
    // turn.
    EXPECT_LE(std::fabs(r), Math::DOUBLE_PI + Math::PI);
    EXPECT_TRUE(std::isfinite(Math::GetAngleDifference(-3e12f, 1.0f)));
}

struct WrapCase
{
    float value;
    float expected;
};

class MathWrap : public ::testing::TestWithParam<WrapCase>
{
};

TEST_P(MathWrap, WrapsIntoTheRangeFromZero)
{
    EXPECT_NEAR(Math::Wrap(GetParam().value, 0.0f, 2.0f), GetParam().expected, 1e-6f);
}

// The upper bound is not part of the range: 2 wraps to 0, while -0.5 gains one span and 3.7 loses
// one.
INSTANTIATE_TEST_SUITE_P(Cases, MathWrap,
                         ::testing::Values(WrapCase{-0.5f, 1.5f}, WrapCase{3.7f, 1.7f},
                                           WrapCase{2.0f, 0.0f}));

TEST(MathRound, HalfRoundsUp)
{
    // Halves go toward positive infinity, so -1.5 becomes -1, where std::round would give -2. The
    // second argument is the number of decimals kept.
    EXPECT_EQ(Math::Round(-1.5f, 0), -1.0f);
    EXPECT_EQ(Math::Round(2.5f, 0), 3.0f);
    EXPECT_FLOAT_EQ(Math::Round(1.2345f, 2), 1.23f);
}

TEST(MathInvSqrt, ZeroGivesTheLargestFloat)
{
    // The result stays finite where 1 / sqrt(0) would be infinite.
    EXPECT_EQ(Math::InvSqrt(0.0f), 3.4028235e38f);
    EXPECT_NEAR(Math::InvSqrt(4.0f), 0.5f, 1e-6f);
}

TEST(MathSmallHelpers, FracClampAndColours)
{
    // The fraction keeps the sign of its input. In the colour blend below the factor is the weight
    // of the first colour, so 1 returns that one, whereas InterpolateCoord moves toward its second
    // value and stops there for factors above 1.
    EXPECT_FLOAT_EQ(Math::Frac(-1.25f), -0.25f);
    EXPECT_EQ(Math::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Math::Clamp(-1.0f, 0.0f, 1.0f), 0.0f);
    const Color c = Math::InterpolateColors(Color(1.0f, 0.0f, 0.0f, 1.0f), Color(0.0f, 0.0f, 1.0f, 0.0f), 1.0f);
    EXPECT_EQ(c.red, 1.0f);
    EXPECT_EQ(c.blue, 0.0f);
    EXPECT_EQ(Math::InterpolateCoord(2.0f, 4.0f, 5.0f), 4.0f);
}

TEST(MathBarycentric, WeightsAtCornerAndEdgeMidpoint)
{
    const Vector3 a(0, 0, 0);
    const Vector3 b(2, 0, 0);
    const Vector3 c(0, 0, 2);
    float b0 = 0;
    float b1 = 0;
    float b2 = 0;
    Math::GetBarycentric(a, a, b, c, b0, b1, b2);
    EXPECT_NEAR(b0, 1.0f, 1e-6f);
    EXPECT_NEAR(b1, 0.0f, 1e-6f);
    EXPECT_NEAR(b2, 0.0f, 1e-6f);
    // The weights belong to a, b and c in that order. The midpoint of b and c is (1,0,1), which
    // takes half of each and nothing of a.
    Math::GetBarycentric((b + c) * 0.5f, a, b, c, b0, b1, b2);
    EXPECT_NEAR(b0, 0.0f, 1e-6f);
    EXPECT_NEAR(b1, 0.5f, 1e-6f);
    EXPECT_NEAR(b2, 0.5f, 1e-6f);
}

struct TriangleRayCase
{
    const char* name;
    Ray ray;
    bool hit;
};

class MathTriangleRay : public ::testing::TestWithParam<TriangleRayCase>
{
};

// The triangle (0,0,0), (2,0,0), (0,0,2) in the plane y = 0, tested from above.
TEST_P(MathTriangleRay, RespectsTheRayLength)
{
    // The point is checked on a hit only; the test asks nothing of it after a miss.
    Vector3 hit(9, 9, 9);
    EXPECT_EQ(Math::TriangleRayIntersection(GetParam().ray, Vector3(0, 0, 0), Vector3(2, 0, 0),
                                            Vector3(0, 0, 2), &hit),
              GetParam().hit)
        << GetParam().name;
    if (GetParam().hit)
    {
        EXPECT_TRUE(VectorNear(hit, Vector3(0.5f, 0, 0.5f), 1e-6f));
    }
}

// From height 3 the plane is met at distance 3, so a length of 3 still hits and 2.999 does not.
// Both faces count. The parallel ray lies in the triangle's own plane and passes through its area,
// yet is expected to miss.
INSTANTIATE_TEST_SUITE_P(
    Cases, MathTriangleRay,
    ::testing::Values(
        TriangleRayCase{"down, long enough", Ray(Vector3(0.5f, 3, 0.5f), Vector3(0, -1, 0), 5, false), true},
        TriangleRayCase{"hit exactly at the length", Ray(Vector3(0.5f, 3, 0.5f), Vector3(0, -1, 0), 3, false),
                        true},
        TriangleRayCase{"stops short", Ray(Vector3(0.5f, 3, 0.5f), Vector3(0, -1, 0), 2.999f, false), false},
        TriangleRayCase{"up from below counts too", Ray(Vector3(0.5f, -1, 0.5f), Vector3(0, 1, 0), 5, false),
                        true},
        TriangleRayCase{"parallel to the plane", Ray(Vector3(-1, 0, 0.5f), Vector3(1, 0, 0), 5, false),
                        false},
        TriangleRayCase{"pointing away", Ray(Vector3(0.5f, 3, 0.5f), Vector3(0, 1, 0), 5, false), false}));

} // namespace
