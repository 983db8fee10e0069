// Bird swarms: one boid pulled to the group with a pull that swells and
// shrinks by a quarter every 4 pi s, speeds within their limits, avoidance
// only of neighbours ahead and not on top, an empty flock doing nothing, a
// negative count read as none, and at most MAX_ANIMS new flaps a frame.
#include "Game/GameElements/Boid.h"
#include "Game/GameElements/BoidGroup.h"

#include "Game/Assets/AssetManager.h"
#include "Game/Character/CharacterManager.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Random.h"
#include "tests/Game/GameElements/AmbientModels.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

class BoidGroupTest : public ::testing::Test
{
protected:
    BoidGroupTest() { Random::Seed(11); }

    // A flock of n birds without models, still, the group at the origin.
    static void Flock(BoidGroup& group, int n)
    {
        group.count = n;
        group.Reset();
        for (Boid* boid : group.GetBoids())
            boid->velocity = Vector3::ZERO;
    }

    // Reads into the group the level data of a group asking for `count` birds.
    static void ReadCount(BoidGroup& group, int count)
    {
        SerializationTest::StringFile file;
        {
            BoidGroup source;
            source.count = count;
            AsciiSerializer writer(&file, true);
            source.Serialize(&writer, "Birds");
        }
        SerializationTest::StringFile readFrom(file.text);
        AsciiSerializer reader(&readFrom, false);
        group.Serialize(&reader, "Birds");
    }

    ScopedReportCapture quiet; // no model or flap on this disc
};

TEST_F(BoidGroupTest, OneBoidIsPulledToTheGroupByAPullThatSwellsAndShrinksByAQuarter)
{
    BoidGroup group;
    group.SWARM_DIRECTION_FACTOR = 0.0f; // its own heading aside
    group.MAX_SPEED = 100.0f;
    Flock(group, 1);
    Boid& boid = *group.GetBoids()[0];
    const float dt = 0.01f;
    struct Case
    {
        float time;
        float wobble;
    };
    const Case cases[] = {{Math::PI, 1.25f}, {3.0f * Math::PI, 0.75f}, {5.0f * Math::PI, 1.25f}, {4.0f * Math::PI, 1.0f}};
    for (const Case& c : cases)
    {
        boid.SetPosition(Vector3(10, 0, 0));
        boid.velocity = Vector3::ZERO;
        group.totalTime = c.time - dt;
        group.Update(dt);
        EXPECT_NEAR(boid.velocity.x, -10.0f * 0.07f * c.wobble * dt, 1e-5f) << c.time;
        EXPECT_NEAR(boid.velocity.y, 0.0f, 1e-6f);
        EXPECT_NEAR(boid.velocity.z, 0.0f, 1e-6f);
    }
}

TEST_F(BoidGroupTest, NoBoidClimbsSinksOrFliesFasterThanItsLimits)
{
    BoidGroup group;
    group.GROUP_TARGET_FACTOR = 3.0f; // a strong pull
    group.count = 12;
    group.Reset();
    for (int frame = 0; frame < 200; ++frame)
    {
        group.Update(0.1f);
        for (const Boid* boid : group.GetBoids())
        {
            ASSERT_LE(std::fabs(boid->velocity.y), group.MAX_Y_VELOCITY + 1e-5f) << frame;
            ASSERT_LE(boid->velocity.Length(), group.MAX_SPEED + 1e-4f) << frame;
        }
    }
    EXPECT_FLOAT_EQ(group.GetDistance(3, 5), group.GetDistance(5, 3));
    EXPECT_FLOAT_EQ(group.GetDistance(4, 4), 0.0f);
}

TEST_F(BoidGroupTest, OnlyNeighboursAheadAndNotOnTopAreAvoided)
{
    struct Case
    {
        Vector3 other;
        float avoidX; // the first boid's sideways push
    };
    // The last is ahead but nearer than a tenth.
    const Case cases[] = {
        {{1, 0, 1}, -1.0f}, {{1, 0, -1}, 0.0f}, {{0.05f, 0, 0.05f}, 0.0f}, {{0.03f, 0, 0.08f}, 0.0f}};
    for (const Case& c : cases)
    {
        BoidGroup group;
        group.SWARM_TARGET_FACTOR = 0.0f;
        group.GROUP_TARGET_FACTOR = 0.0f;
        group.SWARM_DIRECTION_FACTOR = 0.0f;
        Flock(group, 2);
        Boid& first = *group.GetBoids()[0];
        Boid& second = *group.GetBoids()[1];
        first.SetPosition(Vector3::ZERO);
        second.SetPosition(c.other);
        first.SetRotation(Quaternion::IDENTITY); // both head along +Z
        second.SetRotation(Quaternion::IDENTITY);
        group.Update(1.0f);
        EXPECT_NEAR(first.velocity.x, c.avoidX, 1e-5f) << c.other.x << " " << c.other.z;
    }
}

// Each bird steers toward the flock's centre and heading as they stand when
// its turn comes: the birds before it in the list have already moved.
TEST_F(BoidGroupTest, ABirdSteersByTheFlocksCentreAndHeadingWithTheBirdsBeforeItMoved)
{
    BoidGroup group;
    group.GROUP_TARGET_FACTOR = 0.0f;
    Flock(group, 2);
    Boid& first = *group.GetBoids()[0];
    Boid& second = *group.GetBoids()[1];
    first.SetPosition(Vector3::ZERO);
    second.SetPosition(Vector3(4, 0, 0)); // in the swarm, beyond the collision radius
    first.SetRotation(Quaternion::IDENTITY); // both head along +Z
    second.SetRotation(Quaternion::IDENTITY);
    group.Update(1.0f);
    // The centre 2 to the side (0.2 of it), the heading +Z (0.3 of it).
    EXPECT_NEAR((first.velocity - Vector3(0.4f, 0, 0.3f)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((first.GetPosition() - Vector3(0.4f, 0, 0.3f)).Length(), 0.0f, 1e-5f);
    // The second sees the first at (0.4, 0, 0.3) heading (0.8, 0, 0.6).
    EXPECT_NEAR((second.velocity - Vector3(-0.24f, 0, 0.27f)).Length(), 0.0f, 1e-5f);
}

// The flock is laid out from the generator in a fixed order per bird: the
// spot (x, y, z), the turn (about X, Y, Z), then the shade.
TEST_F(BoidGroupTest, EachBirdStartsAtItsDrawnSpotHeadingAndShadeInTheDrawingOrder)
{
    BoidGroup group;
    group.SetPosition(Vector3(10, 5, 0));
    group.fromColor = Color(0.2f, 0.4f, 0.6f, 0.5f);
    group.toColor = Color(1.0f, 0.8f, 0.0f, 0.5f);
    group.count = 2;
    Random::Seed(21);
    group.Reset();
    Random::Seed(21);
    for (const Boid* boid : group.GetBoids())
    {
        const float x = 20.0f * (2.0f * Random::Unit() - 1.0f);
        const float y = 5.0f * (2.0f * Random::Unit() - 1.0f);
        const float z = 20.0f * (2.0f * Random::Unit() - 1.0f);
        EXPECT_NEAR((boid->GetPosition() - Vector3(10.0f + x, 5.0f + y, z)).Length(), 0.0f, 1e-4f);
        const float ax = Math::PI * Random::Unit();
        const float ay = Random::Unit() - 0.5f;
        const float az = Math::PI * Random::Unit();
        const Quaternion rotation(Matrix3::CreateRotation(ax, ay, az));
        EXPECT_NEAR(std::fabs(boid->GetRotation().DotProduct(rotation)), 1.0f, 1e-5f);
        EXPECT_NEAR((boid->velocity - rotation.GetLookVector()).Length(), 0.0f, 1e-5f);
        const float u = Random::Unit();
        EXPECT_NEAR(boid->color.red, 0.2f + 0.8f * u, 1e-5f);
        EXPECT_NEAR(boid->color.green, 0.4f + 0.4f * u, 1e-5f);
        EXPECT_NEAR(boid->color.blue, 0.6f - 0.6f * u, 1e-5f);
        EXPECT_EQ(boid->color.alpha, 1.0f);
    }
}

TEST_F(BoidGroupTest, ABoidTurningStraightBackTurnsHalfAboutY)
{
    BoidGroup group;
    group.SWARM_DIRECTION_FACTOR = 0.0f;
    group.MAX_SPEED = 100.0f;
    Flock(group, 1);
    Boid& boid = *group.GetBoids()[0];
    boid.SetPosition(Vector3(0, 0, 10)); // the pull heads along -Z
    group.Update(0.1f);
    const Vector3 look = boid.GetRotation().GetLookVector();
    EXPECT_NEAR(look.z, -1.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(look.x));
}

TEST_F(BoidGroupTest, AnEmptyFlockSteersDrawsAndPicksNothingAndANegativeCountReadsAsNone)
{
    BoidGroup group;
    ReadCount(group, -4);
    EXPECT_EQ(group.count, 0);
    EXPECT_TRUE(group.GetBoids().empty());
    Random::Seed(3);
    group.Update(0.1f);
    group.Render();
    const int next = Random::Int();
    Random::Seed(3);
    EXPECT_EQ(Random::Int(), next) << "no random pick";
}

// A count up to the cap is read as it stands; one more is capped and said.
TEST_F(BoidGroupTest, ACountAboveTheCapIsCappedAndReportedAndTheCapItselfIsNot)
{
    constexpr int cap = 256;
    for (const int asked : {cap, cap + 1})
    {
        ScopedReportCapture reports;
        BoidGroup group;
        ReadCount(group, asked);
        EXPECT_EQ(group.count, cap) << asked;
        EXPECT_EQ(group.GetBoids().size(), static_cast<size_t>(cap));
        EXPECT_EQ(reports.Contains("birds asked for"), asked > cap) << asked;
        EXPECT_EQ(reports.Contains("257 birds asked for, 256 fly"), asked > cap) << asked;
    }
}

// The account tells where a flock is built to circle and, once it flies,
// each new spot it leaves for; a spot set again, or set before any bird
// exists, is no take-off.
TEST_F(BoidGroupTest, TheAccountTellsWhereTheFlockCirclesAndWhenItTakesOff)
{
    RunAccount& account = RunAccount::Instance();
    account.Reset();
    account.Enable(true);
    BoidGroup group;
    group.SetName("Vultures");
    group.SetPosition(Vector3(1, 2, 3)); // no flock yet
    group.count = 3;
    group.Reset();
    group.SetPosition(Vector3(1, 2, 3)); // the same spot
    group.SetPosition(Vector3(-4, 20.5f, 6));
    std::vector<std::string> lines;
    for (const RunAccount::Event& event : account.GetEvents())
        lines.push_back(event.what);
    account.Enable(false);
    account.Reset();
    EXPECT_EQ(lines, (std::vector<std::string>{"birds Vultures: 3 circle (1.0, 2.0, 3.0)",
                                               "birds Vultures: 3 take off for (-4.0, 20.5, 6.0)"}));
}

class BoidFlapTest : public BoidGroupTest
{
protected:
    BoidFlapTest()
    {
        AssetManager::Instance().Init();
        AmbientModels::PutVulture(disc);
    }
    ~BoidFlapTest() override
    {
        CharacterManager::Instance().Reset();
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
    }

    AnimationDisc disc;
};

TEST_F(BoidFlapTest, AtMostMaxAnimsNewFlapsStartAFrameAndPlayingFlapsAreNotRestarted)
{
    BoidGroup group;
    group.count = 6;
    group.Reset();
    ASSERT_EQ(group.GetBoids().size(), 6u);
    ASSERT_NE(group.GetBoids()[0]->GetModel(), nullptr);
    group.Update(0.01f);
    const int first = group.GetFlapsStarted();
    EXPECT_GE(first, 1);
    EXPECT_LE(first, group.MAX_ANIMS);
    int flapping = 0;
    for (const Boid* boid : group.GetBoids())
        flapping += boid->IsAnimating() ? 1 : 0;
    EXPECT_EQ(flapping, first);
    group.Update(0.01f);
    EXPECT_LE(group.GetFlapsStarted(), group.MAX_ANIMS - first) << "only the missing flaps start";
}

// Every level key comes back in its own field, and the flock is built for
// the count read around the spot read.
TEST_F(BoidGroupTest, EveryLevelKeyReadsBackIntoItsOwnField)
{
    SerializationTest::StringFile file;
    {
        BoidGroup source;
        source.SetPosition(Vector3(3, 40, -2));
        source.characterType = 7;
        source.animationName = String("<CP>/Characters/Enemies/Animations/crow/crow_flap.gr2");
        source.defaultPropAttributes = false;
        source.count = 3;
        source.fromColor = Color(0.1f, 0.2f, 0.3f, 1.0f);
        source.toColor = Color(0.9f, 0.8f, 0.7f, 1.0f);
        source.radius = 12;
        source.MAX_SPEED = 4.5f;
        source.SWARM_RADIUS = 6.5f;
        source.GROUP_TARGET_FACTOR = 0.075f;
        source.SWARM_TARGET_FACTOR = 0.25f;
        source.SWARM_DIRECTION_FACTOR = 0.35f;
        source.COLLISION_RADIUS = 2.5f;
        source.AVOIDANCE_FACTOR = 1.5f;
        source.MAX_Y_VELOCITY = 0.8f;
        source.MAX_ANIMS = 4;
        source.PERIOD_FACTOR = 0.45f;
        source.AMPLITUDE_FACTOR = 0.3f;
        AsciiSerializer writer(&file, true);
        source.Serialize(&writer, "Birds");
    }
    BoidGroup read;
    SerializationTest::StringFile readFrom(file.text);
    AsciiSerializer reader(&readFrom, false);
    read.Serialize(&reader, "Birds");
    EXPECT_EQ(read.GetPosition(), Vector3(3, 40, -2));
    EXPECT_EQ(read.characterType, 7);
    EXPECT_STREQ(read.animationName.c_str(), "<CP>/Characters/Enemies/Animations/crow/crow_flap.gr2");
    EXPECT_FALSE(read.defaultPropAttributes);
    EXPECT_EQ(read.count, 3);
    EXPECT_EQ(read.fromColor, Color(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(read.toColor, Color(0.9f, 0.8f, 0.7f, 1.0f));
    EXPECT_EQ(read.radius, 12);
    EXPECT_FLOAT_EQ(read.MAX_SPEED, 4.5f);
    EXPECT_FLOAT_EQ(read.SWARM_RADIUS, 6.5f);
    EXPECT_FLOAT_EQ(read.GROUP_TARGET_FACTOR, 0.075f);
    EXPECT_FLOAT_EQ(read.SWARM_TARGET_FACTOR, 0.25f);
    EXPECT_FLOAT_EQ(read.SWARM_DIRECTION_FACTOR, 0.35f);
    EXPECT_FLOAT_EQ(read.COLLISION_RADIUS, 2.5f);
    EXPECT_FLOAT_EQ(read.AVOIDANCE_FACTOR, 1.5f);
    EXPECT_FLOAT_EQ(read.MAX_Y_VELOCITY, 0.8f);
    EXPECT_EQ(read.MAX_ANIMS, 4);
    EXPECT_FLOAT_EQ(read.PERIOD_FACTOR, 0.45f);
    EXPECT_FLOAT_EQ(read.AMPLITUDE_FACTOR, 0.3f);
    ASSERT_EQ(read.GetBoids().size(), 3u);
    for (const Boid* boid : read.GetBoids())
    {
        const Vector3 offset = boid->GetPosition() - Vector3(3, 40, -2);
        EXPECT_LE(std::fabs(offset.x), 12.0f);
        EXPECT_LE(std::fabs(offset.y), 3.0f);
        EXPECT_LE(std::fabs(offset.z), 12.0f);
    }
}

// Three birds in one swarm, each with its own place and heading: each
// steers by the swarm's centre and mean heading as they stand at its turn,
// by its own pull to the group with its own wobble, and the avoidance of
// the last qualifying neighbour ahead.
TEST_F(BoidGroupTest, ThreeBirdsSteerByCentreHeadingPullAndAvoidanceEachWithItsOwnValues)
{
    BoidGroup group;
    group.SetPosition(Vector3(1, 2, 3));
    group.MAX_SPEED = 100.0f;
    group.MAX_Y_VELOCITY = 100.0f;
    group.SWARM_RADIUS = 6.0f;
    group.COLLISION_RADIUS = 2.5f;
    group.AVOIDANCE_FACTOR = 0.7f;
    group.SWARM_TARGET_FACTOR = 0.15f;
    group.GROUP_TARGET_FACTOR = 0.05f;
    group.SWARM_DIRECTION_FACTOR = 0.4f;
    group.PERIOD_FACTOR = 0.6f;
    group.AMPLITUDE_FACTOR = 0.2f;
    Flock(group, 3);
    const Vector3 starts[] = {{0, 0, 0}, {2, 0.5f, 1}, {-1, 1, 4}};
    const Quaternion turns[] = {Quaternion::IDENTITY, Quaternion(Vector3::Y_AXIS, 0.8f),
                                Quaternion(Vector3::X_AXIS, -0.3f)};
    const Vector3 velocities[] = {{0.5f, 0, 1}, {-0.25f, 0.1f, 0.75f}, {0, -0.2f, 1.5f}};
    std::vector<Boid*> boids = group.GetBoids();
    for (int i = 0; i < 3; ++i)
    {
        boids[i]->SetPosition(starts[i]);
        boids[i]->SetRotation(turns[i]);
        boids[i]->velocity = velocities[i];
    }
    group.totalTime = 0.3f;
    const float dt = 0.2f;
    // The expected step, written out from the rule with the table of the
    // frame's start and the positions and headings as each turn finds them.
    float table[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            table[i][j] = (starts[i] - starts[j]).Length();
    Vector3 position[3] = {starts[0], starts[1], starts[2]};
    Vector3 look[3] = {turns[0].GetLookVector(), turns[1].GetLookVector(), turns[2].GetLookVector()};
    Vector3 expectedVelocity[3];
    for (int i = 0; i < 3; ++i)
    {
        const Vector3 p = position[i];
        int neighbours = 0;
        Vector3 positionSum = Vector3::ZERO;
        Vector3 lookSum = Vector3::ZERO;
        Vector3 avoid = Vector3::ZERO;
        for (int j = 0; j < 3; ++j)
        {
            const float d = table[i][j];
            if (!(d < 6.0f))
                continue;
            ++neighbours;
            positionSum += position[j];
            lookSum += look[j];
            if (d > 0.1f && d < 2.5f)
            {
                const Vector3 diff = position[j] - p;
                const float ahead = diff.DotProduct(lookSum);
                if (ahead > 0.1f)
                    avoid = diff - lookSum * (ahead / lookSum.SquaredLength());
            }
        }
        const Vector3 centre = positionSum * (1.0f / static_cast<float>(neighbours));
        const Vector3 heading = lookSum * (1.0f / static_cast<float>(neighbours));
        const float wobble = 1.0f + 0.2f * std::sin(0.6f * (static_cast<float>(i) + 0.5f));
        const Vector3 steer = avoid * -0.7f + (centre - p) * 0.15f + (Vector3(1, 2, 3) - p) * (0.05f * wobble) +
                              heading * 0.4f;
        Vector3 v = velocities[i] + steer * dt;
        expectedVelocity[i] = v;
        Vector3 direction = v;
        direction.Normalize();
        look[i] = direction;
        position[i] = p + v * dt;
    }
    group.Update(dt);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR((boids[i]->velocity - expectedVelocity[i]).Length(), 0.0f, 1e-4f) << i;
        EXPECT_NEAR((boids[i]->GetPosition() - position[i]).Length(), 0.0f, 1e-4f) << i;
        EXPECT_NEAR((boids[i]->GetRotation().GetLookVector() - look[i]).Length(), 0.0f, 1e-4f) << i;
    }
    EXPECT_FLOAT_EQ(group.GetDistance(0, 1), table[0][1]);
    EXPECT_FLOAT_EQ(group.GetDistance(2, 1), table[2][1]);
}

} // namespace
