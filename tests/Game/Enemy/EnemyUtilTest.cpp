// The enemy helpers the player's attacks use: the enemy most nearly ahead,
// turning a ghost, the rippable shape, and the least enemy's state requests.
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Library/Math/Math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

class EnemyUtilTest : public ::testing::Test
{
protected:
    ~EnemyUtilTest() override { EnemyManager::Instance().activeEnemies.clear(); }
    SphereEnemy ahead;
    SphereEnemy aside;
    SphereEnemy far;
};

TEST_F(EnemyUtilTest, TheEnemyMostNearlyAheadWinsNeverOneNinetyDegreesOff)
{
    ahead.SetPosition(Vector3(0.3f, 0, 1.2f));
    aside.SetPosition(Vector3(1.0f, 0, 0.0f)); // 90 degrees off
    far.SetPosition(Vector3(0, 0, 3.0f));      // straight ahead but out of range
    EnemyManager::Instance().activeEnemies = {&aside, &far, &ahead};
    Vector3 direction;
    EXPECT_EQ(EnemyUtil::GetNearestEnemyInViewingAngle(Vector3::ZERO, Vector3::Z_AXIS, direction,
                                                       Math::ToRadians(60.0f), 1.5f),
              &ahead);
    EXPECT_NEAR(direction.Length(), 1.0f, 1e-5f);
    EXPECT_GT(direction.z, 0.9f);
    EnemyManager::Instance().activeEnemies = {&aside};
    EXPECT_EQ(EnemyUtil::GetNearestEnemyInViewingAngle(Vector3::ZERO, Vector3::Z_AXIS, direction,
                                                       Math::ToRadians(89.0f), 1.5f),
              nullptr);
}

TEST_F(EnemyUtilTest, AGhostTurnsToItsTargetAtOnceOrByItsSpeed)
{
    ahead.SetPosition(Vector3::ZERO);
    EnemyUtil::FaceGhostToTarget(&ahead, 0.1f, false, Vector3(1, 0, 0));
    EXPECT_NEAR(std::fabs(ahead.GetOrientationAngleY()), 0.1f, 1e-5f);
    EnemyUtil::FaceGhostToTarget(&ahead, 0.1f, true, Vector3(1, 0, 0));
    EXPECT_NEAR(Math::GetAngleDifference(ahead.GetOrientationAngleY(), Math::GetAngleY(Vector3(1, 0, 0))), 0.0f,
                1e-5f);
    Vector3 point;
    EXPECT_TRUE(EnemyUtil::SegmentIntersectsRippable(Vector3(-3, 0, 0), Vector3(3, 0, 0), &ahead, point));
    EXPECT_FALSE(EnemyUtil::SegmentIntersectsRippable(Vector3(-3, 0, 5), Vector3(3, 0, 5), &ahead, point));
}

} // namespace
