/*
 * Checks the vector types' normalising, basis building, length, rotation, projection and tolerance
 * comparison against hand-worked results. The parameterised suites feed a table of input and
 * expected pairs through one test body, while the plain tests build their own vectors. Many of the
 * operations change the vector they are called on, so a test copies or constructs its input first
 * and then inspects that same object.
 */
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Math/Vector4.h"
#include "MathTestUtil.h"

#include <cmath>

namespace
{

struct NormalizeCase
{
    Vector3 input;
    Vector3 expected;
};

class Vector3Normalize : public ::testing::TestWithParam<NormalizeCase>
{
};

TEST_P(Vector3Normalize, LeavesVectorsNoLongerThanEpsilonUnchanged)
{
    Vector3 v = GetParam().input;
    v.Normalize();
    EXPECT_TRUE(VectorNear(v, GetParam().expected, 1e-7f));
}

// The last case has length 5, so 3/5 and 4/5 give 0.6 and 0.8.
INSTANTIATE_TEST_SUITE_P(Cases, Vector3Normalize,
                         ::testing::Values(NormalizeCase{{0, 0, 0}, {0, 0, 0}},
                                           NormalizeCase{{1e-8f, 0, 0}, {1e-8f, 0, 0}},
                                           NormalizeCase{{0, 3, 4}, {0, 0.6f, 0.8f}}));

TEST(Vector2Normalize, LeavesZeroAndTinyVectorsUnchanged)
{
    Vector2 zero(0, 0);
    zero.Normalize();
    EXPECT_EQ(zero, Vector2(0, 0));
    Vector2 tiny(1e-8f, 0);
    tiny.Normalize();
    EXPECT_EQ(tiny, Vector2(1e-8f, 0));
    Vector2 v(3, 4);
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
}

TEST(Vector3Basis, FirstBranchForWAlongZ)
{
    Vector3 u;
    Vector3 v;
    Vector3 w(0, 0, 2);
    // The third argument is both input and output: w comes back scaled from length 2 to 1. The
    // expected u and v keep the basis right-handed, as u cross v gives (0, 0, 1).
    Vector3::GenerateOrthonormalBasis(u, v, w);
    EXPECT_TRUE(VectorNear(w, Vector3(0, 0, 1), 1e-7f));
    EXPECT_TRUE(VectorNear(u, Vector3(-1, 0, 0), 1e-5f));
    EXPECT_TRUE(VectorNear(v, Vector3(0, -1, 0), 1e-5f));
}

TEST(Vector3Basis, VectorsArePerpendicularForAnyDirection)
{
    for (const Vector3& dir : {Vector3(1, 2, 3), Vector3(0, 1, 0), Vector3(-3, 0.5f, 0), Vector3(0, -2, 5)})
    {
        Vector3 u;
        Vector3 v;
        // A copy is needed because the call normalises its third argument and dir is const.
        Vector3 w = dir;
        Vector3::GenerateOrthonormalBasis(u, v, w);
        EXPECT_NEAR(u.DotProduct(w), 0.0f, 1e-5f);
        EXPECT_NEAR(v.DotProduct(w), 0.0f, 1e-5f);
        EXPECT_NEAR(u.DotProduct(v), 0.0f, 1e-5f);
        EXPECT_NEAR(u.Length(), 1.0f, 1e-3f);
    }
}

struct ToVector3Case
{
    Vector4 input;
    Vector3 expected;
};

class Vector4ToVector3 : public ::testing::TestWithParam<ToVector3Case>
{
};

TEST_P(Vector4ToVector3, DividesOnlyByPositiveW)
{
    EXPECT_TRUE(VectorNear(GetParam().input.ToVector3(), GetParam().expected, 0.0f));
}

// With w = 2 each component is halved; with w = -2 or 0 x, y and z come back undivided.
INSTANTIATE_TEST_SUITE_P(Cases, Vector4ToVector3,
                         ::testing::Values(ToVector3Case{{2, 4, 6, 2}, {1, 2, 3}},
                                           ToVector3Case{{2, 4, 6, -2}, {2, 4, 6}},
                                           ToVector3Case{{2, 4, 6, 0}, {2, 4, 6}}));

TEST(Vector3Unitize, ReturnsFormerLengthAboveTolerance)
{
    Vector3 small(0.3f, 0, 0);
    // 0.3 is below the tolerance of 0.5, so the return value is 0 and the vector must keep its
    // exact bits.
    EXPECT_EQ(small.Unitize(0.5f), 0.0f);
    EXPECT_TRUE(BitIdentical(small, Vector3(0.3f, 0, 0)));
    Vector3 big(0, 2, 0);
    EXPECT_EQ(big.Unitize(0.5f), 2.0f);
    EXPECT_TRUE(BitIdentical(big, Vector3(0, 1, 0)));
}

TEST(Vector3Length, FastFormsHandleZero)
{
    EXPECT_EQ(Vector3(0, 0, 0).FastLength(), 0.0f);
    EXPECT_NEAR(Vector3(3, 4, 0).FastLength(), 5.0f, 1e-6f);
    Vector3 zero;
    zero.FastNormalize();
    // A division by the zero length would leave NaN here and fail the comparison.
    EXPECT_TRUE(BitIdentical(zero, Vector3::ZERO));
}

TEST(Vector3Rotation, TurnsAreRightHandedAboutY)
{
    Vector3 v(0, 0, 1);
    v.RotateY(1.5707964f);
    EXPECT_TRUE(VectorNear(v, Vector3(1, 0, 0), 1e-6f));
    Vector3 w(0, 0, 1);
    // The axis has length 5, yet the result must match the plain quarter turn about Y, from +Z to
    // +X.
    w.RotateAbout(Vector3(0, 5, 0), 1.5707964f);
    EXPECT_TRUE(VectorNear(w, Vector3(1, 0, 0), 1e-6f));
    const Vector2 r = Vector2(1, 0).Rotate(1.5707964f);
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
}

TEST(Vector3Equals, ToleranceIsInclusive)
{
    EXPECT_TRUE(Vector3(1, 2, 3).Equals(Vector3(1, 2, 3), 0.0f));
    EXPECT_FALSE(Vector3(1, 2, 3).Equals(Vector3(1, 2, 3.5f), 0.0f));
    // The z difference is exactly 0.5 in binary, so it equals the tolerance and passes only if the
    // limit itself counts.
    EXPECT_TRUE(Vector3(1, 2, 3).Equals(Vector3(1, 2, 3.5f), 0.5f));
}

} // namespace
