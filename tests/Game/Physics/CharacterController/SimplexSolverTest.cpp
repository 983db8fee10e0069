// The constraint-plane solver: free moves, walls, creases, corners, a start
// inside a plane and the stop rule.
#include "Game/Physics/CharacterController/SimplexSolver.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float MIN_SLOPE_DOT = 0.7071f; // 45 degrees

SimplexPlane MakePlane(const Vector3& normal, float distance, bool sliding = false)
{
    SimplexPlane plane;
    Vector3 n = normal;
    n.Normalize();
    plane.plane = Plane(n, distance);
    plane.isSlidingPlane = sliding;
    return plane;
}

SimplexSolverInput Input(const Vector3& velocity, std::vector<SimplexPlane> planes, float time = 1.0f)
{
    SimplexSolverInput in;
    in.position = Vector3::ZERO;
    in.velocity = velocity;
    in.deltaTime = time;
    in.minDeltaTime = time;
    in.minSlopeDot = MIN_SLOPE_DOT;
    in.wallSlidingMinDot = -0.95f;
    in.planes = std::move(planes);
    return in;
}

SimplexSolverOutput Solve(const SimplexSolverInput& in)
{
    SimplexSolverOutput out;
    out.interactions.resize(in.planes.size());
    SimplexSolver::Solve(in, out);
    return out;
}

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST(SimplexSolverTest, WithoutPlanesThePointMovesFreely)
{
    const SimplexSolverOutput out = Solve(Input(Vector3(1, 0, 2), {}, 0.5f));
    ExpectNear(out.position, Vector3(0.5f, 0, 1));
    ExpectNear(out.velocity, Vector3(1, 0, 2));
    EXPECT_FLOAT_EQ(out.deltaTime, 0.5f);
    EXPECT_FALSE(out.isSlidingAlongWall);
}

TEST(SimplexSolverTest, AWallMetHalfwaySlidesAlongIt)
{
    // A wall facing -X at x = 0.5, met halfway by a move of (1, 0, 1).
    const SimplexSolverOutput out = Solve(Input(Vector3(1, 0, 1), {MakePlane(Vector3(-1, 0, 0), 0.5f)}));
    EXPECT_NEAR(out.position.x, 0.5f, 1e-4f);
    EXPECT_NEAR(out.position.z, 1.0f, 1e-4f); // slid the rest of the way along Z
    EXPECT_NEAR(out.velocity.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.velocity.z, 1.0f, 1e-5f);
    EXPECT_TRUE(out.isSlidingAlongWall);
    EXPECT_TRUE(out.interactions[0].touched);
    EXPECT_FALSE(out.interactions[0].stopped);
}

TEST(SimplexSolverTest, WalkableGroundKeepsOnlyTheHorizontalVelocity)
{
    // A 30 degree slope rising along +X, the feet on it, moving down into it and forward.
    const float c = std::cos(0.5236f);
    const float s = std::sin(0.5236f);
    const SimplexSolverOutput out = Solve(Input(Vector3(1, -1, 0), {MakePlane(Vector3(-s, c, 0), 0.0f)}));
    EXPECT_FALSE(out.isSlidingAlongWall);
    // The horizontal (1, 0, 0) without its part along the normal: along the slope.
    EXPECT_NEAR(out.velocity.DotProduct(Vector3(-s, c, 0)), 0.0f, 1e-4f);
    EXPECT_GT(out.velocity.x, 0.0f);
}

TEST(SimplexSolverTest, ACreaseSlidesOrStopsWhenTooSideways)
{
    // Two steep slopes forming a valley along Z; the point lies in its crease.
    const SimplexPlane left = MakePlane(Vector3(0.7f, 0.7f, 0), 0.0f, true);
    const SimplexPlane right = MakePlane(Vector3(-0.7f, 0.7f, 0), 0.0f, true);
    const SimplexSolverOutput along = Solve(Input(Vector3(0, -1, 1), {left, right}));
    ExpectNear(along.velocity, Vector3(0, 0, 1));
    ExpectNear(along.position, Vector3(0, 0, 1));
    EXPECT_TRUE(along.isSlidingAlongWall);
    EXPECT_TRUE(along.interactions[0].touched);
    EXPECT_FALSE(along.interactions[0].stopped);
    // Across the crease, more sideways than the wall-sliding threshold allows: stopped.
    const SimplexSolverOutput across = Solve(Input(Vector3(1, -1, 0.1f), {left, right}));
    EXPECT_EQ(across.velocity, Vector3::ZERO);
    EXPECT_EQ(across.position, Vector3::ZERO);
    EXPECT_TRUE(across.interactions[0].stopped);
    EXPECT_TRUE(across.interactions[1].stopped);
}

TEST(SimplexSolverTest, AStartInsideOnePlaneIsPushedOut)
{
    // The floor y >= 0.2 while the point is at 0: pushed up onto it, where the
    // move towards the target (inside the floor) meets it at once.
    const SimplexSolverOutput out = Solve(Input(Vector3(1, 0, 0), {MakePlane(Vector3(0, 1, 0), -0.2f)}));
    ExpectNear(out.position, Vector3(0, 0.2f, 0));
    ExpectNear(out.velocity, Vector3(1, 0, 0));
    EXPECT_TRUE(out.interactions[0].touched);
}

TEST(SimplexSolverTest, ALargeSlowdownStopsEveryPlane)
{
    // Nearly head-on into a wall: what is left is below 0.02 of the squared speed.
    const SimplexSolverOutput out = Solve(Input(Vector3(1, 0, 0.1f), {MakePlane(Vector3(-1, 0, 0), 0.5f)}));
    EXPECT_EQ(out.velocity, Vector3::ZERO);
    EXPECT_TRUE(out.interactions[0].stopped);
    // At 0.2 of the speed sideways it goes on.
    const SimplexSolverOutput slides = Solve(Input(Vector3(1, 0, 0.2f), {MakePlane(Vector3(-1, 0, 0), 0.5f)}));
    EXPECT_NEAR(slides.velocity.z, 0.2f, 1e-5f);
    EXPECT_FALSE(slides.interactions[0].stopped);
}

TEST(SimplexSolverTest, WedgedBetweenTwoWallsTheFeetRestOnTheFloorInTheCorner)
{
    // Walls x <= 0 and z <= 0 (seen from the point), both touching, and a floor below.
    const SimplexPlane wallX = MakePlane(Vector3(-1, 0, 0), 0.0f, true);
    const SimplexPlane wallZ = MakePlane(Vector3(0, 0, -1), 0.0f, true);
    const SimplexPlane floor = MakePlane(Vector3(0, 1, 0), 0.05f);
    const SimplexSolverOutput out = Solve(Input(Vector3(1, -1, 1), {wallX, wallZ, floor}));
    ExpectNear(out.position, Vector3(0, -0.05f, 0));
    EXPECT_EQ(out.velocity, Vector3::ZERO);
    EXPECT_TRUE(out.interactions[2].stopped);
}

TEST(SimplexSolverTest, ThreePlanesAroundAnInvalidStartFindAValidPoint)
{
    // The start is inside two floors and a wall; the grid finds a valid point near the target.
    const SimplexPlane floorA = MakePlane(Vector3(0, 1, 0), -0.1f);
    const SimplexPlane floorB = MakePlane(Vector3(0.1f, 1, 0), -0.1f);
    const SimplexPlane wall = MakePlane(Vector3(-1, 0, 0), 1.0f);
    const SimplexSolverInput in = Input(Vector3(0.5f, 0, 0), {floorA, floorB, wall});
    const SimplexSolverOutput out = Solve(in);
    SimplexSolverOutput check;
    check.interactions.resize(3);
    SimplexSolver::ConstructPlanes(in, check);
    EXPECT_TRUE(SimplexSolver::IsValidPosition(out.position));
    EXPECT_NEAR(out.position.x, 0.5f, 0.05f);
    EXPECT_NEAR(out.position.y, 0.1f, 0.05f);
}

TEST(SimplexSolverTest, MoreThanTheTableHoldsIsRefused)
{
    std::vector<SimplexPlane> planes(SimplexSolver::MAX_PLANES + 1, MakePlane(Vector3(0, 1, 0), 1.0f));
    ScopedReportCapture reports;
    const SimplexSolverOutput out = Solve(Input(Vector3(1, 0, 0), planes));
    EXPECT_EQ(out.position, Vector3::ZERO);
    EXPECT_EQ(out.velocity, Vector3::ZERO);
    EXPECT_EQ(reports.Count(ReportLevel::Error), 1);
}
