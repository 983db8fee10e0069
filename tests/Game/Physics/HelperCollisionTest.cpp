// Helper skeletons of animated models put boxes along their connections
// into the collision world.
#include "Game/Physics/HelperCollision.h"

#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyModelTemplate.h"
#include "Library/Math/Matrix4.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"
#include "tests/Support/AnimationDisc.h"
#include "tools/Builders/AnimationFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// The hero rig at rest (root at 0, head at (0, 2, 0)) in a collision world,
// with joints 3 below the root and 3 above the head: a box of 8 along y.
class HelperCollisionTest : public PhysicsTest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        disc.Put("Data/Common/hero.gr2", AnimationFixtures::RigModel());
        ASSERT_NE(Granny::Instance().Load("<CP>/hero.gr2", nullptr, GrannyScene::LOADFLAG_DEFAULT), nullptr);
        model.reset(Granny::Instance().GetModelTemplate("Hero")->InstantiateModel());
        helper = std::make_unique<HelperSkeleton>(model.get());
        helper->AddJoint("root", Vector3(0, -3, 0));
        helper->AddJoint("head", Vector3(0, 3, 0));
    }

    void TearDown() override
    {
        helper.reset();
        model.reset();
        WorldFixture::TearDown();
    }

    // The object the ray along +x at the height meets first, or null.
    static CollisionObject* HitAcross(float height)
    {
        RaycastResult result;
        if (!Physics::Instance().FindFirstIntersection(Vector3(-5, height, 0), Vector3(5, height, 0), result,
                                                       Physics::COLLISION_FILTER_UNSPECIFIED))
            return nullptr;
        return result.object;
    }

    AnimationDisc disc;
    std::unique_ptr<GrannyModel> model;
    std::unique_ptr<HelperSkeleton> helper;
};

TEST_F(HelperCollisionTest, AConnectionThatAsksForABoxStandsAlongItsJointsInTheWorld)
{
    ASSERT_NE(HelperSkeleton::GetCollisionWorld(), nullptr); // the physics layer handed it in
    const unsigned connection = helper->ConnectJoints(0, 1, 2.0f, true);
    const unsigned plain = helper->ConnectJoints(0, 1, 2.0f, false);
    EXPECT_EQ(HitAcross(4.5f), nullptr); // nothing before the first update
    helper->Update(Matrix4::IDENTITY);
    const HelperSkeleton::JointConnection& box = helper->GetConnection(connection);
    ASSERT_TRUE(box.colDataSet && box.colActive);
    EXPECT_FALSE(helper->GetConnection(plain).colDataSet);
    // Eight long along y (turned from its own z), four across.
    EXPECT_TRUE(box.colObject->GetPosition().Equals(Vector3(0, 1, 0), 1e-5f));
    EXPECT_EQ(HitAcross(4.5f), box.colObject);
    EXPECT_EQ(HitAcross(-2.5f), box.colObject);

    // Moved with the model.
    helper->Update(Matrix4::CreateTranslation(Vector3(0, 10, 0)));
    EXPECT_EQ(HitAcross(4.5f), nullptr);
    EXPECT_EQ(HitAcross(14.5f), box.colObject);

    helper->EnableCollision(connection, false);
    EXPECT_FALSE(helper->GetConnection(connection).colActive);
    EXPECT_EQ(HitAcross(14.5f), nullptr);
}

TEST_F(HelperCollisionTest, TheNearestActiveBoxGivesTheDistanceToACapsule)
{
    Vector3 point, normal;
    CollisionObject* capsule = AddCapsule(Vector3(6, 1, 0), 0.25f, 0.5f);
    EXPECT_FLOAT_EQ(helper->GetDistanceToCapsule(capsule, point, normal), 3.4028235e+38f); // no box yet
    helper->ConnectJoints(0, 1, 2.0f, true);
    helper->Update(Matrix4::IDENTITY);
    const float far = helper->GetDistanceToCapsule(capsule, point, normal);
    capsule->SetPosition(Vector3(5, 1, 0));
    const float near = helper->GetDistanceToCapsule(capsule, point, normal);
    EXPECT_NEAR(far, 3.75f, 1e-4f); // face at x = 2, capsule radius 0.25
    EXPECT_NEAR(near, 2.75f, 1e-4f);
    EXPECT_NEAR(point.x, 2.0f, 1e-4f); // on the box's face towards the capsule
    EXPECT_NEAR(normal.x, 1.0f, 1e-4f);

    // The box leaves the world with its skeleton.
    EXPECT_NE(HitAcross(4.5f), nullptr);
    helper.reset();
    EXPECT_EQ(HitAcross(4.5f), nullptr);
}

} // namespace
