// The character controller and its shape on small scenes: flat floors with
// ground bytes, ledges, slopes, walls, steps and chasm edges.
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Library/Math/Math.h"
#include "Library/Render/RenderObject.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"

#include <cmath>
#include <cstring>

using PhysicsTest::WorldFixture;

namespace {

constexpr float CAPSULE_HEIGHT = 1.8f;
constexpr float RADIUS = 0.4f;
// Works out to 0.036. A standing character rests with its lowest point this far above the floor,
// so the expected heights below add KEEP to the floor's height.
constexpr float KEEP = 0.02f * CAPSULE_HEIGHT;
constexpr float FRAME = 1.0f / 60.0f;

// The smallest concrete body the controller can move. It draws nothing and has no update of its
// own, so a change in its position comes from the controller or from the test itself.
class ControlledBody : public RenderObject
{
public:
    void Render() override {}
    void Update(float) override {}
};

// Gives each test an empty world plus one controller built by Make. A test adds its scene, calls
// Make, lets the character come to rest with Settle, drives it with Walk or direct Update calls,
// and reads the result through Feet.
class CharacterControllerTest : public WorldFixture
{
protected:
    void TearDown() override
    {
        // The controller goes first, while the world that its capsule is registered in is still
        // up.
        controller.reset();
        WorldFixture::TearDown();
    }

    CharacterController& Make(const Vector3& start) { return Make(start, &character); }

    // Replaces the controller of an earlier call, so a reference returned by that call is dead
    // afterwards. The old controller is destroyed once the new one is constructed but before Init
    // runs. The body may be null, which leaves the shape to move with nothing attached to it.
    CharacterController& Make(const Vector3& start, RenderObject* body)
    {
        controller = std::make_unique<CharacterController>(body, true);
        CharacterController::InitParams params;
        params.maxSlopeRadians = Math::PI / 4.0f;
        params.height = CAPSULE_HEIGHT;
        params.radius = RADIUS;
        params.startPos = start;
        // Gravity on the ground and in the air differ by a factor of five, so a test can tell from
        // one frame's change in speed which of them acted: 100/60 is about 1.67, 20/60 about 0.33.
        params.gravity = Vector3(0, -100, 0);
        params.airGravity = Vector3(0, -20, 0);
        params.keepDistance = KEEP;
        // A step counts as a stair between these two heights. The step test uses 0.3, inside the
        // range, and 0.7, above it.
        params.stairHeightLow = 0.1f;
        params.stairHeightHigh = 0.5f;
        params.wallSlidingMinDot = -0.95f;
        controller->Init(params);
        return *controller;
    }

    // Frames without a wish to move, until the character stands.
    void Settle(int frames = 20)
    {
        for (int i = 0; i < frames; ++i)
            controller->Update(FRAME, Vector3::ZERO);
    }

    // Update takes the movement wished for in that frame, not a velocity, hence the product with
    // FRAME. A velocity of 2 over 60 frames asks for 60 * 2/60 = 2 units in all.
    void Walk(const Vector3& velocity, int frames)
    {
        for (int i = 0; i < frames; ++i)
            controller->Update(FRAME, velocity * FRAME);
    }

    // The shape's position is the lowest point of the capsule, not its centre: at rest on a floor
    // at height 0 it reads about KEEP.
    Vector3 Feet() const { return controller->GetShape()->GetPosition(); }

    static ColbinMesh Ramp(float degrees)
    {
        // Rising along +X from x = -5 to 5 through the origin.
        const float rise = 5.0f * std::tan(degrees * Math::PI / 180.0f);
        // Both triangles are wound so that their normals point up and lean towards -X. At 30
        // degrees the rise is about 2.89, and the cross product of the first triangle's edges is
        // about (-57.7, 100, 0). The vertices carry no ground bytes.
        ColbinMesh mesh;
        const uint32_t a = mesh.AddVertex(-5, -rise, -5);
        const uint32_t b = mesh.AddVertex(-5, -rise, 5);
        const uint32_t c = mesh.AddVertex(5, rise, 5);
        const uint32_t d = mesh.AddVertex(5, rise, -5);
        mesh.AddTriangle(a, b, c);
        mesh.AddTriangle(a, c, d);
        return mesh;
    }

    // Declared before the controller, which holds a plain pointer to it. Members are destroyed in
    // reverse order, so the body outlives the controller even without the reset in TearDown.
    ControlledBody character;
    std::unique_ptr<CharacterController> controller;
};

} // namespace

TEST_F(CharacterControllerTest, TheFrameTimeIsClampedTo1Over120Through0125)
{
    // High in the air: the first frame falls with the air gravity over the clamped time.
    struct Row
    {
        float given;
        float used;
    };
    // One row lies above the range, one below it and one inside it. The expected fall speeds after
    // a single frame are 2.5, about 0.167 and 1. Each row makes a new controller, so no speed
    // carries over from the row before.
    for (const Row& row : {Row{0.5f, 0.125f}, Row{0.0f, 1.0f / 120.0f}, Row{0.05f, 0.05f}})
    {
        CharacterController& c = Make(Vector3(0, 50, 0));
        c.Update(row.given, Vector3::ZERO);
        EXPECT_NEAR(c.GetShape()->GetVelocity().y, -20.0f * row.used, 1e-4f) << row.given;
        EXPECT_FALSE(c.IsOnGround());
        EXPECT_EQ(character.GetPosition(), Feet());
    }
}

TEST_F(CharacterControllerTest, StandingStillOnFlatGroundKeepsPlaceAndTheGroundBytes)
{
    ColbinMesh floor;
    floor.AddFloor(-5, -5, 5, 5, 0, 224);
    AddMesh(floor);
    CharacterController& c = Make(Vector3(1, 0.05f, 1));
    Settle();
    ASSERT_TRUE(c.IsOnGround());
    // The start at 0.05 is slightly above the resting height of 0.036, so the character first has
    // to come down before this place is taken as the reference.
    const Vector3 rest = Feet();
    EXPECT_NEAR(rest.y, KEEP, 0.01f);
    unsigned char bytes[3];
    float weights[3];
    ASSERT_TRUE(c.GetCurrentGroundAttr(bytes, weights));
    EXPECT_EQ(bytes[0], 224);
    EXPECT_NEAR(weights[0] + weights[1] + weights[2], 1.0f, 1e-4f);
    Settle(10);
    // An exact comparison on purpose: a standing character must not creep by even a rounding error
    // from frame to frame.
    EXPECT_EQ(Feet(), rest); // no snap, no drift
    EXPECT_TRUE(c.GetCurrentGroundAttr(bytes, weights));
}

TEST_F(CharacterControllerTest, WalkingOnFlatGroundCoversTheDistance)
{
    ColbinMesh floor;
    floor.AddFloor(-10, -5, 10, 5, 0);
    AddMesh(floor);
    CharacterController& c = Make(Vector3(0, 0.05f, 1));
    Settle();
    unsigned char bytes[3];
    float weights[3];
    EXPECT_FALSE(c.GetCurrentGroundAttr(bytes, weights)); // a mesh without bytes
    const Vector3 start = Feet();
    Walk(Vector3(2, 0, 0), 60);
    EXPECT_NEAR(Feet().x - start.x, 2.0f, 0.05f);
    EXPECT_NEAR(Feet().y, start.y, 0.01f);
    EXPECT_TRUE(c.IsOnGround());
}

// The walk covers 2 units from x = 0, so the ledge at x = 1 is crossed about halfway. The limit is
// 0.06 * 1.8 = 0.108: a drop of 0.09 is followed down without leaving the ground, a drop of 1
// becomes a fall.
TEST_F(CharacterControllerTest, ALowLedgeKeepsTheGroundAHighOneFalls)
{
    for (const float drop : {0.09f, 1.0f}) // below and above 0.06 x height
    {
        ColbinMesh steps;
        steps.AddFloor(-5, -5, 1, 5, 0);
        steps.AddFloor(1, -5, 9, 5, -drop);
        StaticTriangleMesh* mesh = AddMesh(steps);
        CharacterController& c = Make(Vector3(0, 0.05f, 0));
        Settle();
        ASSERT_TRUE(c.IsOnGround());
        bool left = false;
        float lastVy = 0.0f;
        bool fellWithAirGravity = false;
        for (int i = 0; i < 60; ++i)
        {
            c.Update(FRAME, Vector3(2, 0, 0) * FRAME);
            const float vy = c.GetShape()->GetVelocity().y;
            if (!c.IsOnGround())
            {
                // Compares two airborne frames in a row, which is why left must already be set.
                // The first airborne frame is skipped, as its change starts from the speed on the
                // ground. A match means vy fell by 20/60, about 0.333, and not by the 1.67 of the
                // ground gravity.
                if (left && std::fabs((vy - lastVy) + 20.0f * FRAME) < 1e-3f)
                    fellWithAirGravity = true;
                left = true;
            }
            lastVy = vy;
        }
        if (drop < 0.108f)
        {
            EXPECT_FALSE(left) << drop;
            // With the drop of 0.09 the feet end at -0.09 + 0.036 = -0.054.
            EXPECT_NEAR(Feet().y, -drop + KEEP, 0.02f);
        }
        else
        {
            EXPECT_TRUE(left) << drop;
            EXPECT_TRUE(fellWithAirGravity) << drop;
        }
        controller.reset();
        // The scene must be cleared for the next round. If the lower floor at -0.09 stayed, it
        // would catch the character at the second ledge, and the deep drop to -1 would never be
        // fallen.
        Physics::Instance().RemoveStaticTriangleMesh(mesh);
    }
}

TEST_F(CharacterControllerTest, TooSteepGroundSlidesAWalkableSlopeHolds)
{
    for (const float degrees : {30.0f, 60.0f})
    {
        StaticTriangleMesh* mesh = AddMesh(Ramp(degrees));
        const float t = std::tan(degrees * Math::PI / 180.0f);
        // Turns the radius into a height above the slope. The lower sphere touches the plane when
        // its centre is RADIUS / cosine above the surface, measured straight up, and the feet are
        // RADIUS below that centre. At 30 degrees and x = 2 the feet start at 1.155 + 0.462 - 0.4
        // + 0.02, about 1.237.
        const float cosine = std::cos(degrees * Math::PI / 180.0f);
        // Just clear of the slope at x = 2.
        Make(Vector3(2, 2 * t + RADIUS / cosine - RADIUS + 0.02f, 0));
        Settle(30);
        const Vector3 rest = Feet();
        Settle(30);
        // The slope limit from Make is 45 degrees, so 30 has to hold and 60 has to slide. The ramp
        // rises along +X, so sliding down lowers x. Thirty frames pass before the reference is
        // taken, which keeps the first drop onto the slope out of the comparison.
        if (degrees < 45.0f)
            EXPECT_NEAR((Feet() - rest).Length(), 0.0f, 0.01f) << degrees;
        else
            EXPECT_LT(Feet().x, rest.x - 0.1f) << degrees; // slid down
        controller.reset();
        Physics::Instance().RemoveStaticTriangleMesh(mesh);
    }
}

// Calls CalculateMovement directly, without a scene. With the normal (-0.5, 0.866, 0) and a wish
// of 2 along +X, the result is about (1.5, 0.866, 0): its length is 1.732, and its dot product
// with the normal is -0.75 + 0.75 = 0.
TEST_F(CharacterControllerTest, OnA30DegreeSlopeTheSpeedFallsWithTheCosine)
{
    CharacterController& c = Make(Vector3(0, 50, 0));
    const float a = 30.0f * Math::PI / 180.0f;
    CharacterController::MovementInput in;
    in.forward = Vector3(1, 0, 0);
    in.up = Vector3(0, 1, 0);
    in.surfaceNormal = Vector3(-std::sin(a), std::cos(a), 0);
    in.desiredVelocity = 2.0f;
    // Larger than any change asked for here, so the limit on the change does not shape the result.
    in.maxVelocityDelta = 100.0f;
    in.deltaTime = FRAME;
    Vector3 out;
    c.CalculateMovement(in, out);
    EXPECT_NEAR(out.Length(), 2.0f * 0.8660254f, 1e-4f);
    EXPECT_NEAR(out.DotProduct(in.surfaceNormal), 0.0f, 1e-4f); // along the slope, uphill
    EXPECT_GT(out.y, 0.0f);
}

TEST_F(CharacterControllerTest, CanWalkAZeroDirectionIsTrueUntested)
{
    CharacterController& c = Make(Vector3(0, 50, 0));
    // This flag and shouldStagger start out true so that the checks show CanWalk clearing both,
    // even when there is no direction to test.
    bool isStair = true;
    Stair stair;
    c.shouldStagger = true;
    EXPECT_TRUE(c.CanWalk(Vector3::ZERO, isStair, stair));
    EXPECT_FALSE(isStair);
    EXPECT_FALSE(c.shouldStagger);
}

TEST_F(CharacterControllerTest, ASweepIntoAWallGetsAHorizontalNormalFromTheWall)
{
    // The wall's near face is at x = 1, so the capsule of radius 0.4 touches it with its axis at x
    // = 0.6. That is 0.6 of the 2 units swept, a fraction of 0.3.
    AddBox(Vector3(1.5f, 1, 0), Vector3(0.5f, 2, 2));
    CharacterController& c = Make(Vector3(0, 0.5f, 0));
    std::vector<ContactPoint> hits;
    c.GetShape()->SetPositionAndLinearCast(Vector3(0, 0.5f, 0), Vector3(2, 0.5f, 0), hits, nullptr);
    ASSERT_FALSE(hits.empty());
    // Exactly zero, not nearly: the sweep must hand back a wall normal with no vertical part at
    // all.
    EXPECT_EQ(hits[0].normalOnB.y, 0.0f);
    EXPECT_NEAR(hits[0].normalOnB.x, -1.0f, 1e-4f);
    EXPECT_NEAR(hits[0].fraction, (1.0f - RADIUS) / 2.0f, 0.01f);
}

TEST_F(CharacterControllerTest, WalkingAlongAWallItTouchesIsNotStopped)
{
    ColbinMesh floor;
    floor.AddFloor(-10, -5, 10, 5, 0);
    AddMesh(floor);
    // The face lies at z = 0.418 and the capsule's side at z = 0.4. The gap of 0.018 is half the
    // keep distance, so the wall counts as touched for the whole walk.
    AddBox(Vector3(0, 1, 1.0f + RADIUS + 0.5f * KEEP), Vector3(10, 1, 1)); // its face just beside the capsule
    CharacterController& c = Make(Vector3(0, 0.05f, 0));
    Settle();
    const Vector3 start = Feet();
    Walk(Vector3(2, 0, 0), 30);
    EXPECT_NEAR(Feet().x - start.x, 1.0f, 0.05f);
    EXPECT_NEAR(Feet().z, start.z, 0.02f);
    EXPECT_GE(c.GetShape()->GetLastSubSteps(), 1);
    EXPECT_LE(c.GetShape()->GetLastSubSteps(), CharacterShape::MAX_SUB_STEPS);
}

// Three heights above the same resting place, each with a reach of 0.1: already at the keep
// distance, lifted by 0.05 and so within reach, and lifted by 0.5 and so beyond it. SetPosition
// starts from rest each time, so the cases do not build on each other.
TEST_F(CharacterControllerTest, SnappingWithinKeepDistanceAnswersTrueWithoutMoving)
{
    ColbinMesh floor;
    floor.AddFloor(-5, -5, 5, 5, 0);
    AddMesh(floor);
    CharacterController& c = Make(Vector3(1, 0.05f, 1));
    Settle();
    const Vector3 rest = Feet();
    EXPECT_TRUE(c.GetShape()->SnapToGround(0.1f));
    EXPECT_EQ(Feet(), rest);
    // Lifted a little: snapped back down to the keep distance.
    c.GetShape()->SetPosition(rest + Vector3(0, 0.05f, 0));
    EXPECT_TRUE(c.GetShape()->SnapToGround(0.1f));
    EXPECT_NEAR(Feet().y, KEEP, 1e-3f);
    // Lifted beyond the reach: nothing.
    c.GetShape()->SetPosition(rest + Vector3(0, 0.5f, 0));
    EXPECT_FALSE(c.GetShape()->SnapToGround(0.1f));
}

TEST_F(CharacterControllerTest, AStepBetweenTheStairHeightsIsAStairATallerOneIsNot)
{
    ColbinMesh floor;
    floor.AddFloor(-5, -5, 5, 5, 0);
    AddMesh(floor);
    for (const float top : {0.3f, 0.7f})
    {
        // The box stands on the floor with its near face at x = 0.5, which is 0.1 ahead of the
        // capsule's front at x = 0.4.
        CollisionObject* step = AddBox(Vector3(1.5f, top * 0.5f, 0), Vector3(1, top * 0.5f, 2));
        CharacterController& c = Make(Vector3(0, 0.05f, 0));
        Settle();
        const Vector3 feet = Feet();
        Stair stair;
        bool isStair = false;
        const bool canWalk = c.CanWalk(Vector3(1, 0, 0), isStair, stair);
        EXPECT_EQ(Feet(), feet); // the probe puts the character back
        if (top < 0.5f)
        {
            ASSERT_TRUE(c.GetShape()->IsInFrontOfStair(stair, Vector3(1, 0, 0))) << top;
            // The height is measured from the feet, not from the floor: with the feet near 0.036,
            // a step of 0.3 gives about 0.264.
            EXPECT_NEAR(stair.height, top - feet.y, 1e-3f);
            EXPECT_NEAR(stair.normal.y, 1.0f, 1e-5f);
            EXPECT_NEAR(stair.savePoint.x, feet.x + RADIUS, 1e-4f);
            EXPECT_NEAR(stair.savePoint.y, top, 1e-3f);
            // CanWalk may not report both at once: if it says the way is walkable, it must not
            // also call it a stair.
            EXPECT_TRUE(!canWalk || !isStair);
        }
        else
            EXPECT_FALSE(c.GetShape()->IsInFrontOfStair(stair, Vector3(1, 0, 0))) << top;
        controller.reset();
        // Removes this round's box, or the step of 0.3 would still stand inside the one of 0.7 in
        // the next round. The floor stays for both.
        Physics::Instance().RemoveCollisionObject(step);
    }
}

// The same barrier is built twice and differs only in the byte at its corners. It lies 0.03 from
// the capsule's side, within the keep distance of 0.036, so it blocks the way in both rounds. With
// byte 0 the stop is reported as a chasm, with 224 as an ordinary obstacle.
TEST_F(CharacterControllerTest, AnEdgeWithANonWalkableCornerStopsAsAChasm)
{
    for (const uint8_t corner : {uint8_t(0), uint8_t(224)})
    {
        ColbinMesh scene;
        scene.AddFloor(-5, -5, 5, 5, 0, 224);
        // An upright barrier just ahead of the capsule, its corners marked.
        const float x = RADIUS + 0.03f;
        const uint32_t a = scene.AddVertex(x, 0, -5);
        const uint32_t b = scene.AddVertex(x, 3, -5);
        const uint32_t d = scene.AddVertex(x, 3, 5);
        const uint32_t e = scene.AddVertex(x, 0, 5);
        scene.AddTriangle(a, b, d);
        scene.AddTriangle(a, d, e);
        // AddVertex adds no ground byte, so the four barrier vertices need theirs appended here.
        // The bytes go by vertex, and the floor's were added before them, so the order has to
        // match.
        scene.attributes.insert(scene.attributes.end(), 4, corner);
        StaticTriangleMesh* mesh = AddMesh(scene);
        CharacterController& c = Make(Vector3(0, 0.05f, 0));
        Settle();
        GroundInfo ground;
        Vector3 surfaceVelocity;
        c.GetShape()->CheckSupport(Vector3(1, 0, 0), ground, surfaceVelocity, 1.0f, nullptr);
        EXPECT_FALSE(ground.forwardPossible) << int(corner);
        EXPECT_EQ(ground.stoppedByChasm, corner == 0) << int(corner);
        controller.reset();
        Physics::Instance().RemoveStaticTriangleMesh(mesh);
    }
}

TEST_F(CharacterControllerTest, WalkingAcrossTheFloorCoversEachAxisOfTheVelocity)
{
    ColbinMesh floor;
    floor.AddFloor(-10, -10, 10, 10, 0);
    AddMesh(floor);
    // The components differ in size and sign, so a swapped or mirrored axis would show in the
    // distance covered.
    const Vector3 velocities[] = {Vector3(-1.2f, 0, 0.9f), Vector3(0.5f, 0, -1.6f), Vector3(0, 0, 1.3f)};
    for (const Vector3& velocity : velocities)
    {
        SCOPED_TRACE(velocity.x);
        SCOPED_TRACE(velocity.z);
        CharacterController& c = Make(Vector3(0.7f, 0.05f, -0.4f));
        Settle();
        const Vector3 start = Feet();
        // At 60 frames of 1/60 the distance covered equals the velocity, which is why the checks
        // compare the two directly.
        Walk(velocity, 60); // one second
        EXPECT_NEAR(Feet().x - start.x, velocity.x, 0.05f);
        EXPECT_NEAR(Feet().z - start.z, velocity.z, 0.05f);
        EXPECT_NEAR(Feet().y, start.y, 0.01f);
        EXPECT_TRUE(c.IsOnGround());
    }
}

TEST_F(CharacterControllerTest, EachCornersGroundByteComesWithItsOwnWeight)
{
    // One triangle with a byte of its own at each corner.
    ColbinMesh ground;
    const uint32_t a = ground.AddVertex(-6, 0, -6);
    const uint32_t b = ground.AddVertex(-6, 0, 10);
    const uint32_t c = ground.AddVertex(10, 0, -6);
    ground.AddTriangle(a, b, c);
    // One byte per vertex, in the order the vertices were added. The values differ so that the
    // checks can tell which corner each returned byte belongs to.
    ground.attributes = {11, 22, 33};
    AddMesh(ground);
    CharacterController& walker = Make(Vector3(2, 0.05f, -1));
    Settle();
    ASSERT_TRUE(walker.IsOnGround());
    unsigned char bytes[3];
    float weights[3];
    ASSERT_TRUE(walker.GetCurrentGroundAttr(bytes, weights));
    EXPECT_EQ(bytes[0], 11);
    EXPECT_EQ(bytes[1], 22);
    EXPECT_EQ(bytes[2], 33);
    // At (2, -1): 8 of 16 towards the third corner, 5 of 16 towards the second.
    EXPECT_NEAR(weights[0], 3.0f / 16.0f, 0.01f);
    // The first corner takes what is left: 1 - 5/16 - 8/16 = 3/16. All three weights differ, so
    // bytes paired with the wrong weights cannot pass.
    EXPECT_NEAR(weights[1], 5.0f / 16.0f, 0.01f);
    EXPECT_NEAR(weights[2], 8.0f / 16.0f, 0.01f);
}

// Rising at 1 with the wish (0, 0, speed) along forward (0.6, 0, 0.8) on flat
// ground, the change held to `delta`: the new local velocity turned into the
// world, at the speed, on the platform, with the push.
static Vector3 Held(float speed, float delta)
{
    // The change needed runs from a rise of 1 to a wish of speed along forward, so its length is
    // the root of 1 + speed squared. Only delta of it is taken. With speed 2 and delta 1 the
    // length is 2.236, which leaves up at 0.553 and along at 0.894. The formula holds while delta
    // does not exceed that length.
    const float length = std::sqrt(1.0f + speed * speed);
    const float up = 1.0f - delta / length;
    const float along = speed * delta / length;
    Vector3 world(0.6f * along, up, 0.8f * along);
    // The shortened step sets the direction alone, and the speed is restored afterwards. For speed
    // 2 this gives about (1.021, 1.051, 1.361) before the platform and the push are added.
    world.Normalize();
    return world * speed + Vector3(0.3f + 0.02f, 0.2f + 0.05f, -0.5f - 0.1f);
}

TEST_F(CharacterControllerTest, MovementCarriesTheSurfacesVelocityAndTheForceOnEveryAxis)
{
    CharacterController& c = Make(Vector3(0, 50, 0));
    struct Row
    {
        const char* what;
        Vector3 normal;
        float gain;
        Vector3 rising; // own velocity over the platform's
        Vector3 expected;
    };
    // Forward (0.6, 0, 0.8) at 2, on a platform moving (0.3, 0.2, -0.5), pushed by
    // (1.2, 3, -6) over a frame of 1/60: (0.02, 0.05, -0.1).
    const float half = 2.0f / std::sqrt(1.25f);
    const Row rows[] = {
        {"flat ground", Vector3(0, 1, 0), 1.0f, Vector3::ZERO,
         Vector3(1.2f + 0.3f + 0.02f, 0.2f + 0.05f, 1.6f - 0.5f - 0.1f)},
        // Half the gain keeps half of a rise of 1 along the ground's normal.
        {"rising at half gain", Vector3(0, 1, 0), 0.5f, Vector3(0, 1, 0),
         Vector3(0.6f * half + 0.3f + 0.02f, 0.5f * half + 0.2f + 0.05f, 0.8f * half - 0.5f - 0.1f)},
        // A change held to 1: the rise of 1 less a step of 1 towards the wish, in the
        // ground's own axes, then at the speed.
        {"held change", Vector3(0, 1, 0), 1.0f, Vector3(0, 1, 0), Held(2.0f, 1.0f)},
        // A wall: straight on at the speed, without the platform.
        {"wall", Vector3(-1, 0, 0), 1.0f, Vector3::ZERO, Vector3(1.2f + 0.02f, 0.05f, 1.6f - 0.1f)},
    };
    for (const Row& row : rows)
    {
        CharacterController::MovementInput in;
        in.forward = Vector3(0.6f, 0, 0.8f);
        in.up = Vector3(0, 1, 0);
        in.surfaceNormal = row.normal;
        in.surfaceVelocity = Vector3(0.3f, 0.2f, -0.5f);
        // The platform's velocity is part of the current one, so what remains relative to the
        // ground is the rise alone.
        in.currentVelocity = in.surfaceVelocity + row.rising;
        in.gain = row.gain;
        in.desiredVelocity = 2.0f;
        // The row's label picks the limit, so renaming that row would lift its limit to 100 and
        // its expected value would no longer fit. The largest change in the other rows is about
        // 2.24, far below 100.
        in.maxVelocityDelta = std::strcmp(row.what, "held change") == 0 ? 1.0f : 100.0f;
        in.deltaTime = 1.0f / 60.0f;
        in.currentForce = Vector3(1.2f, 3.0f, -6.0f);
        Vector3 out;
        c.CalculateMovement(in, out);
        EXPECT_NEAR(out.x, row.expected.x, 1e-4f) << row.what;
        EXPECT_NEAR(out.y, row.expected.y, 1e-4f) << row.what;
        EXPECT_NEAR(out.z, row.expected.z, 1e-4f) << row.what;
    }
}

TEST_F(CharacterControllerTest, AForcedPositionStopsTheFallAndMovesTheCharacterOnEveryAxis)
{
    // Not yet set up: nothing moves.
    CharacterController idle(&character, true);
    // The body gets a known place first, so that a forced position getting through before Init
    // would show as a move.
    character.SetPosition(Vector3(1, 1, 1));
    idle.ForcePosition(Vector3(9, 9, 9));
    EXPECT_EQ(character.GetPosition(), Vector3(1, 1, 1));

    CharacterController& c = Make(Vector3(0, 50, 0));
    EXPECT_NEAR(c.GetMinSlopeDot(), std::cos(Math::PI / 4.0f), 1e-6f);
    for (int i = 0; i < 10; ++i)
        c.Update(FRAME, Vector3::ZERO);
    // Ten frames of air gravity give about -3.33, so there is a real fall for ForcePosition to
    // stop.
    ASSERT_LT(c.GetShape()->GetVelocity().y, -1.0f);
    const Vector3 at(3.5f, 20.0f, -2.25f);
    c.ForcePosition(at);
    EXPECT_EQ(Feet(), at);
    EXPECT_EQ(character.GetPosition(), at);
    EXPECT_EQ(c.GetShape()->GetVelocity(), Vector3::ZERO);
    // The next frame falls from rest, with the air gravity of one frame.
    c.Update(FRAME, Vector3::ZERO);
    EXPECT_NEAR(c.GetShape()->GetVelocity().y, -20.0f * FRAME, 1e-4f);
}

TEST_F(CharacterControllerTest, APushAlongATouchingSurfaceSlidesOnWithAFalloffAndHeadOnEnds)
{
    CharacterController& c = Make(Vector3(0, 50, 0));
    struct Row
    {
        const char* what;
        Vector3 normal;
        float distance;
        Vector3 expected;
    };
    // A push of (80, 0, 60); the controller keeps 0.036 above what it touches.
    const Row rows[] = {
        {"slides along", Vector3(0, 0, -1), 0.0f, Vector3(80 * 0.95f, 0, 0)},
        {"out of reach", Vector3(0, 0, -1), 0.06f, Vector3(80, 0, 60)},
        {"head on", Vector3(-0.8f, 0, -0.6f), 0.0f, Vector3::ZERO},
    };
    // The force is set again for each row, because OnCollision changes it. Against the normal (0,
    // 0, -1) the z part is taken out and the rest is scaled by 0.95, from 80 to 76. At a distance
    // of 0.06 the surface is beyond the 0.036 kept, so the push stays whole. Head on, nothing is
    // left along the surface.
    for (const Row& row : rows)
    {
        c.currentForce = Vector3(80, 0, 60);
        ContactPoint contact;
        contact.normalOnB = row.normal;
        contact.distance = row.distance;
        c.OnCollision({contact}, FRAME);
        EXPECT_NEAR(c.currentForce.x, row.expected.x, 1e-3f) << row.what;
        EXPECT_NEAR(c.currentForce.y, row.expected.y, 1e-3f) << row.what;
        EXPECT_NEAR(c.currentForce.z, row.expected.z, 1e-3f) << row.what;
    }
}

TEST_F(CharacterControllerTest, WithoutACharacterTheShapeStillSnapsDownALowLedge)
{
    ColbinMesh steps;
    steps.AddFloor(-5, -5, 1, 5, 0);
    steps.AddFloor(1, -5, 9, 5, -0.09f);
    AddMesh(steps);
    // The null body is the point here: following the ledge down must not depend on having a
    // character to move.
    CharacterController& c = Make(Vector3(0, 0.05f, 0), nullptr);
    Settle();
    ASSERT_TRUE(c.IsOnGround());
    Walk(Vector3(2, 0, 0), 60);
    EXPECT_TRUE(c.IsOnGround());
    EXPECT_NEAR(Feet().y, -0.09f + KEEP, 0.02f);
}

TEST_F(CharacterControllerTest, TheCharacterCapsuleAndIdentity)
{
    CharacterController& c = Make(Vector3(1, 2, 3));
    const Capsule3d capsule = c.GetCharacterCapsule();
    // The capsule starts at the feet and its direction spans the full height of 1.8, not just the
    // part between the sphere centres. No Update runs before this, so the start position is
    // unchanged.
    EXPECT_EQ(capsule.Origin(), Vector3(1, 2, 3));
    EXPECT_EQ(capsule.Direction(), Vector3(0, CAPSULE_HEIGHT, 0));
    EXPECT_FLOAT_EQ(capsule.Radius(), RADIUS);
    EXPECT_TRUE(c.IsCharacter(c.GetCollisionObject()));
    EXPECT_FALSE(c.IsCharacter(nullptr));
    EXPECT_EQ(Physics::Instance().GetCollisionObjects().size(), 1u);
    c.EnableSimulation(false);
    // Switching the simulation off takes the capsule, the one object in this world, out of it.
    EXPECT_TRUE(Physics::Instance().GetCollisionObjects().empty());
}

TEST_F(CharacterControllerTest, TheNineteenNearestSurfacesAndTheUserPlaneMakeTheConstraints)
{
    CharacterController& c = Make(Vector3(0, 50, 0));
    CharacterShape& shape = *c.GetShape();
    // 25 surfaces in different directions, the farther the later.
    std::vector<ContactPoint> contacts;
    for (int i = 0; i < 25; ++i)
    {
        ContactPoint contact;
        // The last angle is 24 * 0.25 = 6, less than a full turn of about 6.283, so no two normals
        // coincide.
        const float angle = 0.25f * static_cast<float>(i);
        contact.normalOnB = Vector3(std::sin(angle), 0.5f, std::cos(angle));
        contact.normalOnB.Normalize();
        contact.distance = 0.001f * static_cast<float>(i);
        contacts.push_back(contact);
    }
    // Puts the farthest first, so taking contacts in the order given would not yield the nearest
    // ones.
    std::reverse(contacts.begin(), contacts.end());
    shape.UpdateManifold(contacts, {});
    // The manifold keeps all the contacts. The cut to the nearest happens later, in
    // ManifoldToConstraints.
    ASSERT_EQ(shape.GetManifold().size(), 25u);
    SimplexPlane user;
    user.plane = Plane(Vector3(1, 0, 0), 5.0f);
    // A mark by which the user plane is recognised in the result, where it has to come last.
    user.priority = 7;
    shape.SetUserPlane(true, &user);
    std::vector<SimplexPlane> planes;
    shape.ManifoldToConstraints(planes, true);
    ASSERT_EQ(planes.size(), size_t(SimplexSolver::MAX_PLANES));
    EXPECT_EQ(planes.back().priority, 7);
    for (size_t i = 0; i + 1 < planes.size(); ++i)
        EXPECT_LT(planes[i].plane.distance + KEEP, 0.019f + 1e-6f); // the nearest 19: distances 0 to 0.018
}
