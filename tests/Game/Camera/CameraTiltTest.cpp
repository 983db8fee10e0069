// The camera's tilt: the ground-normal history, the slope along the facing,
// the fade as the camera turns away, and the automatic tilt under obstacles.
#include "Game/Camera/CameraIntersection.h"
#include "Game/Camera/CameraTilt.h"
#include "Library/Math/Math.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"

#include <cmath>

namespace {

constexpr float FRAME_TIME = 1.0f / 30.0f;

Vector3 Unit(float x, float y, float z)
{
    Vector3 v(x, y, z);
    v.Normalize();
    return v;
}

// A slope whose normal leans toward +Z by the angle.
Vector3 SlopeNormal(float angle)
{
    return Vector3(0.0f, std::cos(angle), std::sin(angle));
}

class CameraTiltTest : public PhysicsTest::WorldFixture
{
protected:
    // One update with the player facing +Z, the camera behind looking along +Z, eye 4 behind.
    void Step(const Vector3& normal, float pullIn = 0.0f, const Vector3& camera = Vector3::Z_AXIS)
    {
        tilt.Update(1.0f / 30.0f, normal, Vector3::Z_AXIS, camera, pullIn, intersection, Vector3(0, 0, -4),
                    Vector3::ZERO, 0.0f, 1.8f, 0.5f, 0.7f);
    }

    CameraTilt tilt;
    CameraIntersection intersection;
};

TEST(CameraTiltCheck, WrapsIntoOneTurnOverPi)
{
    EXPECT_FLOAT_EQ(CameraTilt::CalcCheckTilt(3.5f * Math::PI), -0.5f);
    EXPECT_FLOAT_EQ(CameraTilt::CalcCheckTilt(-Math::PI), -1.0f);
    EXPECT_FLOAT_EQ(CameraTilt::CalcCheckTilt(0.25f * Math::PI), 0.25f);
    EXPECT_NEAR(CameraTilt::CalcCheckTilt(-2.5f * Math::PI), -0.5f, 1e-6f);
    EXPECT_EQ(CameraTilt::CalcCheckTilt(INFINITY), 0.0f);
    EXPECT_LE(std::fabs(CameraTilt::CalcCheckTilt(1e9f)), 1.0f);
}

TEST_F(CameraTiltTest, AFirstNormalFillsEverySlotAndALaterOneMovesTheMeanByAHundredth)
{
    const CameraTilt fresh;
    EXPECT_EQ(fresh.groundNormalBuffer.count, 0u);
    EXPECT_EQ(fresh.groundNormalBuffer.data[99], Vector3::Y_AXIS);

    const Vector3 first = Unit(1, 1, 0);
    tilt.AddGroundNormal(first);
    EXPECT_EQ(tilt.groundNormalBuffer.count, 100u);
    EXPECT_EQ(tilt.groundNormalBuffer.data[99], first);
    EXPECT_TRUE(tilt.GetGroundNormal().Equals(first, 1e-6f));

    tilt.AddGroundNormal(Vector3::Y_AXIS);
    Vector3 expected = first * 99.0f + Vector3::Y_AXIS;
    expected.Normalize();
    EXPECT_TRUE(tilt.GetGroundNormal().Equals(expected, 1e-6f));
    EXPECT_EQ(tilt.groundNormalBuffer.writeIndex, 1u);

    // After a level exit the next normal fills every slot again.
    tilt.OnLevelExit();
    tilt.AddGroundNormal(Vector3::X_AXIS);
    EXPECT_TRUE(tilt.GetGroundNormal().Equals(Vector3::X_AXIS, 1e-6f));
}

TEST_F(CameraTiltTest, TheSlopeAlongTheFacingGivesTheGroundTiltWeightedByItsSense)
{
    // Falling away ahead: the down weight; rising ahead: the up weight.
    Step(SlopeNormal(0.3f));
    EXPECT_NEAR(tilt.groundTilt, 0.3f * 0.5f, 1e-5f);
    EXPECT_NEAR(tilt.targetTilt, tilt.groundTilt + tilt.autoTilt, 1e-6f);
    tilt.OnLevelExit();
    Step(SlopeNormal(-0.3f));
    EXPECT_NEAR(tilt.groundTilt, -0.3f * 0.7f, 1e-5f);

    // Below 0.1 along the facing (about 5.7 degrees) counts as flat.
    tilt.OnLevelExit();
    Step(SlopeNormal(0.099f));
    EXPECT_EQ(tilt.groundTilt, 0.0f);
    tilt.OnLevelExit();
    Step(SlopeNormal(0.11f));
    EXPECT_GT(tilt.groundTilt, 0.0f);
}

TEST_F(CameraTiltTest, TheGroundTiltFadesAsTheCameraTurnsAwayAndIsZeroLookingAgainstTheFacing)
{
    Step(SlopeNormal(0.4f), 0.0f, Unit(1, 0, 1));
    EXPECT_NEAR(tilt.groundTilt, 0.4f * 0.5f * 0.5f, 1e-5f);
    Step(SlopeNormal(0.4f), 0.0f, Unit(0.2f, 0, -1));
    EXPECT_EQ(tilt.groundTilt, 0.0f);
}

TEST_F(CameraTiltTest, AParallelNormalRoundedPastOneGivesNoNaN)
{
    // For this facing the averaged normal and the flattened facing multiply to just above one.
    const Vector3 facing(std::sin(0.002f), 0.0f, std::cos(0.002f));
    CameraTilt probe;
    probe.AddGroundNormal(facing);
    Vector3 flat = facing;
    flat.Normalize();
    ASSERT_GT(probe.GetGroundNormal().DotProduct(flat), 1.0f);
    tilt.Update(FRAME_TIME, facing, facing, facing, 0.0f, intersection, Vector3(0, 0, -4), Vector3::ZERO, 0.0f, 1.8f,
                0.5f, 0.7f);
    EXPECT_TRUE(std::isfinite(tilt.groundTilt));
    EXPECT_FLOAT_EQ(tilt.groundTilt, Math::HALF_PI * 0.5f);
    EXPECT_TRUE(std::isfinite(tilt.targetTilt));
}

TEST_F(CameraTiltTest, AnObstacleLowersTheAutoTiltADegreeAnUpdateAndAFreeLineRaisesItBackToZero)
{
    // A plate between the eye (4 behind, at the ground) and the head (1.8 up).
    ColbinMesh plate;
    plate.AddFloor(-1, -3, 1, -1, 0.6f);
    StaticTriangleMesh* mesh = AddMesh(plate);
    for (int i = 1; i <= 200; ++i)
        Step(Vector3::Y_AXIS);
    EXPECT_NEAR(tilt.autoTilt, -200.0f * Math::DEG_TO_RAD, 1e-4f);

    Physics::Instance().RemoveStaticTriangleMesh(mesh);
    Step(Vector3::Y_AXIS);
    EXPECT_NEAR(tilt.autoTilt, -199.0f * Math::DEG_TO_RAD, 1e-4f);
    for (int i = 0; i < 250; ++i)
        Step(Vector3::Y_AXIS);
    EXPECT_EQ(tilt.autoTilt, 0.0f);

    // A pull-in not exactly zero, or the switch off, resets it at once.
    Physics::Instance().AddStaticTriangleMesh(mesh);
    Step(Vector3::Y_AXIS);
    Step(Vector3::Y_AXIS);
    EXPECT_LT(tilt.autoTilt, 0.0f);
    Step(Vector3::Y_AXIS, 1e-6f);
    EXPECT_EQ(tilt.autoTilt, 0.0f);
    Step(Vector3::Y_AXIS);
    tilt.autoTiltEnabled = false;
    Step(Vector3::Y_AXIS);
    EXPECT_EQ(tilt.autoTilt, 0.0f);
}

TEST_F(CameraTiltTest, AFallingGroundTiltGivesBackTheAutoTilt)
{
    ColbinMesh plate;
    plate.AddFloor(-1, -3, 1, -1, 0.6f);
    AddMesh(plate);
    // Ten updates under the plate on a slope falling ahead.
    for (int i = 0; i < 10; ++i)
        Step(SlopeNormal(0.5f));
    const float before = tilt.autoTilt;
    ASSERT_NEAR(before, -10.0f * Math::DEG_TO_RAD, 1e-4f);
    // The slope flattens: the raw tilt falls from 0.5 against the weighted 0.25, giving back 0.25
    // (limited at 0) before this update's degree.
    tilt.OnLevelExit();
    Step(Vector3::Y_AXIS);
    EXPECT_NEAR(tilt.autoTilt, -Math::DEG_TO_RAD, 1e-4f);
}

} // namespace
