/*
 * Checks how splines through unevenly spaced nodes turn a parameter from 0 to 1 into a position
 * and direction, and how a point is turned back into a parameter. Nodes are added, BuildSpline
 * sets their velocities, and RecomputeDistances measures the chords and the length along the
 * curve. The parameter is a share of the summed chord lengths, not of the node count or the arc
 * length. Expected values follow from the cubic and from the velocity rules that the build tests
 * spell out.
 */
#include "Library/Math/NonuniformSpline.h"
#include "MathTestUtil.h"

namespace
{

// Returns a spline that is built and measured, so both position and closest-point queries can use
// it. Its single chord is 10 long, which makes x equal to 10 times the parameter.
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
    // The total is known after AddNode and BuildSpline alone; this test never calls
    // RecomputeDistances. If both segments took an equal share of the parameter, 0.5 would give
    // the middle node at x = 1 instead of 5.5.
    EXPECT_FLOAT_EQ(spline.GetMaxDistance(), 11.0f);
    // 0.05 of 11 units lies in the first (1-unit) segment, 0.5 in the second.
    EXPECT_NEAR(spline.GetPosition(0.05f).x, 0.55f, 1e-4f);
    EXPECT_NEAR(spline.GetPosition(0.5f).x, 5.5f, 1e-4f);
}

TEST(SplinePosition, EmptySplineGivesTheOrigin)
{
    const RoundedNonuniformSpline spline;
    // Starts at a value no query returns, so the check below proves that the empty spline still
    // writes a direction.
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
    // A position alone is well defined with one node, so nothing is reported. Asking for a
    // direction as well still yields the node and the X axis, but adds exactly one error.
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
    // The last node's arcDistance is the length of the whole curve. The chords alone add up to
    // 4.47 + 4.47 + 5 = 13.94, so a smaller total means the arcs were not measured, and the
    // divisions below would mean nothing.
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
    // The nodes all have y = 0, and so has the curve. Lifting a curve point by 1 along y therefore
    // leaves it the nearest one, and the parameter 0.6 must come back.
    EXPECT_NEAR(beside, 0.6f, 0.01f);
}

TEST(SplineSetNode, OldShapeStaysUntilRecomputed)
{
    RoundedNonuniformSpline spline = TwoNodes();
    spline.SetNode(1, Vector3(20, 0, 0));
    // SetNode alone leaves the maximum distance at 10. Once both calls below have run, the chord
    // is 20 long and the parameter 0.5 lands on x = 10.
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
        // The spacing of 1, 4 and 1 must not tilt or stretch the velocities: smoothing averages
        // directions that are already equal, so they stay at unit length along x.
        EXPECT_TRUE(VectorNear(spline.GetNode(i).velocity, Vector3(1, 0, 0), 1e-6f)) << "node " << i;
    }
    EXPECT_NEAR(spline.GetPosition(0.5f).x, 3.0f, 1e-4f);
}

// A right-angle corner: 10 units along x, then 10 along z.
RoundedNonuniformSpline Corner()
{
    RoundedNonuniformSpline spline;
    spline.AddNode(Vector3(0, 0, 0));
    spline.AddNode(Vector3(10, 0, 0));
    spline.AddNode(Vector3(10, 0, 10));
    spline.BuildSpline();
    spline.RecomputeDistances();
    return spline;
}

// The end rule traced for node 0: the chord divided by its distance is (1, 0, 0), the neighbour's
// velocity (0.7071, 0, 0.7071), so 0.5 * (3 - 0.7071, 0, -0.7071) = (1.1464, 0, -0.3536), which
// normalises to (0.9556, 0, -0.2947). Node 2 gives the same numbers with x and z swapped.
TEST(SplineBuild, CornerVelocitiesFollowTheNeighboursAndTheEndRule)
{
    const RoundedNonuniformSpline spline = Corner();
    // Inner: normalise(to next - to previous) = (1, 0, 1) / sqrt 2.
    EXPECT_TRUE(VectorNear(spline.GetNode(1).velocity, Vector3(0.707107f, 0, 0.707107f), 1e-5f));
    // Ends: normalise(0.5 (3 chord / distance - the neighbour's velocity)).
    EXPECT_TRUE(VectorNear(spline.GetNode(0).velocity, Vector3(0.955591f, 0, -0.294695f), 1e-5f));
    EXPECT_TRUE(VectorNear(spline.GetNode(2).velocity, Vector3(-0.294695f, 0, 0.955591f), 1e-5f));
    EXPECT_TRUE(VectorNear(spline.GetStartVelocity(0), spline.GetNode(0).velocity, 1e-6f));
    EXPECT_TRUE(VectorNear(spline.GetEndVelocity(2), spline.GetNode(2).velocity, 1e-6f));
    // A start velocity belongs to the segment that leaves a node, and no segment leaves the last
    // one.
    EXPECT_TRUE(BitIdentical(TwoNodes().GetStartVelocity(1), Vector3::ZERO));
    // No segment ends at the first node, none at an index past the last.
    EXPECT_TRUE(BitIdentical(spline.GetEndVelocity(0), Vector3::ZERO));
    EXPECT_TRUE(BitIdentical(spline.GetEndVelocity(3), Vector3::ZERO));
    EXPECT_TRUE(BitIdentical(spline.GetStartVelocity(3), Vector3::ZERO));
}

TEST(SplinePosition, CornerPositionsAndDirectionsFollowTheCubic)
{
    const RoundedNonuniformSpline spline = Corner();
    struct Case
    {
        float t;
        Vector3 position;
        Vector3 direction;
    };
    // With 20 units of chord, 0.25 is halfway along the first segment. A cubic with the velocities
    // scaled by the chord length 10 gives there the midpoint plus 10 / 8 * (v0 - v1): x = 5 + 1.25
    // * (0.9556 - 0.7071) = 5.3106 and z = 1.25 * (-0.2947 - 0.7071) = -1.2523. The second case
    // mirrors the first across the corner.
    const Case cases[] = {
        {0.25f, Vector3(5.310606f, 0, -1.252253f), Vector3(0.995510f, 0, -0.094658f)},
        {0.75f, Vector3(11.252253f, 0, 4.689394f), Vector3(-0.094658f, 0, 0.995510f)},
    };
    for (const Case& c : cases)
    {
        Vector3 direction;
        EXPECT_TRUE(VectorNear(spline.GetPosition(c.t, &direction), c.position, 1e-4f)) << "t " << c.t;
        EXPECT_TRUE(VectorNear(direction, c.direction, 1e-5f)) << "t " << c.t;
        // Asking without a direction must give the same position.
        EXPECT_TRUE(VectorNear(spline.GetPosition(c.t), c.position, 1e-4f)) << "t " << c.t;
    }
}

TEST(SplinePosition, FlatInterpolatesTheHeightLinearly)
{
    RoundedNonuniformSpline spline;
    spline.AddNode(Vector3(0, 0, 0));
    spline.AddNode(Vector3(10, 4, 0));
    spline.AddNode(Vector3(20, 0, 10));
    spline.BuildSpline();
    struct Case
    {
        float t;
        Vector3 curved;
        float flatHeight;
        Vector3 direction; // flat leaves the direction as on the curve
    };
    // The chords are 10.77 and 14.70 long, 25.47 together. At 0.2 the point is 5.09 units along,
    // or 0.473 of the first chord, so the flat height is 4 * 0.473 = 1.89, while the curve itself
    // has risen to 2.45 there. In the second case the height falls from 4 to 0 over the second
    // chord.
    const Case cases[] = {
        {0.2f, Vector3(4.637995f, 2.452157f, -0.746198f), 1.891661f, Vector3(0.907602f, 0.414813f, -0.064716f)},
        {0.7f, Vector3(15.549574f, 2.932821f, 4.108760f), 2.079394f, Vector3(0.646514f, -0.301896f, 0.700627f)},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(VectorNear(spline.GetPosition(c.t), c.curved, 1e-4f)) << "t " << c.t;
        Vector3 direction;
        const Vector3 flat = spline.GetPosition(c.t, &direction, true);
        EXPECT_TRUE(VectorNear(flat, Vector3(c.curved.x, c.flatHeight, c.curved.z), 1e-4f)) << "t " << c.t;
        EXPECT_TRUE(VectorNear(direction, c.direction, 1e-5f)) << "t " << c.t;
    }
}

TEST(SplinePosition, EndsAreTakenFromTheNodesAtTheThresholds)
{
    const RoundedNonuniformSpline spline = Corner();
    // 1 - 2^-23 counts as the end, 2^-23 as the start.
    Vector3 direction;
    EXPECT_TRUE(BitIdentical(spline.GetPosition(0.99999988f, &direction), Vector3(10, 0, 10)));
    EXPECT_TRUE(VectorNear(direction, spline.GetNode(2).velocity, 1e-6f)); // normalised again
    EXPECT_TRUE(BitIdentical(spline.GetPosition(1.1920929e-7f, &direction), Vector3(0, 0, 0)));
    EXPECT_TRUE(VectorNear(direction, spline.GetNode(0).velocity, 1e-6f));
    // Just inside either threshold the curve is evaluated.
    EXPECT_FALSE(BitIdentical(spline.GetPosition(0.9999998f), Vector3(10, 0, 10)));
    // 2.4e-7 of 20 units is a step of about 5e-6, too small for the tolerances used elsewhere, so
    // these two checks compare without one.
    EXPECT_FALSE(BitIdentical(spline.GetPosition(2.4e-7f), Vector3(0, 0, 0)));
}

TEST(SplineClosestPoint, LineSegmentParameterIsUnclamped)
{
    const Vector3 a(1, 0, 0);
    const Vector3 b(5, 0, 0);
    struct Case
    {
        Vector3 p;
        float t;
    };
    // The parameter is (p - a) . (b - a) / |b - a|^2. For (3, 0, 2) that is 2 * 4 / 16 = 0.5, the
    // z offset dropping out; for (7, 0, 0) it is 6 * 4 / 16 = 1.5. Values below 0 or above 1 mean
    // that the foot of the perpendicular lies beyond an end, so a caller that wants a point on the
    // segment has to clamp.
    const Case cases[] = {
        {Vector3(1, 3, 0), 0.0f}, {Vector3(3, 0, 2), 0.5f},   {Vector3(5, -1, 0), 1.0f},
        {Vector3(7, 0, 0), 1.5f}, {Vector3(-1, 4, 4), -0.5f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(RoundedNonuniformSpline::GetClosestPointOnLineSegment(a, b, c.p), c.t) << c.t;
    }
    // Ends closer than the float epsilon give 0.
    EXPECT_EQ(RoundedNonuniformSpline::GetClosestPointOnLineSegment(a, a + Vector3(1e-8f, 0, 0), b), 0.0f);
}

TEST(SplineDistances, ArcDistancesAreSummedAtTheFirstSamplePastEachNode)
{
    RoundedNonuniformSpline spline;
    for (float x : {0.0f, 1.0f, 5.0f, 6.0f})
    {
        spline.AddNode(Vector3(x, 0, 0));
    }
    spline.BuildSpline();
    spline.RecomputeDistances();
    EXPECT_FLOAT_EQ(spline.GetMaxDistance(), 6.0f);
    // A node's distance is the chord to the next node, which is why the last node has 0.
    const float distances[] = {1.0f, 4.0f, 1.0f, 0.0f};
    // Node 1 lies at t = 1/6, first reached by the sample 0.17; node 2 at 5/6, by 0.84.
    const float arcs[] = {0.0f, 1.02f, 5.04f, 6.0f};
    for (unsigned int i = 0; i < 4; ++i)
    {
        // The arcs may overshoot the true lengths by less than one sample step: 0.17 * 6 = 1.02
        // where node 1 lies at 1, and 0.84 * 6 = 5.04 where node 2 lies at 5.
        EXPECT_FLOAT_EQ(spline.GetNode(i).distance, distances[i]) << "node " << i;
        EXPECT_NEAR(spline.GetNode(i).arcDistance, arcs[i], 1e-4f) << "node " << i;
    }
    // The corner's curve is longer than its chords.
    const RoundedNonuniformSpline corner = Corner();
    // Both halves of the corner are mirror images and node 1 lies at the parameter 0.5, so its arc
    // is half of the total. The chords would give 10 and 20.
    EXPECT_NEAR(corner.GetNode(1).arcDistance, 10.485933f, 1e-3f);
    EXPECT_NEAR(corner.GetNode(2).arcDistance, 20.971866f, 1e-3f);
    spline.Clear();
    EXPECT_EQ(spline.GetNodeCount(), 0u);
    EXPECT_EQ(spline.GetMaxDistance(), 0.0f);
}

// Uneven spacing and a bend either way.
SmoothNonuniformSpline Winding()
{
    SmoothNonuniformSpline spline;
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(6, 0, 3), Vector3(7, 0, 3), Vector3(9, 0, 1)})
    {
        spline.AddNode(p);
    }
    return spline;
}

TEST(SplineSmooth, EachPassWeighsTheNeighboursByTheirDistances)
{
    SmoothNonuniformSpline spline = Winding();
    // The qualified call runs the base class's build, which leaves out the smoothing passes that
    // SmoothNonuniformSpline adds.
    spline.RoundedNonuniformSpline::BuildSpline();
    const Vector3 rounded[] = {Vector3(0.988325f, 0, -0.152359f), Vector3(0.948683f, 0, 0.316228f),
                               Vector3(0.948683f, 0, 0.316228f), Vector3(0.923880f, 0, -0.382683f),
                               Vector3(0.567213f, 0, -0.823571f)};
    for (unsigned int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(VectorNear(spline.GetNode(i).velocity, rounded[i], 1e-5f)) << "node " << i;
    }
    // One pass: each node's new value is written a step later, so node i
    // still sees node i - 1's old velocity; the results are not normalised.
    spline.Smooth();
    // Node 1 traced: its chords are 2 and 5 long, and the end rule gives x = 0.9971 from the side
    // of node 0 and 0.6993 from the side of node 2. Each side is weighted by the other side's
    // chord, so the nearer neighbour counts more: (5 * 0.9971 + 2 * 0.6993) / 7 = 0.912. The end
    // nodes keep their values in this pass, as their neighbours' old velocities are the ones they
    // were built from.
    const Vector3 once[] = {Vector3(0.988325f, 0, -0.152359f), Vector3(0.912030f, 0, 0.258196f),
                            Vector3(0.936068f, 0, 0.270207f), Vector3(0.930664f, 0, -0.279983f),
                            Vector3(0.567213f, 0, -0.823571f)};
    for (unsigned int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(VectorNear(spline.GetNode(i).velocity, once[i], 1e-5f)) << "node " << i;
    }

    SmoothNonuniformSpline built = Winding();
    built.BuildSpline(); // the rounded build and three passes
    const Vector3 thrice[] = {Vector3(0.992331f, 0, -0.123610f), Vector3(0.907522f, 0, 0.252811f),
                              Vector3(0.942566f, 0, 0.225070f), Vector3(0.936936f, 0, -0.247274f),
                              Vector3(0.538785f, 0, -0.842443f)};
    for (unsigned int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(VectorNear(built.GetNode(i).velocity, thrice[i], 1e-5f)) << "node " << i;
    }
    // The chords add up to 10.83, so 0.3 is 3.25 units along, a quarter of the way into the second
    // chord.
    EXPECT_TRUE(VectorNear(built.GetPosition(0.3f), Vector3(3.041046f, 0, 0.592797f), 1e-4f));
    EXPECT_TRUE(VectorNear(built.GetPosition(0.8f), Vector3(7.577943f, 0, 2.726130f), 1e-4f));
}

TEST(SplinePosition, AShortSegmentIsStillInterpolated)
{
    RoundedNonuniformSpline spline;
    spline.AddNode(Vector3(0, 0, 0));
    spline.AddNode(Vector3(0.2f, 0, 0));
    spline.BuildSpline();
    // The chord is much shorter than one unit. Snapping to a node instead of interpolating would
    // miss by at least 0.05, far outside the tolerance.
    EXPECT_TRUE(VectorNear(spline.GetPosition(0.5f), Vector3(0.1f, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorNear(spline.GetPosition(0.25f), Vector3(0.05f, 0, 0), 1e-6f));
}

TEST(SplineClosestPoint, TheNearestChordChoosesTheRangeOfTheSearch)
{
    // A U: 10 along x, 10 along z, 10 back along x.
    RoundedNonuniformSpline u;
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 0, 10), Vector3(0, 0, 10)})
    {
        u.AddNode(p);
    }
    u.BuildSpline();
    u.RecomputeDistances();
    // A long leg and a short one: beside the long leg's middle, the short leg's
    // ends are nearer than the long leg's ends, its perpendicular is not.
    RoundedNonuniformSpline l;
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(20, 0, 0), Vector3(20, 0, 2)})
    {
        l.AddNode(p);
    }
    l.BuildSpline();
    l.RecomputeDistances();
    // The U with a tail along z: the nearest chord is the third, far from the start.
    RoundedNonuniformSpline tail;
    for (const Vector3& p :
         {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 0, 10), Vector3(0, 0, 10), Vector3(0, 0, 20)})
    {
        tail.AddNode(p);
    }
    tail.BuildSpline();
    tail.RecomputeDistances();
    struct Case
    {
        const RoundedNonuniformSpline* spline;
        Vector3 p;
        float t;
    };
    // The two queries at (10, 0, 1.5) share a point but not a spline. On the L the long leg is 1.5
    // away at its perpendicular, while its ends are 10.11 away and the short leg's far end 10.01,
    // so ranking chords by their ends would pick the wrong leg. The point (-2, 0, 8) is nearest to
    // (0, 0, 10) on both splines it is tried on: that is the end of the U, hence 1, but 30 of 40
    // units along the one with the tail, hence about 0.75.
    const Case cases[] = {
        {&u, Vector3(5, 0, -1), 0.1564f}, {&u, Vector3(11, 0, 5), 0.5002f},  {&u, Vector3(5, 0, 11), 0.8437f},
        {&u, Vector3(10, 0, 1.5f), 0.3766f}, {&l, Vector3(10, 0, 1.5f), 0.4117f},
        {&u, Vector3(-2, 0, 8), 1.0f},       {&tail, Vector3(-2, 0, 8), 0.7505f},
        // Before the start: the first chord's nearer end (3 away) beats the
        // last chord's (about 10), though its far end is the farthest.
        {&u, Vector3(-3, 0, 0.5f), 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.spline->GetClosestPointOnSpline(c.p), c.t, 0.005f)
            << c.p.x << ", " << c.p.y << ", " << c.p.z;
    }
}

} // namespace
