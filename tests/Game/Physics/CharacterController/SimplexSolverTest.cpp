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
    EXPECT_FLOAT_EQ(out.deltaTime, 1.0f);
    EXPECT_TRUE(out.interactions[0].touched);
    EXPECT_FALSE(out.interactions[0].stopped);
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
    // The nearest valid point to the target is (0.5, 0.1, 0), on the first floor; the grid
    // narrows down to a thousandth.
    ExpectNear(out.position, Vector3(0.5f, 0.1f, 0), 0.005f);
    // Met there, the floor keeps the horizontal velocity.
    ExpectNear(out.velocity, Vector3(0.5f, 0, 0), 1e-3f);
    EXPECT_FLOAT_EQ(out.deltaTime, 1.0f);
    EXPECT_TRUE(out.interactions[0].touched);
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

// The first plane met on a move: glancing planes, planes out of reach, a start a hair
// behind a plane, and a tie going to the more head-on plane whichever comes first.
TEST(SimplexSolverTest, TheNearestIntersectionTable)
{
    struct Case
    {
        const char* name;
        Vector3 start;
        Vector3 move;
        std::vector<Plane> planes;
        int expected;
        float fraction;
    };
    // The wall x <= 0.5 and, for the tie, a slanted wall through (0.5, 0, 0) facing less head-on.
    const Plane wall(Vector3(-1, 0, 0), 0.5f);
    const Plane slanted(Vector3(-0.6f, 0, -0.8f), 0.3f);
    const auto along = [](float dot) { return Vector3(-dot, 0, std::sqrt(1 - dot * dot)) * 300.0f; };
    const Case cases[] = {
        {"head-on, halfway", Vector3::ZERO, Vector3(1, 0, 0), {wall}, 0, 0.5f},
        {"head-on, a fifth of the way", Vector3::ZERO, Vector3(1, 0, 0), {Plane(Vector3(-1, 0, 0), 0.2f)}, 0, 0.2f},
        {"reaching it exactly", Vector3::ZERO, Vector3(0.5f, 0, 0), {wall}, 0, 1.0f},
        {"short of it", Vector3::ZERO, Vector3(0.49f, 0, 0), {wall}, -1, 0.0f},
        {"moving away", Vector3::ZERO, Vector3(-1, 0, 0), {wall}, -1, 0.0f},
        {"into it at a dot of -0.0032", Vector3::ZERO, along(-0.0032f), {wall}, 0, 0.5f / (0.0032f * 300.0f)},
        {"glancing at a dot of -0.0028", Vector3::ZERO, along(-0.0028f), {wall}, -1, 0.0f},
        {"0.0009 behind it: met at once", Vector3(0.5009f, 0, 0), Vector3(1, 0, 0), {wall}, 0, 0.0f},
        {"0.0011 behind it: left behind", Vector3(0.5011f, 0, 0), Vector3(1, 0, 0), {wall}, -1, 0.0f},
        {"the nearer of two", Vector3::ZERO, Vector3(1, 0, 0), {Plane(Vector3(-1, 0, 0), 0.8f), wall}, 1, 0.5f},
        {"a tie, head-on second", Vector3::ZERO, Vector3(1, 0, 0), {slanted, wall}, 1, 0.5f},
        {"a tie, head-on first", Vector3::ZERO, Vector3(1, 0, 0), {wall, slanted}, 0, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SimplexSolverInput in;
        for (const Plane& plane : c.planes)
        {
            SimplexPlane p;
            p.plane = plane;
            in.planes.push_back(p);
        }
        SimplexSolverOutput out;
        SimplexSolver::ConstructPlanes(in, out);
        Vector3 hit;
        float fraction = 0.0f;
        ASSERT_EQ(SimplexSolver::GetNearestIntersection(c.start, c.move, hit, fraction), c.expected);
        if (c.expected < 0)
            continue;
        EXPECT_NEAR(fraction, c.fraction, 1e-4f);
        ExpectNear(hit, c.start + c.move * c.fraction, 1e-3f);
    }
}

TEST(SimplexSolverTest, AWallTakesNoUpwardVelocityButKeepsTheFall)
{
    const SimplexPlane wall = MakePlane(Vector3(-1, 0, 0), 0.5f);
    // Met halfway at (0.5, 0.5, 0.5) going up: the rest of the move runs along Z only.
    const SimplexSolverOutput up = Solve(Input(Vector3(1, 1, 1), {wall}));
    ExpectNear(up.position, Vector3(0.5f, 0.5f, 1.0f));
    ExpectNear(up.velocity, Vector3(0, 0, 1));
    EXPECT_FLOAT_EQ(up.deltaTime, 1.0f);
    EXPECT_TRUE(up.isSlidingAlongWall);
    // Going down, the fall goes on along the wall.
    const SimplexSolverOutput down = Solve(Input(Vector3(1, -1, 1), {wall}));
    ExpectNear(down.position, Vector3(0.5f, -1.0f, 1.0f));
    ExpectNear(down.velocity, Vector3(0, -1, 1));
}

TEST(SimplexSolverTest, WalkableGroundSlidesTheHorizontalVelocityAlongTheSlope)
{
    // The 30 degree slope through the feet: (1, 0, 0) less its part along the normal
    // (-0.5, 0.866, 0) is (0.75, 0.433, 0), which then runs the whole second.
    const float c = std::cos(0.5235988f);
    const SimplexSolverOutput out = Solve(Input(Vector3(1, -1, 0), {MakePlane(Vector3(-0.5f, c, 0), 0.0f)}));
    ExpectNear(out.velocity, Vector3(0.75f, 0.5f * c, 0));
    ExpectNear(out.position, Vector3(0.75f, 0.5f * c, 0));
    EXPECT_FLOAT_EQ(out.deltaTime, 1.0f);
    EXPECT_TRUE(out.interactions[0].touched);
    EXPECT_FALSE(out.interactions[0].stopped);
    // Falling straight onto flat ground leaves nothing: stopped where it lands.
    const SimplexSolverOutput landed = Solve(Input(Vector3(0, -1, 0), {MakePlane(Vector3(0, 1, 0), 0.5f)}));
    ExpectNear(landed.position, Vector3(0, -0.5f, 0));
    EXPECT_EQ(landed.velocity, Vector3::ZERO);
    EXPECT_FLOAT_EQ(landed.deltaTime, 1.0f);
    EXPECT_TRUE(landed.interactions[0].stopped);
    EXPECT_FALSE(landed.isSlidingAlongWall);
}

TEST(SimplexSolverTest, TheStopRuleIsTwoHundredthsOfTheSquaredSpeed)
{
    // Sideways parts of 0.14 and 0.145 of the speed into a wall: 0.0192 and 0.0206 of the
    // squared speed are left.
    const SimplexPlane wall = MakePlane(Vector3(-1, 0, 0), 0.5f);
    const SimplexSolverOutput stops = Solve(Input(Vector3(1, 0, 0.14f), {wall}));
    EXPECT_EQ(stops.velocity, Vector3::ZERO);
    EXPECT_TRUE(stops.interactions[0].stopped);
    EXPECT_FLOAT_EQ(stops.deltaTime, 1.0f);
    ExpectNear(stops.position, Vector3(0.5f, 0, 0.07f));
    const SimplexSolverOutput slides = Solve(Input(Vector3(1, 0, 0.145f), {wall}));
    ExpectNear(slides.velocity, Vector3(0, 0, 0.145f));
    EXPECT_FALSE(slides.interactions[0].stopped);
}

TEST(SimplexSolverTest, ACreaseSlidesAsWallOnlyWhenOneOfItsPlanesIsAWall)
{
    // The valley of the crease test, along Z, with one, both or neither plane a wall.
    struct Case
    {
        bool leftSliding;
        bool rightSliding;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{false, false}})
    {
        SCOPED_TRACE(testing::Message() << c.leftSliding << c.rightSliding);
        const SimplexSolverOutput out = Solve(Input(Vector3(0, -1, 1), {MakePlane(Vector3(0.7f, 0.7f, 0), 0.0f, c.leftSliding),
                                                                      MakePlane(Vector3(-0.7f, 0.7f, 0), 0.0f, c.rightSliding)}));
        ExpectNear(out.position, Vector3(0, 0, 1));
        ExpectNear(out.velocity, Vector3(0, 0, 1));
        EXPECT_FLOAT_EQ(out.deltaTime, 1.0f);
        EXPECT_EQ(out.isSlidingAlongWall, c.leftSliding || c.rightSliding);
        EXPECT_TRUE(out.interactions[1].touched);
    }
}

TEST(SimplexSolverTest, TheCornerRestsOnTheHighestFloorAndNeedsTwoTouchingWalls)
{
    const SimplexPlane wallX = MakePlane(Vector3(-1, 0, 0), 0.0f, true);
    const SimplexPlane wallZ = MakePlane(Vector3(0, 0, -1), 0.0f, true);
    const SimplexPlane high = MakePlane(Vector3(0, 1, 0), 0.05f);
    const SimplexPlane low = MakePlane(Vector3(0, 1, 0), 0.3f);
    for (const auto& planes : {std::vector<SimplexPlane>{wallX, wallZ, low, high},
                               std::vector<SimplexPlane>{high, wallX, low, wallZ}})
    {
        const SimplexSolverOutput out = Solve(Input(Vector3(1, -1, 1), planes));
        ExpectNear(out.position, Vector3(0, -0.05f, 0));
        EXPECT_EQ(out.velocity, Vector3::ZERO);
        EXPECT_FLOAT_EQ(out.deltaTime, 1.0f);
        for (const SimplexPlaneInteraction& interaction : out.interactions)
            EXPECT_TRUE(interaction.stopped);
    }
    // A corner off the origin between slanted walls meeting at (1, z = 2), the feet in it.
    SimplexSolverInput in = Input(Vector3(1, -1, 1), {MakePlane(Vector3(-0.6f, 0, -0.8f), 2.2f, true),
                                                      MakePlane(Vector3(0.8f, 0, -0.6f), 0.4f, true),
                                                      MakePlane(Vector3(0, 1, 0), 0.05f)});
    in.position = Vector3(1, 0, 2);
    ExpectNear(Solve(in).position, Vector3(1, -0.05f, 2));
}

TEST(SimplexSolverTest, ThreeWallsMakeNoCorner)
{
    // A third wall, x >= -1: the feet are found by the search near the same spot, but
    // the move is not stopped.
    const SimplexSolverOutput out = Solve(Input(Vector3(1, -1, 1), {MakePlane(Vector3(-1, 0, 0), 0.0f, true),
                                                                   MakePlane(Vector3(0, 0, -1), 0.0f, true),
                                                                   MakePlane(Vector3(1, 0, 0), 1.0f, true),
                                                                   MakePlane(Vector3(0, 1, 0), 0.05f)}));
    ExpectNear(out.position, Vector3(0, -0.05f, 0), 0.01f);
    EXPECT_NE(out.velocity, Vector3::ZERO);
    EXPECT_FALSE(out.interactions[3].stopped);
}

TEST(SimplexSolverTest, WithNoValidPointNearTheFeetTheyStayThisFrame)
{
    // x >= 1 and x <= -1 together: nothing satisfies both.
    const SimplexSolverOutput out = Solve(Input(Vector3(1, 0, 0), {MakePlane(Vector3(1, 0, 0), -1.0f),
                                                                  MakePlane(Vector3(-1, 0, 0), -1.0f),
                                                                  MakePlane(Vector3(0, 1, 0), 0.0f)}, 0.5f));
    EXPECT_EQ(out.position, Vector3::ZERO);
    EXPECT_EQ(out.velocity, Vector3::ZERO);
    EXPECT_FLOAT_EQ(out.deltaTime, 0.5f);
}
