// The spline barriers: the wind barrier's strength by distance, its gust and
// reach; the magical barrier's warning and hazard effects; the wall both
// build along the spline.
#include "Editor/EditableSpline.h"
#include "Game/GameElements/MagicalBarrier.h"
#include "Game/GameElements/BarrierParts.h"
#include "Game/GameElements/WindBarrier.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// A spline element along x from 0 to 10 (nodes every 5 m).
template <class T> void LayAlongX(T& element)
{
    // A new spline already has a node, so points are added only until there are three.
    while (element.spline->GetPointCount() < 3)
        element.spline->AddPoints(1);
    element.SetSubPosition(Vector3(0, 0, 0), 0);
    element.SetSubPosition(Vector3(5, 0, 0), 1);
    element.SetSubPosition(Vector3(10, 0, 0), 2);
}

// Puts a player near a wind and a magical barrier and reads what they ask for. The wind barrier
// passes its strength to the WindSystem singleton, which the tests look at directly, so the
// destructor has to undo that.
class SplineBarrierTest : public PlayerTest
{
protected:
    SplineBarrierTest() : ownsPhysics(!Physics::Instance().IsInitialized()) { Physics::Instance().Init(); }
    ~SplineBarrierTest() override
    {
        // The barriers go before the physics, in which their walls may still stand.
        wind.reset();
        magical.reset();
        WindSystem& system = WindSystem::Instance();
        // The wind system lives on after the test; a barrier left active there would reach into
        // the next one.
        system.DeactivateWindBarrier();
        system.SetWindBarrierVariables(Vector2(0.0f, 0.0f), 0.0f);
        if (ownsPhysics)
            Physics::Instance().Exit();
    }
    // The player this far from the middle of the spline, one frame of dt.
    void WindFrame(float z, float dt = 0.1f)
    {
        player->SetPosition(Vector3(5, 0, z));
        wind->Update(dt);
    }
    static float AskedStrength() { return WindSystem::Instance().windBarrierStrength; }

    bool ownsPhysics;
    std::unique_ptr<WindBarrier> wind = std::make_unique<WindBarrier>();
    std::unique_ptr<MagicalBarrier> magical = std::make_unique<MagicalBarrier>();
};

// The strength is (3.6 - distance) / 3.5: at 1.85 m it is 1.75 / 3.5 = 0.5, at 3.5 m only 0.1 /
// 3.5. From 3.6 m on the barrier is off.
TEST_F(SplineBarrierTest, TheWindBarrierAsksLessTheFartherThePlayerAndStopsBeyondItsReach)
{
    LayAlongX(*wind);
    struct Case
    {
        float distance;
        float strength;
    };
    for (const Case& c : {Case{1.85f, 0.5f}, Case{3.5f, 0.1f / 3.5f}, Case{0.3f, 3.3f / 3.5f}})
    {
        WindFrame(c.distance);
        EXPECT_TRUE(WindSystem::Instance().windBarrierActive) << c.distance;
        EXPECT_FALSE(WindSystem::Instance().windBarrierDamages);
        EXPECT_NEAR(AskedStrength(), c.strength, 1e-4f) << c.distance;
    }
    // The second component is the world's z: the player stands on the +z side and is pushed
    // further that way.
    EXPECT_EQ(WindSystem::Instance().windBarrierDirection, Vector2(0.0f, 1.0f)) << "away from the spline";
    // At 3.5 m the distance gives only about 0.029, so the minimum takes over; it does not extend
    // the reach, as the next frame shows.
    wind->minimumWindStrength = 0.2f;
    WindFrame(3.5f);
    EXPECT_NEAR(AskedStrength(), 0.2f, 1e-5f) << "the minimum";
    WindFrame(3.6f);
    EXPECT_FALSE(WindSystem::Instance().windBarrierActive);
    EXPECT_FALSE(wind->isActive);
}

// A gust needs a strength above 0.95. At 0.28 m it is 3.32 / 3.5 = 0.949, just too weak; at 0.1 m
// it is 1.
TEST_F(SplineBarrierTest, AGustOfNinetyNinePercentForOneAndAHalfSecondsStartsOnlyVeryNear)
{
    LayAlongX(*wind);
    WindFrame(0.28f);
    // A gust shows one frame after its cause, so a second frame at the same distance is needed to
    // rule it out.
    WindFrame(0.28f);
    EXPECT_LT(AskedStrength(), 0.95f) << "no gust at 0.28 m";
    EXPECT_EQ(wind->timer, 0.0f);
    WindFrame(0.1f);
    EXPECT_NEAR(AskedStrength(), 1.0f, 1e-5f) << "1 at 0.1 m; the gust starts with the next frame";
    // The player is already 2 m away, yet the gust holds its 0.99 whatever the distance for three
    // frames of 0.5 s.
    WindFrame(2.0f, 0.5f);
    EXPECT_NEAR(AskedStrength(), 0.99f, 1e-5f);
    WindFrame(2.0f, 0.5f);
    WindFrame(2.0f, 0.5f);
    EXPECT_NEAR(AskedStrength(), 0.99f, 1e-5f) << "1.5 s of gust";
    WindFrame(2.0f, 0.5f);
    // The gust is over and the distance counts again: 1.6 / 3.5, about 0.457.
    EXPECT_NEAR(AskedStrength(), (3.5f - 1.9f) / 3.5f, 1e-5f);
}

TEST_F(SplineBarrierTest, TheWallHasTwoVerticesPerNodeAndTwoTrianglesPerSegment)
{
    LayAlongX(*wind);
    // The caller owns the wall that BuildWall returns.
    std::unique_ptr<StaticTriangleMesh> wall(BarrierParts::BuildWall(*wind->spline, 0));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetVertexCount(), 6u);
    EXPECT_EQ(wall->GetTriangleCount(), 4u);
    Vector3 top;
    // Vertices come in pairs per node, foot then top, so index 3 is the top of node 1, 2.5 m above
    // it.
    ASSERT_TRUE(wall->GetVertex(3, top));
    EXPECT_EQ(top, Vector3(5, 2.5f, 0));

    WindBarrier lone;
    EXPECT_EQ(BarrierParts::BuildWall(*lone.spline, 0), nullptr) << "one node: no wall";
    // An update without any time passing is enough to put the wall into the physics; disabling
    // takes it out at once.
    wind->Update(0.0f);
    EXPECT_TRUE(wind->isCollisionAdded);
    EXPECT_TRUE(Physics::Instance().HasStaticTriangleMesh(wind->collision));
    wind->SetEnabled(false);
    EXPECT_FALSE(Physics::Instance().HasStaticTriangleMesh(wind->collision));
}

// The warning's limit of 3 m is inclusive. At 1.5 m the hazard effect joins the warning rather
// than replacing it.
TEST_F(SplineBarrierTest, TheWarningEffectIsOnAtThreeMetresAndOffJustBeyond)
{
    LayAlongX(*magical);
    player->SetPosition(Vector3(5, 0, 3.0f));
    magical->Update(0.1f);
    EXPECT_TRUE(magical->isGroundEffectActive);
    EXPECT_TRUE(magical->isWarningEffectActive);
    EXPECT_FALSE(magical->isHazardEffectActive);
    EXPECT_TRUE(magical->isCollisionAdded);
    player->SetPosition(Vector3(5, 0, 3.0001f));
    magical->Update(0.1f);
    EXPECT_FALSE(magical->isWarningEffectActive);
    player->SetPosition(Vector3(5, 7, 1.5f)); // height does not count
    magical->Update(0.1f);
    EXPECT_TRUE(magical->isWarningEffectActive);
    EXPECT_TRUE(magical->isHazardEffectActive);
    magical->SetEnabled(false);
    EXPECT_FALSE(magical->isGroundEffectActive);
    EXPECT_FALSE(magical->isHazardEffectActive);
    EXPECT_FALSE(Physics::Instance().HasStaticTriangleMesh(magical->collision));
}

TEST_F(SplineBarrierTest, ReadBarriersAreBoundedByTheirNodesAndSavedStatusComesBack)
{
    LayAlongX(*wind);
    SerializationTest::StringFile file;
    AsciiSerializer writer(&file, true);
    wind->Serialize(&writer, "Gale");
    WindBarrier read;
    SerializationTest::StringFile input(file.text);
    AsciiSerializer reader(&input, false);
    read.Serialize(&reader, "Gale");
    // The nodes run from x 0 to 10: the middle is 5, and the radius is half the length plus 1 m.
    const Sphere bounds = read.GetBoundingSphere();
    EXPECT_NEAR(bounds.position.x, 5.0f, 1e-4f);
    EXPECT_NEAR(bounds.radius, 6.0f, 1e-4f) << "1 m around the end nodes";

    // Disabled only after the level text was written, so the status read below comes from the save
    // data alone.
    wind->SetEnabled(false);
    const TriggerTest::BinarySave save = TriggerTest::BinarySave::Make(
        [&](BinarySerializer& out) { wind->SerializeSaveData(&out, "Gale"); });
    EXPECT_TRUE(save.Load([&](BinarySerializer& in) { read.SerializeSaveData(&in, "Gale"); }));
    EXPECT_FALSE(read.IsEnabled());
}

} // namespace
