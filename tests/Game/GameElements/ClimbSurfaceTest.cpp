// The climb's view of the wall: smoothed normals shared by corners that meet
// by position, the normal between a triangle's centre and its edges, where
// the player hangs for a point of the climb, and which ways he may move.
#include "Library/Math/Math.h"
#include "tests/Game/GameElements/ClimbTestSupport.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>
#include <map>
#include <tuple>

namespace
{

using ClimbTest::ClimbFixture;

// n triangles around an apex at (0, 5, 1.5), their outer corners 60 degrees
// apart on a circle in the wall plane; every corner has its own index.
ColbinMesh Fan(int triangles)
{
    ColbinMesh fan;
    const Vector3 apex(0.0f, 5.0f, 1.5f);
    auto outer = [](int k)
    {
        const float angle = static_cast<float>(k) * Math::PI / 3.0f;
        return Vector3(std::cos(angle), 5.0f + std::sin(angle), ClimbTest::WALL_Z);
    };
    for (int k = 0; k < triangles; ++k)
    {
        const Vector3 corners[3] = {apex, outer(k), outer(k + 1)};
        uint32_t index[3];
        for (int i = 0; i < 3; ++i)
        {
            index[i] = fan.AddVertex(corners[i].x, corners[i].y, corners[i].z);
            fan.attributes.push_back(ClimbTest::STONE);
        }
        fan.AddTriangle(index[0], index[1], index[2]);
    }
    return fan;
}

class ClimbSurfaceTest : public ClimbFixture
{
protected:
    ClimbSurfaceTest()
    {
        climb.SetName("wall climb");
        climb.playerHeight = player->parameters.GetFloat(PlayerParameters::PARAM_HEIGHT);
        climb.lookVector = Vector3::Z_AXIS;
    }
    void Smooth(const Vector3& centre, const Vector3& halfExtents)
    {
        climb.aabbPosition = centre;
        climb.aabbScale = halfExtents;
        climb.ComputeVertexNormals();
    }
    // The player's feet at the point, hanging on the wall.
    void Hang(const Vector3& feet) { Stand(feet); }
    bool Can(ClimbTrigger::ClimbInput input)
    {
        return climb.CanClimbDirection(Vector3::Y_AXIS, Vector3::X_AXIS, Vector3::Z_AXIS, input);
    }

    ClimbTrigger climb;
};

TEST_F(ClimbSurfaceTest, CornersMeetingByPositionShareTheSumOfTheirFacesNormals)
{
    for (int triangles : {2, 3, 4})
    {
        StaticTriangleMesh* fan = UseLevelMesh(Fan(triangles));
        Smooth(Vector3(0, 5, 1.75f), Vector3(2, 2, 1));
        // The group sums taken directly: every triangle's normal to each of its corner positions.
        std::map<std::tuple<float, float, float>, Vector3> sums;
        for (unsigned t = 0; t < fan->GetTriangleCount(); ++t)
        {
            Vector3 corner[3];
            ASSERT_TRUE(fan->GetTriangleCorners(t, corner[0], corner[1], corner[2]));
            for (const Vector3& c : corner)
                sums[{c.x, c.y, c.z}] += fan->GetTriangleNormal(t);
        }
        ASSERT_EQ(climb.vertexNormals.size(), fan->GetVertexCount()) << triangles;
        for (const auto& [index, normal] : climb.vertexNormals)
        {
            Vector3 at;
            ASSERT_TRUE(fan->GetVertex(static_cast<unsigned>(index), at));
            Vector3 expected = sums[{at.x, at.y, at.z}];
            expected.Normalize();
            EXPECT_NEAR((normal - expected).Length(), 0.0f, 1e-5f) << triangles << " triangles, vertex " << index;
        }
    }
}

TEST_F(ClimbSurfaceTest, TheFaceNormalRulesAtTheCentreAndTheCornerNormalsOnTheEdges)
{
    StaticTriangleMesh* fan = UseLevelMesh(Fan(2));
    Smooth(Vector3(0, 5, 1.75f), Vector3(2, 2, 1));
    Vector3 apex, first, second;
    ASSERT_TRUE(fan->GetTriangleCorners(0, apex, first, second));
    const Vector3 face = fan->GetTriangleNormal(0);
    Vector3 shared = face + fan->GetTriangleNormal(1);
    shared.Normalize();
    const struct
    {
        const char* where;
        Vector3 point;
        Vector3 expected;
    } cases[] = {
        {"centre", (apex + first + second) / 3.0f, face},
        // Both ends of the shared edge carry the smoothed normal.
        {"shared edge", 0.5f * (apex + second), shared},
        // The apex is shared, the outer corner is the triangle's alone.
        {"outer edge", 0.5f * (apex + first), 0.5f * shared + 0.5f * face},
    };
    for (const auto& c : cases)
    {
        const Vector3 normal = climb.ComputeInterpolatedNormal(0, c.point, face, fan);
        EXPECT_NEAR((normal - c.expected).Length(), 0.0f, 1e-4f) << c.where;
    }
}

TEST_F(ClimbSurfaceTest, ThePlayerHangsOffTheWallWithHisFeetBelowTheProbedPoint)
{
    UseLevelMesh(ClimbTest::Wall());
    Smooth(Vector3(0, 5, 2), Vector3(4, 6, 1));
    ClimbTrigger::ClimbPositionData data;
    ASSERT_TRUE(climb.ComputePlayerPosition(Vector3(0.5f, 1.0f, 0.0f), data, true));
    EXPECT_NEAR((data.position - Vector3(0.5f, 1.0f, ClimbTest::WALL_Z - 0.65f)).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR(Math::GetAngleDifference(Math::GetAngleY(data.rotation), 0.0f), 0.0f, 1e-5f)
        << "turned to face the wall";
    ASSERT_TRUE(climb.ComputePlayerPosition(Vector3(0.5f, 1.0f, 0.0f), data, false));
    EXPECT_NEAR((data.position - Vector3(0.5f, 1.0f, ClimbTest::WALL_Z - 0.65f)).Length(), 0.0f, 1e-4f)
        << "measured at the point itself";

    const ClimbTrigger::ClimbPositionData before = data;
    climb.lookVector = -Vector3::Z_AXIS;
    EXPECT_FALSE(climb.ComputePlayerPosition(Vector3(0.5f, 1.0f, 0.0f), data, true)) << "nothing within 100 m";
    EXPECT_EQ(data.position, before.position);

    climb.lookVector = Vector3::Z_AXIS;
    ColbinMesh screen;
    ClimbTest::AddQuad(screen, Vector3(-2, 0, 1), Vector3(2, 0, 1), Vector3(2, 4, 1), Vector3(-2, 4, 1));
    AddOtherMesh(screen);
    ScopedReportCapture reports;
    EXPECT_FALSE(climb.ComputePlayerPosition(Vector3(0.5f, 1.0f, 0.0f), data, true));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Climb 'wall climb': Player is on no valid collision geometry!"));
}

TEST_F(ClimbSurfaceTest, WithoutACollisionMeshAtLoadTheClimbGoesOnWithFaceNormals)
{
    {
        ScopedReportCapture reports;
        Smooth(Vector3(0, 5, 2), Vector3(4, 6, 1));
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Climb Vertex Normal computation got no Collision mesh!"));
    }
    EXPECT_TRUE(climb.vertexNormals.empty());
    UseLevelMesh(ClimbTest::Wall());
    ClimbTrigger::ClimbPositionData data;
    // On the edge between two cells, where only corner normals would count.
    ASSERT_TRUE(climb.ComputePlayerPosition(Vector3(0.0f, 2.0f, 0.0f), data, false));
    EXPECT_NEAR((data.position - Vector3(0.0f, 2.0f, ClimbTest::WALL_Z - 0.65f)).Length(), 0.0f, 1e-4f);
}

struct DirectionCase
{
    const char* what;
    Vector3 feet;
    ClimbTrigger::ClimbInput input;
    bool expected;
};

TEST_F(ClimbSurfaceTest, OnlyABlockerInFrontOfTheProbesStopsAMove)
{
    // Row 6 is a blocker band; column 5 (x 2 to 3) is a blocker to the side.
    UseLevelMesh(ClimbTest::Wall([](int column, int row) { return row == 6 || column == 5; }));
    const float h = climb.playerHeight;
    const DirectionCase cases[] = {
        {"up below the band", Vector3(-1.0f, 1.5f, 1.35f), ClimbTrigger::CLIMB_UP, true},
        {"up with the band before the head probes", Vector3(-1.0f, 6.2f - h, 1.35f), ClimbTrigger::CLIMB_UP, false},
        {"up over the open top edge", Vector3(-1.0f, 9.0f, 1.35f), ClimbTrigger::CLIMB_UP, true},
        {"down onto the band", Vector3(-1.0f, 7.3f, 1.35f), ClimbTrigger::CLIMB_DOWN, false},
        {"down on stone", Vector3(-1.0f, 3.0f, 1.35f), ClimbTrigger::CLIMB_DOWN, true},
        {"right, the side probe on the blocker column", Vector3(1.5f, 2.0f, 1.35f), ClimbTrigger::CLIMB_RIGHT, false},
        {"left, away from it", Vector3(1.5f, 2.0f, 1.35f), ClimbTrigger::CLIMB_LEFT, true},
        {"right, the blocker beside but the probe on stone", Vector3(0.5f, 2.0f, 1.35f), ClimbTrigger::CLIMB_RIGHT,
         true},
        {"right past the wall's end", Vector3(2.5f, 2.0f, 1.35f), ClimbTrigger::CLIMB_RIGHT, true},
        {"idle", Vector3(-1.0f, 6.2f - h, 1.35f), ClimbTrigger::CLIMB_IDLE, true},
    };
    for (const DirectionCase& c : cases)
    {
        Hang(c.feet);
        EXPECT_EQ(Can(c.input), c.expected) << c.what;
    }
}

TEST_F(ClimbSurfaceTest, ClearanceBelowAboveAndBesideThePlayerIsKept)
{
    UseLevelMesh(ClimbTest::Wall());
    const float h = climb.playerHeight;
    const Vector3 hanging(0.0f, 3.0f, 1.35f);
    // An overhang 0.3 above the head, and a side wall 0.6 to the right, each in front of the wall.
    ColbinMesh overhang;
    overhang.AddFloor(-2, 0.5f, 2, ClimbTest::WALL_Z, hanging.y + h + 0.3f, ClimbTest::STONE);
    AddOtherMesh(overhang);
    ColbinMesh side;
    const float sideX = hanging.x + 0.6f;
    ClimbTest::AddQuad(side, Vector3(sideX, 0, 0), Vector3(sideX, 0, ClimbTest::WALL_Z),
                       Vector3(sideX, 10, ClimbTest::WALL_Z), Vector3(sideX, 10, 0));
    AddOtherMesh(side);

    const DirectionCase cases[] = {
        {"up, 0.3 under the overhang", hanging, ClimbTrigger::CLIMB_UP, false},
        {"up, 0.45 under it", hanging - Vector3(0, 0.15f, 0), ClimbTrigger::CLIMB_UP, true},
        {"right, 0.6 from the side wall", hanging, ClimbTrigger::CLIMB_RIGHT, false},
        {"right, 0.8 from it", hanging - Vector3(0.2f, 0, 0), ClimbTrigger::CLIMB_RIGHT, true},
        {"down, 0.05 over the floor", Vector3(0.0f, 0.05f, 1.35f), ClimbTrigger::CLIMB_DOWN, false},
        {"down, 0.2 over the floor", Vector3(0.0f, 0.2f, 1.35f), ClimbTrigger::CLIMB_DOWN, true},
    };
    for (const DirectionCase& c : cases)
    {
        Hang(c.feet);
        EXPECT_EQ(Can(c.input), c.expected) << c.what;
    }
    climb.ignoreCollisionChecks = true;
    for (const DirectionCase& c : cases)
    {
        Hang(c.feet);
        EXPECT_TRUE(Can(c.input)) << "ignoring the checks: " << c.what;
    }
}

// Each of the three rays under the feet (the middle and 0.15 to either side)
// finds a ledge under it alone; a ledge between them lets him climb down.
TEST_F(ClimbSurfaceTest, EachFootRayFindsALedgeUnderItAlone)
{
    UseLevelMesh(ClimbTest::Wall());
    const Vector3 feet(0.5f, 3.0f, 1.35f);
    const struct
    {
        const char* what;
        float from, to;
        bool expected;
    } cases[] = {
        {"under the middle", -0.05f, 0.05f, false},
        {"under the right foot", 0.1f, 0.2f, false},
        {"under the left foot", -0.2f, -0.1f, false},
        {"between the feet", 0.06f, 0.09f, true},
    };
    for (const auto& c : cases)
    {
        ColbinMesh ledge;
        ledge.AddFloor(feet.x + c.from, 0.5f, feet.x + c.to, ClimbTest::WALL_Z, feet.y - 0.05f, ClimbTest::STONE);
        AddOtherMesh(ledge);
        Hang(feet);
        EXPECT_EQ(Can(ClimbTrigger::CLIMB_DOWN), c.expected) << c.what;
        Physics::Instance().RemoveStaticTriangleMesh(others.back().get());
        others.pop_back();
    }
}

// Looking down a leaning face, the probe for a blocker still runs level: it
// meets the wall half a metre below the feet, not lower.
TEST_F(ClimbSurfaceTest, LookingDownTheFaceTheBlockerProbeRunsLevel)
{
    const Vector3 look(0.0f, -0.6f, 0.8f);
    const struct
    {
        int blockerRow;
        bool expected;
    } cases[] = {{2, true}, {3, false}};
    for (const auto& c : cases)
    {
        UseLevelMesh(ClimbTest::Wall([&](int, int row) { return row == c.blockerRow; }));
        Hang(Vector3(-1.0f, 3.7f, 1.35f));
        EXPECT_EQ(climb.CanClimbDirection(Vector3::Y_AXIS, Vector3::X_AXIS, look, ClimbTrigger::CLIMB_DOWN),
                  c.expected)
            << "blocker row " << c.blockerRow;
    }
}

} // namespace
