// The monk's orb: it hangs after the launch, then flies straight until it
// meets the player's capsule, the level or the end of its range.
#include "Game/Enemy/MonkRangedWeapon.h"

#include "Game/Assets/AssetManager.h"
#include "Game/Enemy/Monk.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Math/Capsule3d.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "tests/Support/AnimationDisc.h"
#include "tools/Builders/AnimationFixtures.h"
#include "tests/Game/Enemy/EnemyArena.h"

#include <gtest/gtest.h>

#include <cmath>

namespace MonkRangedWeaponTests
{
class MonkRangedWeaponTest : public EnemyArena
{
protected:
    void SetUp() override
    {
        monk = Spawn<Monk>(Vector3(0.0f, 0.0f, 0.0f));
        weapon = monk->rangedWeapon;
        PlacePlayer(Vector3(15.0f, 0.0f, -15.0f));
    }
    // The orb at the monk's chest, launched towards +z.
    void LaunchAlongZ()
    {
        weapon->StartPrepare();
        weapon->shot.position = ORB;
        weapon->Launch(ORB + Vector3(0.0f, 0.0f, 10.0f));
    }
    // Frames until the orb is gone (at most the limit).
    int FlyUntilGone(int limit)
    {
        int frames = 0;
        while (weapon->shot.active && frames < limit)
        {
            weapon->Update(DT);
            ++frames;
        }
        return frames;
    }

    static constexpr Vector3 ORB{0.0f, 1.5f, 0.0f};
    Monk* monk = nullptr;
    MonkRangedWeapon* weapon = nullptr;
};

TEST_F(MonkRangedWeaponTest, TheOrbHangsASecondThenFliesAtSixAndAHalfMetresASecond)
{
    LaunchAlongZ();
    EXPECT_EQ(weapon->state, EnemyRangedWeapon::WEAPON_LAUNCHED);
    for (int frame = 0; frame < 27; ++frame)
        weapon->Update(DT);
    EXPECT_TRUE(weapon->shot.position.Equals(ORB, 1e-6f)) << "still hanging at 0.9 s";
    for (int frame = 0; frame < 33; ++frame)
        weapon->Update(DT);
    EXPECT_NEAR(weapon->shot.distance, 6.5f, 0.25f) << "a second of flight after the hold";
    EXPECT_NEAR(weapon->shot.position.z, weapon->shot.distance, 1e-4f);
}

TEST_F(MonkRangedWeaponTest, AMissEndsOncePastTwentyMetres)
{
    LaunchAlongZ();
    const int frames = FlyUntilGone(400);
    EXPECT_FALSE(weapon->shot.active);
    EXPECT_EQ(weapon->state, EnemyRangedWeapon::WEAPON_IDLE);
    EXPECT_GT(weapon->shot.distance, 20.0f);
    EXPECT_NEAR(frames * DT, 1.0f + 20.0f / 6.5f, 0.07f) << "the hold and about 3.1 s of flight";
    EXPECT_FALSE(weapon->shot.addedTrailParticles);
    EXPECT_FALSE(weapon->shot.addedHitParticles) << "a miss shows no impact";
}

TEST_F(MonkRangedWeaponTest, AWallOnTheFlightLineEndsTheFlightAtTheWall)
{
    LaunchAlongZ();
    EXPECT_FALSE(weapon->shot.levelHitOnEnd) << "nothing in the way";
    weapon->InterruptShot();
    AddWallAtZ(8.0f);
    LaunchAlongZ();
    ASSERT_TRUE(weapon->shot.levelHitOnEnd) << "the line test meets the wall 8 m ahead";
    EXPECT_TRUE(weapon->shot.levelHitPosition.Equals(ORB + Vector3(0.0f, 0.0f, 8.0f), 1e-3f));
    FlyUntilGone(400);
    EXPECT_FALSE(weapon->shot.active);
    EXPECT_LT(weapon->shot.distance, 8.0f);
    // It stops before the step that comes within about 0.32 m (squared 0.1) of the wall.
    EXPECT_GT(weapon->shot.position.z, 8.0f - std::sqrt(0.1f) - 6.5f * DT);
    EXPECT_TRUE(weapon->shot.addedHitParticles);
    EXPECT_NEAR(weapon->shot.hitParticlesTimer, 2.0f - DT, 1e-5f) << "the impact shows for 2 s";
    EXPECT_FALSE(weapon->shot.addedTrailParticles) << "the impact ends the trail";
}

TEST_F(MonkRangedWeaponTest, AnOrbThroughThePlayersCapsuleHurtsHimOnce)
{
    PlacePlayer(Vector3(0.0f, 0.0f, 5.0f));
    LaunchAlongZ();
    FlyUntilGone(400);
    const PlayerHitSwitchInfo* hit = PendingHit();
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->hitType, Player::HITTYPE_MONK_RANGED);
    EXPECT_FLOAT_EQ(hit->damage, 0.3f);
    EXPECT_TRUE(hit->hitDirection.Equals(Vector3::Z_AXIS, 1e-5f));
    EXPECT_LT(weapon->shot.distance, 5.0f);
    EXPECT_EQ(weapon->state, EnemyRangedWeapon::WEAPON_IDLE);
    EXPECT_TRUE(weapon->shot.addedHitParticles);
    EXPECT_FALSE(weapon->shot.addedTrailParticles);
}

TEST_F(MonkRangedWeaponTest, TouchingTheWaitingOrbHits)
{
    LaunchAlongZ();
    weapon->Update(DT);
    ASSERT_EQ(PendingHit(), nullptr);
    PlacePlayer(Vector3(0.0f, 0.5f, 0.0f));
    weapon->Update(DT);
    EXPECT_NE(PendingHit(), nullptr);
    EXPECT_FALSE(weapon->shot.active);
    EXPECT_FLOAT_EQ(weapon->shot.distance, 0.0f);
}

TEST_F(MonkRangedWeaponTest, AnInterruptedPreparationLeavesNoShotButAnEarlierImpactPlaysOn)
{
    weapon->shot.addedHitParticles = true;
    weapon->shot.hitParticlesTimer = 1.5f;
    weapon->StartPrepare();
    EXPECT_EQ(weapon->state, EnemyRangedWeapon::WEAPON_PREPARING);
    weapon->InterruptShot();
    EXPECT_EQ(weapon->state, EnemyRangedWeapon::WEAPON_IDLE);
    EXPECT_FALSE(weapon->shot.active);
    weapon->Update(1.0f);
    EXPECT_TRUE(weapon->shot.addedHitParticles);
    EXPECT_FLOAT_EQ(weapon->shot.hitParticlesTimer, 0.5f);
}
TEST_F(MonkRangedWeaponTest, WhilePreparingTheOrbSitsAboveAndBeforeTheHandInTheMonksFrame)
{
    AnimationDisc disc;
    AssetManager::Instance().Init();
    disc.Put("Data/Common/Models/hero.gr2", AnimationFixtures::RigModel());
    monk->SetModel(AssetManager::Instance().CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, 0), true);
    ASSERT_NE(monk->GetModel(), nullptr);
    weapon->weaponBoneIdx = 2; // the rig's "head", at (0, 2, 0) of the model: the hand here
    monk->SetPosition(Vector3(3.0f, 0.0f, 4.0f));
    monk->SetRotation(Quaternion(Vector3::Y_AXIS, Math::HALF_PI)); // facing +x
    weapon->StartPrepare();
    weapon->Update(DT);
    EXPECT_TRUE(weapon->shot.position.Equals(Vector3(3.5f, 2.5f, 4.0f), 1e-4f))
        << weapon->shot.position.x << ", " << weapon->shot.position.y << ", " << weapon->shot.position.z;
    monk->SetModel(nullptr, true);
    Granny::Instance().UnloadAll();
    AssetManager::Instance().Exit();
}
// The test every weapon uses against the player's capsule (a segment from
// (1, 0.5, 2) up 1.8 of radius 0.4): a crossing, an end or a whole segment
// inside counts; passing beside, stopping short or above does not.
TEST_F(MonkRangedWeaponTest, ASegmentMeetsTheCapsuleByCrossingItOrLyingInIt)
{
    const Capsule3d capsule(Vector3(1.0f, 0.5f, 2.0f), Vector3(0.0f, 1.8f, 0.0f), 0.4f);
    struct Case
    {
        Vector3 from;
        Vector3 to;
        bool meets;
    };
    const Case cases[] = {
        {{1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 4.0f}, true},   // straight through
        {{1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.7f}, true},   // ends just inside
        {{1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.5f}, false},  // stops short
        {{1.0f, 1.0f, 2.1f}, {1.0f, 1.0f, 5.0f}, true},   // starts inside, leaves
        {{1.1f, 1.0f, 2.0f}, {0.9f, 1.2f, 2.1f}, true},   // wholly inside
        {{1.0f, 1.0f, 2.0f}, {1.0f, 1.0f, 2.0f}, true},   // a point inside
        {{3.0f, 1.0f, 2.0f}, {3.0f, 1.0f, 2.0f}, false},  // a point outside
        {{1.5f, 1.0f, 0.0f}, {1.5f, 1.0f, 4.0f}, false},  // beside, 0.5 off the axis
        {{1.3f, 1.0f, 4.0f}, {1.3f, 1.0f, 0.0f}, true},   // back through, 0.3 off the axis
        {{1.0f, 2.6f, 0.0f}, {1.0f, 2.6f, 4.0f}, true},   // through the top cap
        {{1.0f, 2.8f, 0.0f}, {1.0f, 2.8f, 4.0f}, false},  // over it
        {{-2.0f, 1.0f, 2.0f}, {4.0f, 1.0f, 2.0f}, true},  // across, along x
        {{-2.0f, 1.0f, 2.0f}, {0.5f, 1.0f, 2.0f}, false}, // along x, stopping short
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnemyRangedWeapon::SegmentMeetsCapsule(c.from, c.to, capsule), c.meets)
            << c.from.x << ", " << c.from.y << ", " << c.from.z << " to " << c.to.x << ", " << c.to.y << ", " << c.to.z;
}

// The weapon finds its owner's hand on its first update once the owner has a
// figure, and keeps looking while it has none.
TEST_F(MonkRangedWeaponTest, TheWeaponFindsTheOwnersHandBoneOnceItHasAFigure)
{
    weapon->Update(DT);
    EXPECT_EQ(weapon->weaponBoneIdx, -1) << "no figure";
    Monk* figured = SpawnFigure<Monk>(Vector3(2.0f, 0.0f, 3.0f));
    ASSERT_NE(figured->GetModel(), nullptr);
    const int hand = figured->GetModel()->GetSkeleton()->FindBone("bjRightHand", -1);
    ASSERT_GT(hand, 0);
    figured->rangedWeapon->weaponBoneIdx = -1;
    figured->rangedWeapon->Update(DT);
    EXPECT_EQ(figured->rangedWeapon->weaponBoneIdx, hand);
}
} // namespace MonkRangedWeaponTests
