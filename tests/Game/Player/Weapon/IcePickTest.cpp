// The ice pick's triangle set near the player, its wall test and the
// collector's first-found ray answer.
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/Weapon/IcePick.h"
#include "Library/Math/Ray.h"
#include "tests/Game/Player/Weapon/WeaponTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using WeaponTest::Triangle;

// Both triangles cross the z axis, at z 5 and z 2, and the far one is stored first. The answer of
// 5 shows that the search stops at the first stored hit and does not compare distances. The second
// ray is 1 long and reaches neither.
TEST(TriangleAABBCollector, TheRayAnswersTheFirstCollectedTriangleNotTheNearest)
{
    TriangleAABBCollector collector(4);
    Vector3 far[3] = {Vector3(-1, -1, 5), Vector3(1, -1, 5), Vector3(0, 1, 5)};
    Vector3 near[3] = {Vector3(-1, -1, 2), Vector3(1, -1, 2), Vector3(0, 1, 2)};
    EXPECT_TRUE(collector.ProcessTriangle(&far[0], &far[1], &far[2]));
    EXPECT_TRUE(collector.ProcessTriangle(&near[0], &near[1], &near[2]));
    Vector3 point;
    ASSERT_TRUE(collector.RayIntersection(Ray(Vector3::ZERO, Vector3::Z_AXIS, 10.0f, false), &point));
    EXPECT_NEAR(point.z, 5.0f, 1e-4f);
    EXPECT_FALSE(collector.RayIntersection(Ray(Vector3::ZERO, Vector3::Z_AXIS, 1.0f, false), &point));

    // Clearing with false keeps the allocated room for the next filling, while true gives it back,
    // down to a capacity of 0.
    const size_t capacity = collector.triangles.capacity();
    collector.ClearStoredTriangles(false);
    EXPECT_TRUE(collector.triangles.empty());
    EXPECT_EQ(collector.triangles.capacity(), capacity);
    collector.ClearStoredTriangles(true);
    EXPECT_EQ(collector.triangles.capacity(), 0u);
}

class IcePickTest : public WeaponTest::WeaponLevelTest
{
protected:
    void SetUp() override
    {
        WeaponLevelTest::SetUp();
        player = new Player();
    }
    // The inventory is a shared instance, so it is reset here. An item count set by one test would
    // otherwise be seen by the next.
    void TearDown() override
    {
        delete player;
        PlayerInventory::Instance().Reset();
        WeaponLevelTest::TearDown();
    }
    // A small flat triangle at the height over x, z.
    static Triangle FlatAt(float x, float y, float z)
    {
        // All three corners share the height y, so v0.y alone tells the tests which triangle was
        // kept.
        return {Vector3(x - 0.1f, y, z - 0.1f), Vector3(x + 0.1f, y, z - 0.1f), Vector3(x, y, z + 0.1f)};
    }

    Player* player = nullptr;
};

TEST_F(IcePickTest, TheSetIsKeptWhileThePlayerStandsAndRefilledAfterMoreThanOneAndAHalfMetres)
{
    IcePick pick(nullptr);
    SetTriangles({FlatAt(0, 1, 0)});
    pick.CollectNewTriangles(true);
    ASSERT_EQ(pick.GetCollector().triangles.size(), 1u);
    // The level now holds two triangles and the collector one, so the count tells the old set (1)
    // from a refill (2).
    SetTriangles({FlatAt(0, 1, 0), FlatAt(1, 1, 1)});
    player->SetPosition(Vector3(1.4f, 0, 0));
    pick.Update(0.1f);
    EXPECT_EQ(pick.GetCollector().triangles.size(), 1u) << "1.4 m: kept";
    player->SetPosition(Vector3(1.6f, 0, 0));
    pick.Update(0.1f);
    EXPECT_EQ(pick.GetCollector().triangles.size(), 2u) << "1.6 m: refilled";
    EXPECT_EQ(pick.lastPlayerPosition, Vector3(1.6f, 0, 0));
}

TEST_F(IcePickTest, GeometryAboveTwoOrBelowSevenTenthsOfAMetreIsLeftOut)
{
    IcePick pick(nullptr);
    player->SetPosition(Vector3(0, 10, 0));
    // With the player at height 10, 10.5 is 0.5 above him and too low, 10.8 and 11.9 lie inside
    // 0.7 to 2, and 12.3 is too high. The last two test the sides: (1.9, 1.9) is about 2.7 m away
    // on the diagonal yet kept, 2.3 along one axis is not, so the area is a box and not a circle.
    SetTriangles({FlatAt(0, 10.5f, 0), FlatAt(0, 10.8f, 0), FlatAt(0, 11.9f, 0), FlatAt(0, 12.3f, 0),
                  FlatAt(1.9f, 11, 1.9f), FlatAt(2.3f, 11, 0)});
    pick.CollectNewTriangles(true);
    std::vector<float> heights;
    for (const TriangleAABBCollector::Triangle& t : pick.GetCollector().triangles)
        heights.push_back(t.v0.y);
    EXPECT_EQ(heights, (std::vector<float>{10.8f, 11.9f, 11.0f}));
}

TEST_F(IcePickTest, TheWallTestFindsACollectedWallTowardTheTipAndAPropOnTheBlade)
{
    IcePick pick(nullptr);
    player->SetPosition(Vector3(0, 0, 0));
    // The tip is 1.5 m ahead along +z at the player's height; the wall test looks 0.7 m.
    SetTriangles(WeaponTest::WallAt(0.5f, -1.0f, 1.5f));
    pick.CollectNewTriangles(true);
    Vector3 point;
    ASSERT_TRUE(pick.IcePickIntersectsLevel(&point));
    EXPECT_NEAR(point.z, 0.5f, 1e-4f);
    SetTriangles(WeaponTest::WallAt(1.0f, -1.0f, 1.5f));
    pick.CollectNewTriangles(true);
    EXPECT_FALSE(pick.IcePickIntersectsLevel(&point)) << "beyond the 0.7 m of the test";
    WorldTest::TestCollision collision;
    // The wall at 1 m has just been missed. The same call now succeeds through the prop alone, at
    // 1.2 m and so beyond the 0.7 m of the wall test but before the tip at 1.5 m.
    collision.SetPropHit(Vector3(0, 0, 1.2f));
    EXPECT_TRUE(pick.IcePickIntersectsLevel(&point));
    collision.SetHurtHit(Vector3(0, 0, 1.0f));
    Vector3 hurt;
    ASSERT_TRUE(pick.IcePickHitsHurtingObject(&hurt));
    EXPECT_EQ(hurt, pick.GetIcepickTip()) << "a hurting object gives no point: the tip stands for it";
}

TEST_F(IcePickTest, WithoutThePickAxeItemThereIsNoIcePick)
{
    PlayerInventory::Instance().Reset();
    IcePick pick(nullptr);
    EXPECT_FALSE(pick.IsAvailable());
    PlayerInventory::Instance().SetItemCount(IcePick::ITEM_PICK_AXE, 1, false);
    EXPECT_TRUE(pick.IsAvailable());
    ASSERT_NE(player->icePick, nullptr);
    player->SetCurrentWeaponType(Player::WEAPON_PICK_AXE);
    EXPECT_TRUE(player->icePick->IsVisible());
    // Taking the item away is followed by setting the same weapon type again, because the
    // expectation is that this call looks at the item count anew and hides the pick.
    PlayerInventory::Instance().SetItemCount(IcePick::ITEM_PICK_AXE, 0, false);
    player->SetCurrentWeaponType(Player::WEAPON_PICK_AXE);
    EXPECT_FALSE(player->icePick->IsVisible()) << "the weapon switch hides it";
}

} // namespace
