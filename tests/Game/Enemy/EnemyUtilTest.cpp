// The enemies' shared geometry: the ground under an enemy, turning at the
// class's speed, influence sums, the sense cylinder's segment and sphere
// tests, the enemy a melee attack turns towards, and the movement offsets.
#include "Game/Enemy/EnemyUtil.h"
#include "Game/GameElements/EnemyInfluencePoint.h"
#include "Game/World/Level.h"
#include "Library/Math/Math.h"
#include "Library/Math/Sphere.h"
#include "tests/Game/Enemy/EnemyWorldFixture.h"

#include <cmath>

namespace
{

using EnemyWorld::EnemyWorldTest;
using EnemyWorld::Floor;
using EnemyWorld::Quad;

// Sets a class value for the length of a test.
class ScopedClassValue
{
public:
    // Keeps the slot's present value, then writes the new one. The table is held by reference, so
    // it must outlive this object. Two objects on one slot nest only if they are destroyed in
    // reverse order, since each puts back what it found.
    ScopedClassValue(EnemyClassParameters& table_, int slot_, float value) : table(table_), slot(slot_)
    {
        before = table.GetFloat(slot);
        table.SetValue(slot, value);
    }
    ~ScopedClassValue() { table.SetValue(slot, before); }
    ScopedClassValue(const ScopedClassValue&) = delete;
    ScopedClassValue& operator=(const ScopedClassValue&) = delete;

private:
    EnemyClassParameters& table;
    int slot;
    float before = 0.0f;
};

// Adds class values that last as long as the test object. They are members here, so they are put
// back before the base class's destructor body runs, while the settings' class tables it may drop
// still exist.
class EnemyUtilTest : public EnemyWorldTest
{
protected:
    // Sets the sense cylinder for the rest of the test. Call it once per test: a second call would
    // put a second holder on each slot, and a vector doesn't promise the reverse order of
    // destruction that the holders need.
    void SenseCylinder(float radius, float height, float yOffset)
    {
        values.push_back(std::make_unique<ScopedClassValue>(ClassOf(), PARAM_SENSE_CYLINDER_RADIUS, radius));
        values.push_back(std::make_unique<ScopedClassValue>(ClassOf(), PARAM_SENSE_CYLINDER_HEIGHT, height));
        values.push_back(
            std::make_unique<ScopedClassValue>(ClassOf(), PARAM_SENSE_CYLINDER_YOFFSET, yOffset));
    }
    std::vector<std::unique_ptr<ScopedClassValue>> values;
};

// Both floors are within reach of the search, which starts 5 above the point, so the player's
// height has to decide. At 2.1 the floor at 4 is 1.9 away and the one at 0 is 2.1 away; at 1.9 the
// distances swap and the lower floor wins.
TEST_F(EnemyUtilTest, TheGroundNearestThePlayersHeightWinsAndSteepFacesAreNoGround)
{
    AddMesh(Floor(0.0f));
    AddMesh(Floor(4.0f));
    Enemy* enemy = AddEnemy(Vector3(0, 0, 0));
    struct Case
    {
        float playerHeight;
        float expected;
    };
    for (const Case& c : {Case{4.2f, 4.0f}, Case{0.3f, 0.0f}, Case{2.1f, 4.0f}, Case{1.9f, 0.0f}})
    {
        player->SetPosition(Vector3(3, c.playerHeight, 3));
        float height = -99.0f;
        EXPECT_TRUE(EnemyUtil::GetGroundHeight(Vector3(0, 0.5f, 0), height, 5.0f, enemy)) << c.playerHeight;
        EXPECT_FLOAT_EQ(height, c.expected) << c.playerHeight;
    }
}

TEST_F(EnemyUtilTest, AFaceSteeperThanSeventyDegreesIsNoGround)
{
    // Planes through x = 20 and x = 40 rising along x with the normal's y as given.
    struct Case
    {
        float normalY;
        bool ground;
    };
    // A normal with y 0.2 is tilted about 78 degrees and one with y 0.5 is tilted 60, so the two
    // lie on either side of the limit.
    const Case cases[] = {{0.2f, false}, {0.5f, true}};
    float x = 20.0f;
    for (const Case& c : cases)
    {
        // For 0.5 this gives 0.866 / 0.5, about 1.73. The quad runs from -slope to slope over two
        // units, so it passes through height 0 right at x, which is the expected ground height.
        const float slope = std::sqrt(1.0f - c.normalY * c.normalY) / c.normalY; // rise per unit of x
        AddMesh(Quad(Vector3(x - 1, -slope, -1), Vector3(x - 1, -slope, 1), Vector3(x + 1, slope, 1),
                     Vector3(x + 1, slope, -1)));
        float height = -99.0f;
        EXPECT_EQ(EnemyUtil::GetGroundHeight(Vector3(x, 1.0f, 0), height, 1.0f, nullptr), c.ground)
            << c.normalY;
        // A search that finds no ground has to leave the caller's height as it was.
        EXPECT_FLOAT_EQ(height, c.ground ? 0.0f : -99.0f) << c.normalY;
        x += 20.0f;
    }
}

// The search runs straight down: a beam a tenth wide under the point is found,
// whichever way it lies.
TEST_F(EnemyUtilTest, TheGroundSearchRunsStraightDown)
{
    AddMesh(Quad(Vector3(-5, 0, -0.05f), Vector3(-5, 0, 0.05f), Vector3(5, 0, 0.05f), Vector3(5, 0, -0.05f)));
    AddMesh(Quad(Vector3(29.95f, 1, -5), Vector3(29.95f, 1, 5), Vector3(30.05f, 1, 5), Vector3(30.05f, 1, -5)));
    player->SetPosition(Vector3(0, 0, 0));
    float height = -99.0f;
    EXPECT_TRUE(EnemyUtil::GetGroundHeight(Vector3(2, 0.5f, 0), height, 5.0f, nullptr));
    EXPECT_FLOAT_EQ(height, 0.0f);
    EXPECT_TRUE(EnemyUtil::GetGroundHeight(Vector3(30, 1.5f, -2), height, 5.0f, nullptr));
    EXPECT_FLOAT_EQ(height, 1.0f);
    // The beam's edge is at z = 0.05, so this point is 0.15 off it and has nothing below.
    EXPECT_FALSE(EnemyUtil::GetGroundHeight(Vector3(2, 0.5f, 0.2f), height, 5.0f, nullptr)) << "beside the beam";
}

TEST_F(EnemyUtilTest, AnUpDistanceOfZeroSearchesFromTheOriginsHeight)
{
    AddMesh(Floor(0.0f));
    Enemy* enemy = AddEnemy(Vector3(0, 0.5f, 0));
    player->SetPosition(Vector3(0, 0, 3));
    float height = -99.0f;
    // From 20 up the search ends at 14: nothing there.
    EXPECT_FALSE(EnemyUtil::GetGroundHeight(Vector3(1, 19.0f, 1), height, 1.0f, enemy));
    // Now the search starts at the enemy's origin, 0.5 up, instead of 1 above the point, so the
    // floor at 0 comes within reach.
    enemy->groundSearchUpDistance = 0.0f;
    EXPECT_TRUE(EnemyUtil::GetGroundHeight(Vector3(1, 19.0f, 1), height, 1.0f, enemy));
    EXPECT_FLOAT_EQ(height, 0.0f);
}

// Any one of the three corner bytes makes ground in level 915: each case
// stands apart from the others, a hundred units along x.
TEST_F(EnemyUtilTest, InLevel915AnyOneAttributeByteOfTheTriangleMakesGround)
{
    // The level id and the active level belong to the shared world, so both are put back. The
    // checks in between use EXPECT, because a failing ASSERT would return before that.
    World& world = World::Instance();
    const unsigned levelBefore = world.currentLevelId;
    Level* activeBefore = world.activeLevel;
    world.currentLevelId = 915;
    for (int corner = 0; corner < 3; ++corner)
    {
        SCOPED_TRACE(corner);
        const float x = 100.0f * static_cast<float>(corner);
        player->SetPosition(Vector3(x, 0, 0));
        ColbinMesh floors;
        // One triangle over the point, counter-clockwise from above: the mesh's first.
        const uint32_t first = floors.AddVertex(x - 10, 2.0f, -30);
        floors.AddVertex(x - 10, 2.0f, 10);
        floors.AddVertex(x + 30, 2.0f, 10);
        floors.AddTriangle(first, first + 1, first + 2);
        floors.attributes.insert(floors.attributes.end(), 3, uint8_t{0});
        floors.attributes[first + static_cast<uint32_t>(corner)] = 7;
        // This floor is level with the player and would win by height, but its attributes are 0,
        // so the triangle at 2 has to be the answer.
        floors.AddFloor(x - 10, -10, x + 10, 10, 0.0f, uint8_t{0});
        Level level;
        level.collisionMesh = AddMesh(floors);
        world.activeLevel = &level;
        float height = -99.0f;
        EXPECT_TRUE(EnemyUtil::GetGroundHeight(Vector3(x, 0.5f, 0), height, 3.0f, nullptr));
        EXPECT_FLOAT_EQ(height, 2.0f);
        // The level lives only for this round and the fixture owns the mesh, so the world's
        // pointer is put back and the mesh let go before the level goes out of scope.
        world.activeLevel = activeBefore;
        level.collisionMesh = nullptr;
    }
    world.currentLevelId = levelBefore;
}

TEST_F(EnemyUtilTest, InLevel915OnlyGroundWithAttributesCounts)
{
    ColbinMesh floors;
    // Both floors cover the same area and the player stands at height 0. By height alone the lower
    // one wins, as it does in level 1; in 915 its zero attributes rule it out and the floor at 2
    // is left.
    floors.AddFloor(-10, -10, 10, 10, 0.0f, uint8_t{0});
    floors.AddFloor(-10, -10, 10, 10, 2.0f, uint8_t{7});
    Level level;
    level.collisionMesh = AddMesh(floors);
    World& world = World::Instance();
    const unsigned levelBefore = world.currentLevelId;
    Level* activeBefore = world.activeLevel;
    world.activeLevel = &level;
    player->SetPosition(Vector3(0, 0, 0));
    struct Case
    {
        unsigned levelId;
        float expected;
    };
    for (const Case& c : {Case{915, 2.0f}, Case{1, 0.0f}})
    {
        world.currentLevelId = c.levelId;
        float height = -99.0f;
        EXPECT_TRUE(EnemyUtil::GetGroundHeight(Vector3(0, 0.5f, 0), height, 3.0f, nullptr));
        EXPECT_FLOAT_EQ(height, c.expected) << c.levelId;
    }
    world.currentLevelId = levelBefore;
    world.activeLevel = activeBefore;
    level.collisionMesh = nullptr;
}

TEST_F(EnemyUtilTest, TurningIsLimitedByTheClassSpeedAndGoesTheShortWay)
{
    // At 70 degrees a second, 0.1 seconds allow 7 of the 90 degrees to the target. The fader is
    // asked for the same signed step that the rotation makes.
    const ScopedClassValue speed(ClassOf(), PARAM_TURN_ANGLE_PER_SECOND, 70.0f);
    Enemy* enemy = AddEnemy(Vector3::ZERO);
    enemy->SetRotation(Quaternion(Vector3::Y_AXIS, 0.0f));
    EnemyUtil::FaceGhostToTarget(enemy, 0.1f, false, Vector3(5, 0, 0)); // 90 degrees away
    EXPECT_NEAR(enemy->GetOrientationAngleY(), Math::ToRadians(7.0f), 1e-4f);
    EXPECT_TRUE(enemy->turnSetLastFrame);
    EXPECT_NEAR(enemy->turnAmountFader.GetRequestedValue(), Math::ToRadians(7.0f), 1e-4f);

    // The other way round: the step is limited on the negative side too.
    const ScopedClassValue faster(ClassOf(), PARAM_TURN_ANGLE_PER_SECOND, 90.0f);
    enemy->SetRotation(Quaternion(Vector3::Y_AXIS, 0.0f));
    // The target lies about 79 degrees to the negative side, so the step is cut to 90 * 0.2 = 18
    // degrees.
    EnemyUtil::FaceGhostToTarget(enemy, 0.2f, false, Vector3(-5, 0, 1));
    EXPECT_NEAR(Math::GetAngleDifference(enemy->GetOrientationAngleY(), Math::ToRadians(-18.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(enemy->turnAmountFader.GetRequestedValue(), Math::ToRadians(-18.0f), 1e-4f);

    // 170 to -170 degrees: 20 degrees through the back, at once.
    enemy->turnSetLastFrame = false;
    enemy->turnAmountFader.SetFade(0.25f);
    enemy->SetRotation(Quaternion(Vector3::Y_AXIS, Math::ToRadians(170.0f)));
    // With no time passed a limited turn could not move at all, so reaching -170 shows that the
    // true argument lifts the limit. The turn flag and the fader are left alone.
    EnemyUtil::FaceGhostToTarget(enemy, 0.0f, true,
                                 Math::GetDirectionFromAngleY(Math::ToRadians(-170.0f)) * 4.0f);
    EXPECT_NEAR(Math::GetAngleDifference(enemy->GetOrientationAngleY(), Math::ToRadians(-170.0f)), 0.0f,
                1e-4f);
    EXPECT_FALSE(enemy->turnSetLastFrame);
    EXPECT_FLOAT_EQ(enemy->turnAmountFader.GetValue(), 0.25f);
    EXPECT_FALSE(enemy->turnAmountFader.IsFading());
}

TEST_F(EnemyUtilTest, InfluencesAddToZeroOrSubtractFromOne)
{
    EXPECT_FLOAT_EQ(
        EnemyUtil::ComputeInfluenceValue(Vector3::ZERO, EnemyInfluencePoint::INFLUENCE_SLOWDOWN, true), 1.0f);
    EnemyInfluencePoint near;
    EnemyInfluencePoint other;
    EnemyInfluencePoint elsewhere; // of the other kind
    // The points are never handed to the sum, so constructing them is enough for it to find them.
    // All sit at one spot with one value, leaving the kind as the only difference.
    for (EnemyInfluencePoint* point : {&near, &other, &elsewhere})
    {
        point->value = 0.7f;
        point->SetPosition(Vector3(0.5f, 0, 0));
    }
    near.parameters.SetValue(EnemyInfluencePoint::INFLUENCE_SLOWDOWN, true);
    other.parameters.SetValue(EnemyInfluencePoint::INFLUENCE_SLOWDOWN, true);
    elsewhere.parameters.SetValue(EnemyInfluencePoint::INFLUENCE_MAKE_ENEMIESVISIBLE, true);
    // Two points of 0.7 make 1.4, and 1 - 1.4 is -0.4: the result isn't held to 0..1. Counting the
    // third point would give -1.1 here and 2.1 below.
    EXPECT_NEAR(
        EnemyUtil::ComputeInfluenceValue(Vector3::ZERO, EnemyInfluencePoint::INFLUENCE_SLOWDOWN, true), -0.4f,
        1e-6f);
    EXPECT_NEAR(
        EnemyUtil::ComputeInfluenceValue(Vector3::ZERO, EnemyInfluencePoint::INFLUENCE_SLOWDOWN, false), 1.4f,
        1e-6f);
}

TEST_F(EnemyUtilTest, ASegmentMeetsTheSenseCylinderWhereItFirstCrossesItInFront)
{
    SenseCylinder(0.5f, 2.0f, 0.25f); // from 0.25 to 2.25 above the enemy, centre at 1.25
    Enemy* enemy = AddEnemy(Vector3(0, 0, 0));
    struct Case
    {
        Vector3 from;
        Vector3 to;
        bool hit;
        Vector3 at;
    };
    // Along the rising segment x stays 0.3, so the surface is at z = -sqrt(0.25 - 0.09) = -0.4.
    // That is 2.6 of the 6 units along z, and the height there is 0.5 + 1.5 * 2.6 / 6 = 1.15.
    // Segments wholly inside differ by length: one without length is a hit at its own point, a
    // longer one is none.
    const Case cases[] = {
        {{-3, 1, 0}, {3, 1, 0}, true, {-0.5f, 1, 0}},          // through
        {{0, 1, 0}, {3, 1, 0}, true, {0.5f, 1, 0}},            // from inside: the exit
        {{-3, 1, 0}, {-1, 1, 0}, false, {}},                   // ends before
        {{-3, 3, 0}, {3, 3, 0}, false, {}},                    // above
        {{0.1f, 5, 0}, {0.1f, -1, 0}, true, {0.1f, 2.25f, 0}}, // down through the top
        {{0.3f, 0.5f, -3}, {0.3f, 2, 3}, true, {0.3f, 1.15f, -0.4f}}, // rising along z, off the axis
        {{0.2f, 1, 0.1f}, {0.2f, 1, 0.1f}, true, {0.2f, 1, 0.1f}},   // no length, inside
        {{0.6f, 1, 0}, {0.6f, 1, 0}, false, {}},                   // no length, outside
        {{-0.2f, 1, 0}, {0.2f, 1, 0.1f}, false, {}},               // all inside: it crosses nothing
        {{-3, 1, 0}, {-0.5f, 1, 0}, true, {-0.5f, 1, 0}},           // ending on the surface
        {{0.4f, 1, 0}, {3, 1, 0}, true, {0.5f, 1, 0}},              // from just inside: the near exit
    };
    for (const Case& c : cases)
    {
        Vector3 at(9, 9, 9);
        EXPECT_EQ(EnemyUtil::SegmentIntersectsRippable(c.from, c.to, enemy, &at), c.hit)
            << c.from.x << " " << c.from.y;
        if (c.hit)
        {
            EXPECT_NEAR((at - c.at).Length(), 0.0f, 1e-4f) << c.from.x << " " << c.from.y;
        }
        // The hit point is optional, and leaving it out must not change the answer.
        EXPECT_EQ(EnemyUtil::SegmentIntersectsRippable(c.from, c.to, enemy, nullptr), c.hit);
    }
}

TEST_F(EnemyUtilTest, ASphereMustReachTheCylindersCentreWithinItsRadius)
{
    SenseCylinder(3.0f, 20.0f, 0.0f); // a wide, tall cylinder: only its centre counts
    Enemy* enemy = AddEnemy(Vector3(0, 0, 0));
    struct Case
    {
        Vector3 centre;
        bool hit;
    };
    // The centre is at height 10. The third sphere is sqrt(0.0225 + 0.01), about 0.18, away from
    // it and hits; the fourth is 0.25 away and misses although it is deep inside the cylinder.
    const Case cases[] = {{{0, 10, 0}, true},
                          {{0, 10.5f, 0}, false},
                          {{0.15f, 10, 0.1f}, true},
                          {{0.25f, 10, 0}, false},
                          {{0, 9.85f, 0}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(EnemyUtil::SphereIntersectsEnemy(Sphere(c.centre, 0.2f), enemy), c.hit)
            << c.centre.x << " " << c.centre.y;
}

TEST_F(EnemyUtilTest, TheMostCentralAwareEnemyInTheConeIsTurnedTo)
{
    // farAhead stands straight ahead but 9 away, past the reach of 5, and at60 is outside the 45
    // degrees. Of the two left, 10 degrees off beats 30, whichever side it is on.
    Enemy* at30 = AddEnemy(Math::GetDirectionFromAngleY(Math::ToRadians(30.0f)) * 3.0f);
    Enemy* at10 = AddEnemy(Math::GetDirectionFromAngleY(Math::ToRadians(-10.0f)) * 3.0f);
    Enemy* at60 = AddEnemy(Math::GetDirectionFromAngleY(Math::ToRadians(60.0f)) * 3.0f);
    Enemy* farAhead = AddEnemy(Vector3(0, 0, 9));
    EnemyManager::Instance().activeEnemies = {at30, at60, at10, farAhead};
    Vector3 direction;
    EXPECT_EQ(EnemyUtil::GetNearestEnemyInViewingAngle(Vector3::ZERO, Vector3::Z_AXIS, Math::ToRadians(45.0f),
                                                       5.0f, &direction),
              at10);
    EXPECT_NEAR((direction - Math::GetDirectionFromAngleY(Math::ToRadians(-10.0f))).Length(), 0.0f, 1e-4f);
    EnemyManager::Instance().activeEnemies = {at60, farAhead};
    EXPECT_EQ(EnemyUtil::GetNearestEnemyInViewingAngle(Vector3::ZERO, Vector3::Z_AXIS, Math::ToRadians(45.0f),
                                                       5.0f, nullptr),
              nullptr);
}

TEST_F(EnemyUtilTest, OffsetsAreClearedOnlyWhileThereIsAnAttacker)
{
    Enemy* first = AddEnemy(Vector3(1, 0, 0));
    Enemy* second = AddEnemy(Vector3(2, 0, 0));
    EnemyManager::Instance().activeEnemies = {first, second};
    first->movementOffset = Vector3(1, 0, 0);
    second->movementOffset = Vector3(0, 0, 2);
    // With no active enemy set the offsets stay as they were. Once there is one, both are cleared,
    // the attacker's own included.
    EnemyUtil::UpdateMovementOffsets();
    EXPECT_EQ(first->movementOffset, Vector3(1, 0, 0));
    EXPECT_EQ(second->movementOffset, Vector3(0, 0, 2));
    EnemyManager::Instance().activeEnemy = second;
    EnemyUtil::UpdateMovementOffsets();
    EXPECT_EQ(first->movementOffset, Vector3::ZERO);
    EXPECT_EQ(second->movementOffset, Vector3::ZERO);
}

} // namespace
