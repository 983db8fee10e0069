/*
 * Checks HelperSkeleton on a small loaded rig: points tied to bones by name, connections between
 * them, and the segment and box queries that run on the result. The fixture loads the model, adds
 * three joints, connects them and calls Update, which places the joints in world space. Tests that
 * move the model or add a joint call Update again before they query, because the queries work on
 * the positions from the last Update.
 */
#include "Library/Graphics/Granny/HelperSkeleton.h"

#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyModelTemplate.h"
#include "Library/Math/Matrix4.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/RecordingSerializer.h"
#include "tools/Builders/AnimationFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// On the rig at rest: joints on root, spine and head; root-spine joined with
// radius 0, spine-head with radius 0.25.
class HelperSkeletonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file goes on the disc before Load asks for it through the <CP> prefix. A null result
        // ends SetUp here, before the template lookup, and the test body is not run.
        disc.Put("Data/Common/hero.gr2", AnimationFixtures::RigModel());
        ASSERT_NE(Granny::Instance().Load("<CP>/hero.gr2", nullptr, GrannyScene::LOADFLAG_DEFAULT), nullptr);
        model.reset(Granny::Instance().GetModelTemplate("Hero")->InstantiateModel());
        helper = std::make_unique<HelperSkeleton>(model.get());
        const unsigned root = helper->AddJoint("root", Vector3::ZERO);
        const unsigned spine = helper->AddJoint("spine", Vector3::ZERO);
        const unsigned head = helper->AddJoint("head", Vector3::ZERO);
        // The order of these calls gives the connection indices used later: 0 is root-spine, 1 is
        // spine-head.
        helper->ConnectJoints(root, spine, 0.0f, false);
        helper->ConnectJoints(spine, head, 0.25f, true);
        helper->Update(Matrix4::IDENTITY);
    }

    // Members are destroyed in reverse order, so the helper goes before the model whose pointer it
    // was given.
    AnimationDisc disc;
    std::unique_ptr<GrannyModel> model;
    std::unique_ptr<HelperSkeleton> helper;
};

TEST_F(HelperSkeletonTest, SegmentsHitTheFirstConnectionWithARadius)
{
    Vector3 hit;
    // 9 is no joint's index here, so the 1 and 2 expected below must have been written by the
    // call.
    unsigned j0 = 9, j1 = 9;
    // Straight through the root-spine connection: radius 0 never hits.
    EXPECT_FALSE(helper->Intersects(Vector3(-1, 0.5f, 0), Vector3(1, 0.5f, 0), hit, j0, j1));
    ASSERT_TRUE(helper->Intersects(Vector3(-1, 1.5f, 0), Vector3(1, 1.5f, 0), hit, j0, j1));
    // The connection's axis lies on x = 0, so a segment coming from x = -1 enters the radius of
    // 0.25 at x = -0.25.
    EXPECT_TRUE(hit.Equals(Vector3(-0.25f, 1.5f, 0), 1e-4f));
    EXPECT_EQ(j0, 1u);
    EXPECT_EQ(j1, 2u);
    // A segment that stops short of the cylinder.
    EXPECT_FALSE(helper->Intersects(Vector3(-1, 1.5f, 0), Vector3(-0.5f, 1.5f, 0), hit, j0, j1));
}

TEST_F(HelperSkeletonTest, BoxesAreTestedSweptOnlyAfterALongMove)
{
    const AABB nearSpine(Vector3(-0.1f, 1.4f, -0.1f), Vector3(0.1f, 1.6f, 0.1f));
    EXPECT_TRUE(helper->Intersects(nearSpine));
    // The model moves by 2 in x: a box passed on the way is hit by the sweep.
    Matrix4 moved = Matrix4::IDENTITY;
    moved.entry[12] = 2.0f;
    helper->Update(moved);
    // At x 0.9 to 1.1 the box touches neither the start at x = 0 nor the end at x = 2, given a
    // radius of 0.25. A hit can come from the path between them alone.
    const AABB onTheWay(Vector3(0.9f, 1.4f, -0.1f), Vector3(1.1f, 1.6f, 0.1f));
    EXPECT_TRUE(helper->Intersects(onTheWay));
    // Standing still there, the box on the way is no longer hit.
    helper->Update(moved);
    // The same matrix twice in a row leaves no path to sweep, and the connection at x = 2 reaches
    // down only to x = 1.75.
    EXPECT_FALSE(helper->Intersects(onTheWay));
    EXPECT_FALSE(helper->Intersects(AABB(Vector3(10, 10, 10), Vector3(11, 11, 11))));
}

TEST_F(HelperSkeletonTest, JointsFollowTheirBonesAndSerializeTheirBonesAndOffsets)
{
    // The rig has no bone of this name. The joint is still added and gets index 3, with -1 as its
    // bone.
    const unsigned missing = helper->AddJoint("tail", Vector3(0, 0, 1));
    helper->Update(Matrix4::IDENTITY);
    EXPECT_TRUE(helper->GetJoint(2).posWorldSpace.Equals(Vector3(0, 2, 0), 1e-6f));
    EXPECT_EQ(helper->GetJoint(missing).boneIndex, -1);
    EXPECT_TRUE(helper->GetJoint(missing).posWorldSpace.Equals(Vector3(0, 0, 1), 1e-6f)); // the identity
    RecordingSerializer recorder;
    helper->Serialize(&recorder, "Boss");
    const std::vector<std::string> expected = {"section HelperSkeleton Boss", "key Joint Bone 0", "key Joint Offset 0",
                                               "key Joint Bone 1", "key Joint Offset 1", "key Joint Bone 2",
                                               "key Joint Offset 2", "key Joint Bone 3", "key Joint Offset 3",
                                               "end"};
    EXPECT_EQ(recorder.calls, expected);
    // Both calls ask for the opposite of the flag that ConnectJoints was given for that
    // connection, so a call without effect would show.
    helper->EnableCollision(1, false);
    EXPECT_FALSE(helper->GetConnection(1).collisionBox);
    helper->EnableCollision(0, true);
    EXPECT_TRUE(helper->GetConnection(0).collisionBox);
}

} // namespace
