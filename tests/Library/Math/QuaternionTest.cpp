/*
 * Fixes the rotation conventions of Quaternion and its agreement with Matrix3. Quaternions are
 * made from an axis and an angle or from components, then combined, blended or turned into a
 * matrix, and the result is compared with values known from the half angle. Since q and -q
 * describe the same rotation, several tests settle which of the two a method returns.
 */
#include "Library/Math/Quaternion.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "MathTestUtil.h"

#include <cmath>
#include <cstring>

namespace
{

::testing::AssertionResult QuaternionNear(const Quaternion& a, const Quaternion& b, float tolerance)
{
    // Compares component by component, so q and -q count as different. The limit is inclusive,
    // which lets a tolerance of 0 ask for equality.
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.z - b.z) <= tolerance && std::fabs(a.w - b.w) <= tolerance)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y
           << ", " << b.z << ", " << b.w << ")";
}

TEST(QuaternionAxisAngle, QuarterTurnAboutZ)
{
    const Quaternion q(Vector3::Z_AXIS, Math::HALF_PI);
    EXPECT_TRUE(QuaternionNear(q, Quaternion(0, 0, 0.7071068f, 0.7071068f), 1e-7f));
    const Matrix3 m = q.BuildMatrix();
    EXPECT_TRUE(VectorNear(m.GetRightVector(), Vector3(0, 1, 0), 1e-6f));
    EXPECT_TRUE(VectorNear(m.GetUpVector(), Vector3(-1, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorNear(m.GetLookVector(), Vector3(0, 0, 1), 1e-6f));
    EXPECT_TRUE(VectorNear(q.Rotate(Vector3(1, 0, 0)), Vector3(0, 1, 0), 1e-6f));
}

TEST(QuaternionSlerp, IsTheNormalisedLerpAboveDot0999)
{
    // Half angle with cosine 0.9995 about X.
    const float half = std::acos(0.9995f);
    const Quaternion a = Quaternion::IDENTITY;
    const Quaternion b(std::sin(half), 0, 0, 0.9995f);
    ASSERT_GT(a.DotProduct(b), 0.999f);
    const Quaternion slerp = a.Slerp(b, 0.3f);
    const Quaternion lerp = a.Lerp(b, 0.3f);
    // Equal bytes show that Slerp took the same route as Lerp; a true slerp would merely come
    // close.
    EXPECT_EQ(std::memcmp(&slerp, &lerp, sizeof(Quaternion)), 0);
}

TEST(QuaternionSlerp, TakesTheSlerpPathBelowMinus0999)
{
    // b is almost -a: the near-parallel test comes before the sign flip, so
    // this pair is slerped the short way (toward -b) rather than lerped.
    const Quaternion a = Quaternion::IDENTITY;
    const Quaternion b(std::sin(0.02f), 0, 0, -std::cos(0.02f));
    ASSERT_LT(a.DotProduct(b), -0.999f);
    const Quaternion r = a.Slerp(b, 0.5f);
    // Halfway from a to -b is a half angle of -0.01, hence these components. Lerping to b
    // unflipped would blend to about (0.01, 0, 0, 0.0001), which normalises to nearly a half turn
    // about X.
    EXPECT_TRUE(QuaternionNear(r, Quaternion(-std::sin(0.01f), 0, 0, std::cos(0.01f)), 1e-4f));
    EXPECT_NEAR(r.GetLength(), 1.0f, 1e-5f);
}

TEST(QuaternionSlerp, EndsAtThisAndAtOtherTheShortWay)
{
    const Quaternion a(Vector3::Y_AXIS, 0.4f);
    const Quaternion b(Vector3::Y_AXIS, 2.5f);
    Quaternion negB = b;
    negB.Negate();
    EXPECT_TRUE(QuaternionNear(a.Slerp(b, 0.0f), a, 1e-6f));
    EXPECT_TRUE(QuaternionNear(a.Slerp(b, 1.0f), b, 1e-5f));
    ASSERT_LT(a.DotProduct(negB), 0.0f);
    // The result is b although negB was passed: the sign is flipped so that the blend takes the
    // shorter arc.
    EXPECT_TRUE(QuaternionNear(a.Slerp(negB, 1.0f), b, 1e-5f));
}

TEST(QuaternionBuildMatrix, ReturnsExactIdentityWithinEpsilon)
{
    const Matrix3 m = Quaternion(1e-8f, 0, 0, 1).BuildMatrix();
    // Computed from the components, the matrix would hold terms of about 2e-8 off the diagonal,
    // which the byte comparison would catch.
    EXPECT_EQ(std::memcmp(m.entry, Matrix3::IDENTITY.entry, sizeof(m.entry)), 0);
}

TEST(QuaternionAssign, KeepsTargetWithinEpsilon)
{
    Quaternion target(0.1f, 0.2f, 0.3f, 0.9f);
    const Quaternion nearly(0.1f + 1e-7f, 0.2f, 0.3f, 0.9f);
    ASSERT_NE(nearly.x, target.x);
    target = nearly;
    EXPECT_EQ(target.x, 0.1f);
    const Quaternion far(0.2f, 0.2f, 0.3f, 0.9f);
    target = far;
    EXPECT_EQ(target.x, 0.2f);
}

TEST(QuaternionLerp, OppositeQuaternionsBlendToZero)
{
    // The halfway sum is exactly zero and has no direction to normalise. The result must be zeros
    // rather than NaN, and it shows that Lerp does not flip signs as Slerp does.
    const Quaternion r = Quaternion::IDENTITY.Lerp(Quaternion(0, 0, 0, -1), 0.5f);
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_EQ(r.z, 0.0f);
    EXPECT_EQ(r.w, 0.0f);
}

TEST(QuaternionInverse, IsTheConjugate)
{
    // The reciprocal of 2 would be 0.5; getting 2 shows that there is no division by the squared
    // length. The result undoes a rotation just for unit quaternions.
    const Quaternion r = Quaternion(0, 0, 0, 2).Inverse();
    EXPECT_EQ(r.w, 2.0f);
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_TRUE(QuaternionNear(Quaternion(1, 2, 3, 4).Inverse(), Quaternion(-1, -2, -3, 4), 0.0f));
}

TEST(QuaternionFromMatrix, RoundTripsUpToSign)
{
    // The first turn has a positive trace, 1 + 2 cos 1.2 = 1.72. The other three are close to half
    // turns with negative traces, and have their largest diagonal entry at z, x and y in turn, so
    // the conversion is tried on each axis. The sign may come back flipped, hence the two
    // comparisons.
    for (const Quaternion& q : {Quaternion(Vector3(1, 2, 3) * (1.0f / std::sqrt(14.0f)), 1.2f),
                                Quaternion(Vector3::Z_AXIS, 0.9f * Math::PI),
                                Quaternion(Vector3::X_AXIS, 3.0f), Quaternion(Vector3::Y_AXIS, -2.9f)})
    {
        const Quaternion back(q.BuildMatrix());
        Quaternion negated = q;
        negated.Negate();
        EXPECT_TRUE(QuaternionNear(back, q, 1e-5f) || QuaternionNear(back, negated, 1e-5f));
    }
    // A 0.9 pi turn has trace -0.902: the largest-diagonal branch, z positive.
    EXPECT_GT(Quaternion(Quaternion(Vector3::Z_AXIS, 0.9f * Math::PI).BuildMatrix()).z, 0.0f);
}

TEST(QuaternionProduct, AppliesRightOperandFirst)
{
    const Quaternion a(Vector3::X_AXIS, 0.7f);
    const Quaternion b(Vector3::Y_AXIS, -1.1f);
    const Vector3 v(0.3f, -2.0f, 1.5f);
    EXPECT_TRUE(VectorNear((a * b).Rotate(v), a.Rotate(b.Rotate(v)), 1e-5f));
    const Matrix3 product = (a * b).BuildMatrix();
    // The factors are swapped because a matrix product applies its left operand first, a
    // quaternion product its right one.
    const Matrix3 composed = b.BuildMatrix() * a.BuildMatrix();
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(product.entry[i], composed.entry[i], 1e-5f);
    }
}

TEST(QuaternionToAxisAngle, IdentityGivesXAxisAndZero)
{
    Vector3 axis;
    // Starts away from 0, so that the check proves the angle was written.
    float angle = 1.0f;
    Quaternion::IDENTITY.ToAxisAngle(axis, angle);
    EXPECT_TRUE(BitIdentical(axis, Vector3::X_AXIS));
    EXPECT_EQ(angle, 0.0f);
}

} // namespace
