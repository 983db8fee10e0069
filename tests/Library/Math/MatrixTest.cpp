/*
 * Pins down the conventions of the 3x3 and 4x4 matrices, so that a change of layout, handedness or
 * tolerance shows up as a failed test. Points multiply as row vectors: the left factor of a
 * product acts first, and m[row][column] addresses an entry. Tests build their own matrices, and
 * where the stored bits matter the entries are compared as raw bytes.
 */
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "MathTestUtil.h"

#include <cmath>
#include <cstring>

namespace
{

template <class M>
bool SameBits(const M& a, const M& b)
{
    // Byte comparison tells apart values that == calls equal, such as 0 and -0. It needs entry to
    // be an array member, so that sizeof covers the whole table.
    return std::memcmp(a.entry, b.entry, sizeof(a.entry)) == 0;
}

struct InverseCase
{
    const char* name;
    Matrix3 input;
    Matrix3 expected;
};

class Matrix3Inverse : public ::testing::TestWithParam<InverseCase>
{
};

TEST_P(Matrix3Inverse, GivesZeroForNearlySingularMatrices)
{
    const Matrix3 inverse = GetParam().input.Inverse();
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(inverse.entry[i], GetParam().expected.entry[i], 1e-6f)
            << GetParam().name << " entry " << i;
    }
}

// A determinant of exactly 2^-23: diagonal (2^-8, 2^-8, 2^-7).
constexpr float kQuarterByte = 1.0f / 256.0f;

// The first determinant is 0.002^3 = 8e-9, below 2^-23 (about 1.19e-7); the second equals 2^-23,
// so the cut-off includes the limit itself. Plain reciprocals would be 500 and 256 there, far from
// the expected zeros. The last has determinant 2 * 4 * 0.5 = 4 and is inverted. Tests are named by
// index because gtest names may not hold spaces or dots.
INSTANTIATE_TEST_SUITE_P(
    Cases, Matrix3Inverse,
    ::testing::Values(
        InverseCase{"scale 0.002", Matrix3(0.002f, 0, 0, 0, 0.002f, 0, 0, 0, 0.002f), Matrix3::ZERO},
        InverseCase{"determinant 2^-23",
                    Matrix3(kQuarterByte, 0, 0, 0, kQuarterByte, 0, 0, 0, 2 * kQuarterByte), Matrix3::ZERO},
        InverseCase{"diagonal", Matrix3(2, 0, 0, 0, 4, 0, 0, 0, 0.5f),
                    Matrix3(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 2)}),
    [](const ::testing::TestParamInfo<InverseCase>& p) { return std::to_string(p.index); });

TEST(Matrix3Assign, KeepsTargetBitsWhenWithinEpsilon)
{
    Matrix3 target(0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f);
    const Matrix3 before = target;
    Matrix3 nearly = before;
    nearly.entry[0] = 0.1f + 1e-7f; // a real difference, below 2^-23
    nearly.entry[8] = 0.9f - 1e-7f;
    // Had the two values rounded to the same float, the next check would pass even if assignment
    // copied everything.
    ASSERT_NE(nearly.entry[0], before.entry[0]);
    target = nearly;
    EXPECT_TRUE(SameBits(target, before));

    Matrix3 far = before;
    far.entry[0] += 1e-3f;
    target = far;
    EXPECT_TRUE(SameBits(target, far));
}

TEST(Matrix4Assign, AlwaysCopies)
{
    Matrix4 target = Matrix4::IDENTITY;
    Matrix4 nearly = target;
    // 1e-8 is well below the 2^-23 under which a Matrix3 assignment keeps its target, yet here it
    // must be stored.
    nearly.entry[1] = 1e-8f;
    target = nearly;
    EXPECT_EQ(target.entry[1], 1e-8f);
}

TEST(Matrix4Inverse, UndoesAnAffineTransform)
{
    Matrix4 m = Matrix4::CreateRotationY(0.7f) * Matrix4::CreateRotationX(-0.3f) *
                Matrix4::CreateTranslation(3, -2, 5);
    m.Scale(2, 1, 0.5f);
    const Matrix4 product = m * m.Inverse();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(product.entry[i], Matrix4::IDENTITY.entry[i], 1e-5f) << "entry " << i;
    }
}

TEST(Matrix4Inverse, TryInverseRefusesASingularMatrixAndAgreesOtherwise)
{
    Matrix4 kept = Matrix4::CreateTranslation(1, 2, 3);
    const Matrix4 before = kept;
    Matrix4 flat = Matrix4::IDENTITY;
    // A zero y scale makes the determinant 0. The refusal must leave the output argument's bits
    // alone, so a caller can keep a fallback value in it.
    flat.Scale(1, 0, 1);
    EXPECT_FALSE(flat.TryInverse(kept));
    EXPECT_TRUE(SameBits(kept, before));

    const Matrix4 m = Matrix4::CreateRotationX(0.4f) * Matrix4::CreateTranslation(-1, 4, 2);
    Matrix4 inverse;
    ASSERT_TRUE(m.TryInverse(inverse));
    EXPECT_TRUE(SameBits(inverse, m.Inverse()));
}

TEST(Matrix4Product, AppliesLeftMatrixFirst)
{
    // Turn +Z toward +X, then move: the point ends at (1, 0, 0) + (0, 0, 5).
    const Matrix4 m = Matrix4::CreateRotationY(Math::HALF_PI) * Matrix4::CreateTranslation(0, 0, 5);
    EXPECT_TRUE(VectorNear(m * Vector3(0, 0, 1), Vector3(1, 0, 5), 1e-6f));
}

float Depth(const Matrix4& projection, float z)
{
    const Vector4 clip = projection * Vector4(0, 0, z, 1);
    return clip.z / clip.w;
}

TEST(Matrix4Perspective, MapsNearAndFarToZeroAndOne)
{
    Matrix4 left;
    left.BuildPerspective(1.0f, 1.5f, 1.0f, 100.0f, true);
    EXPECT_NEAR(Depth(left, 1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(Depth(left, 100.0f), 1.0f, 1e-6f);
    // This entry is the factor of z in clip.w: 1 for a left-handed view along +z, -1 for a
    // right-handed one along -z, which keeps w positive for the points tested.
    EXPECT_EQ(left[2][3], 1.0f);

    Matrix4 right;
    right.BuildPerspective(1.0f, 1.5f, 1.0f, 100.0f, false);
    EXPECT_NEAR(Depth(right, -1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(Depth(right, -100.0f), 1.0f, 1e-6f);
    EXPECT_EQ(right[2][3], -1.0f);
    EXPECT_EQ(right[3][3], 0.0f);
}

TEST(Matrix4Orthogonal, MapsDepthToMinusOneToZero)
{
    Matrix4 m;
    m.BuildOrthogonal(640, 480, 0, 1);
    const Vector4 nearPoint = m * Vector4(0, 0, 0, 1);
    const Vector4 farPoint = m * Vector4(0, 0, -1, 1);
    EXPECT_FLOAT_EQ(nearPoint.z, -1.0f);
    EXPECT_FLOAT_EQ(farPoint.z, 0.0f);
}

TEST(Matrix4PointTransform, IgnoresColumnThree)
{
    Matrix4 m = Matrix4::CreateTranslation(1, 2, 3);
    // In a full product w would be 1 * 7 + 4 = 11, and dividing by it would shrink x to 2 / 11.
    // The expected x is 1 + 1 = 2, so column 3 plays no part.
    m[0][3] = 7.0f;
    m[3][3] = 4.0f;
    EXPECT_TRUE(BitIdentical(m * Vector3(1, 0, 0), Vector3(2, 2, 3)));
}

TEST(Matrix4Scale, ScalesColumnsNotRows)
{
    Matrix4 m = Matrix4::CreateRotationY(0.5f);
    const Matrix4 before = m;
    m.Scale(2, 1, 1);
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_FLOAT_EQ(m[row][0], 2.0f * before[row][0]);
        // m[0][2] is nonzero in this rotation, so scaling row 0 instead of column 0 would double
        // it and fail here.
        EXPECT_FLOAT_EQ(m[row][2], before[row][2]);
    }
}

TEST(Matrix3Euler, RoundTripsAndReportsThePole)
{
    Matrix3 m;
    m.FromEulerAnglesYXZ(0.4f, -0.7f, 1.1f);
    float y = 0;
    float x = 0;
    float z = 0;
    EXPECT_TRUE(m.ToEulerAnglesYXZ(y, x, z));
    EXPECT_NEAR(y, 0.4f, 1e-5f);
    EXPECT_NEAR(x, -0.7f, 1e-5f);
    EXPECT_NEAR(z, 1.1f, 1e-5f);

    Matrix3 pole;
    pole.FromEulerAnglesYXZ(0.0f, -Math::HALF_PI, 0.0f);
    // At this pole the y and z angles turn about the same line, so just their combination can be
    // recovered. The call returns false and puts z at 0.
    ASSERT_EQ(pole[1][2], 1.0f);
    EXPECT_FALSE(pole.ToEulerAnglesYXZ(y, x, z));
    EXPECT_EQ(x, -Math::HALF_PI);
    EXPECT_EQ(z, 0.0f);
}

TEST(Matrix3Rotations, AxisAngleAgreesWithAxisRotations)
{
    Matrix3 fromAxis;
    Matrix3 direct;
    fromAxis.FromAxisAngle(Vector3::Z_AXIS, 0.8f);
    direct.BuildRotationZ(0.8f);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(fromAxis.entry[i], direct.entry[i], 1e-6f);
    }
    // +X turns toward +Y about Z.
    EXPECT_TRUE(
        VectorNear(Matrix3::CreateRotationZ(Math::HALF_PI) * Vector3(1, 0, 0), Vector3(0, 1, 0), 1e-6f));
}

} // namespace
