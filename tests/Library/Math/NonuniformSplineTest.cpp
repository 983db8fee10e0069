#include "Library/Math/NonuniformSpline.h"
#include "MathTestUtil.h"

namespace
{

RoundedNonuniformSpline TwoNodes()
{
    RoundedNonuniformSpline spline;
    spline.AddNode(Vector3(0, 0, 0));
    spline.AddNode(Vector3(10, 0, 0));
    spline.BuildSpline();
    spline.RecomputeDistances();
    return spline;
}

TEST(SplinePosition, TwoNodesRunStraightAtUniformSpeed)
{
    const RoundedNonuniformSpline spline = TwoNodes();
    EXPECT_TRUE(VectorNear(spline.GetPosition(0.5f), Vector3(5, 0, 0), 1e-5f));
    EXPECT_TRUE(VectorNear(spline.GetPosition(0.25f), Vector3(2.5f, 0, 0), 1e-5f));
    EXPECT_TRUE(BitIdentical(spline.GetPosition(1.0f), Vector3(10, 0, 0)));
    EXPECT_TRUE(BitIdentical(spline.GetPosition(0.0f), Vector3(0, 0, 0)));
    Vector3 direction;
    spline.GetPosition(0.5f, &direction);
    EXPECT_TRUE(VectorNear(direction, Vector3(1, 0, 0), 1e-6f));
}

TEST(SplinePosition, ParameterFollowsStraightDistances)
{
    RoundedNonuniformSpline spline;
    spline.AddNode(Vector3(0, 0, 0));
    spline.AddNode(Vector3(1, 0, 0));
    spline.AddNode(Vector3(11, 0, 0));
    spline.BuildSpline();
    EXPECT_FLOAT_EQ(spline.GetMaxDistance(), 11.0f);
    // 0.05 of 11 units lies in the first (1-unit) segment, 0.5 in the second.
    EXPECT_NEAR(spline.GetPosition(0.05f).x, 0.55f, 1e-4f);
    EXPECT_NEAR(spline.GetPosition(0.5f).x, 5.5f, 1e-4f);
}

TEST(SplinePosition, EmptySplineGivesTheOrigin)
{
    const RoundedNonuniformSpline spline;
    Vector3 direction(5, 5, 5);
    EXPECT_TRUE(BitIdentical(spline.GetPosition(0.5f, &direction), Vector3::ZERO));
    EXPECT_TRUE(BitIdentical(direction, Vector3::X_AXIS));
    EXPECT_EQ(spline.GetClosestPointOnSpline(Vector3(1, 2, 3)), 0.0f);
}

TEST(SplinePosition, OneNodeReportsWhenAskedForADirection)
{
    RoundedNonuniformSpline spline;
    spline.AddNode(Vector3(1, 2, 3));
    CapturedReports reports;
    EXPECT_TRUE(BitIdentical(spline.GetPosition(0.3f), Vector3(1, 2, 3)));
    EXPECT_TRUE(reports.errors.empty());
    Vector3 direction;
    EXPECT_TRUE(BitIdentical(spline.GetPosition(0.3f, &direction), Vector3(1, 2, 3)));
    EXPECT_TRUE(BitIdentical(direction, Vector3::X_AXIS));
    ASSERT_EQ(reports.errors.size(), 1u);
    EXPECT_EQ(reports.errors[0], "Fetched direction from spline with only 1 node");
}

TEST(SplineClosestPoint, NodeGivesItsArcFraction)
{
    SmoothNonuniformSpline spline;
    spline.AddNode(Vector3(0, 0, 0));
    spline.AddNode(Vector3(4, 0, 2));
    spline.AddNode(Vector3(8, 0, 0));
    spline.AddNode(Vector3(12, 0, 3));
    spline.BuildSpline();
    spline.RecomputeDistances();
    const float total = spline.GetNode(3).arcDistance;
    ASSERT_GT(total, 12.0f);
    for (unsigned int i = 0; i < 4; ++i)
    {
        const Vector3 node = spline.GetNodePosition(i);
        const float t = spline.GetClosestPointOnSpline(node);
        // The search mixes arc fractions with straight-distance parameters:
        // close to the arc fraction, and a parameter that lands on the node.
        EXPECT_NEAR(t, spline.GetNode(i).arcDistance / total, 0.1f) << "node " << i;
        EXPECT_LT((spline.GetPosition(t) - node).Length(), 0.1f) << "node " << i;
    }
    // A point off the curve finds the curve point beside it.
    const float beside = spline.GetClosestPointOnSpline(spline.GetPosition(0.6f) + Vector3(0, 1, 0));
    EXPECT_NEAR(beside, 0.6f, 0.01f);
}

TEST(SplineSetNode, OldShapeStaysUntilRecomputed)
{
    RoundedNonuniformSpline spline = TwoNodes();
    spline.SetNode(1, Vector3(20, 0, 0));
    EXPECT_FLOAT_EQ(spline.GetMaxDistance(), 10.0f);
    spline.RecomputeDistances();
    spline.BuildSpline();
    EXPECT_FLOAT_EQ(spline.GetMaxDistance(), 20.0f);
    EXPECT_TRUE(VectorNear(spline.GetPosition(0.5f), Vector3(10, 0, 0), 1e-4f));
}

TEST(SplineSmooth, KeepsAStraightLineStraight)
{
    SmoothNonuniformSpline spline;
    for (float x : {0.0f, 1.0f, 5.0f, 6.0f})
    {
        spline.AddNode(Vector3(x, 0, 0));
    }
    spline.BuildSpline();
    for (unsigned int i = 0; i < spline.GetNodeCount(); ++i)
    {
        EXPECT_TRUE(VectorNear(spline.GetNode(i).velocity, Vector3(1, 0, 0), 1e-6f)) << "node " << i;
    }
    EXPECT_NEAR(spline.GetPosition(0.5f).x, 3.0f, 1e-4f);
}

} // namespace
