// Flying shots of the gun and shotgun, the zapper's beam and the grabber's
// blade, in a level of one wall.
#include "Game/Assets/AssetManager.h"
#include "Game/Player/EnergyTransfer.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Game/Player/Weapon/Grabber.h"
#include "Game/Player/Weapon/Gun.h"
#include "Game/Player/Weapon/Shotgun.h"
#include "Game/Player/Weapon/Zapper.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Math/Math.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Random.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "tests/Game/Player/Weapon/WeaponTestSupport.h"
#include "tests/Support/AnimationDisc.h"
#include "tools/Builders/AnimationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using WeaponTest::RecordingListener;
using WeaponTest::WallAt;

// At the gun's 6 m/s one such step moves a shot 0.2 m, which sets how finely hits are tested
// below.
constexpr float FRAME = 1.0f / 30.0f;

class WeaponFlightTest : public WeaponTest::WeaponLevelTest
{
protected:
    void SetUp() override
    {
        WeaponLevelTest::SetUp();
        player = new Player();
        // The test of the returning blade compares the player's life before and after, so damage
        // has to be allowed.
        player->parameters.SetValue(PlayerParameters::PARAM_CAN_TAKE_DAMAGE, true);
    }
    void TearDown() override
    {
        delete player;
        WeaponLevelTest::TearDown();
    }
    // Steps the weapon until its shots are down or the time is up; the seconds taken.
    static float FlyOut(RangedWeapon& weapon, float dt, float limit = 5.0f)
    {
        float time = 0.0f;
        // The time limit keeps a shot that does not come down from hanging the test. The result is
        // a whole number of steps, so it can be off by up to one dt.
        while (weapon.CountActiveShots() > 0 && time < limit)
        {
            weapon.Update(dt);
            time += dt;
        }
        return time;
    }

    Player* player = nullptr;
    // Weapons are handed the address of this member. As part of the fixture it outlives the
    // weapons made inside a test body, and also the grabber of the derived fixture, which is
    // destroyed first.
    RecordingListener listener;
    SphereEnemy ghost;
};

// ---- Gun and shotgun --------------------------------------------------------------------------

TEST_F(WeaponFlightTest, AGunShotAtAWallEndsThereThoughAGhostStandsBehindIt)
{
    SetTriangles(WallAt(4.0f));
    ghost.SetPosition(Vector3(0, 0, 6));
    EnemyManager::Instance().activeEnemies = {&ghost};
    Gun gun;
    gun.RegisterRangedWeaponListener(&listener);
    // The ghost is even named as the target here, but it stands at 6, behind the wall at 4. The
    // wall is looked up during the launch and stored with the shot, so emptying the level in the
    // next line changes nothing.
    ASSERT_TRUE(gun.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, &ghost));
    SetTriangles({}); // geometry found at the launch counts, later changes do not
    FlyOut(gun, FRAME);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"level"}));
    ASSERT_EQ(listener.levelPoints.size(), 1u);
    EXPECT_NEAR(listener.levelPoints[0].z, 4.0f, 1e-3f);

    // A ghost reaching out of the wall is met in the step that also comes
    // within reach of the wall: the ghost is hit, and nothing else.
    listener.calls.clear();
    listener.entities.clear();
    SetTriangles(WallAt(4.0f));
    // With radius 1 the ghost's near side is at 3.7, in front of the wall at 4, although its
    // centre lies behind it.
    ghost.SetPosition(Vector3(0, 0, 4.7f));
    gun.shotCooldownTimer = 0.0f;
    ASSERT_TRUE(gun.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    // Makes sure the shot did store the wall. Without it, a hit on the ghost would say nothing
    // about which of the two goes first.
    ASSERT_TRUE(gun.GetShots()[0].levelHitOnEnd);
    SetTriangles({});
    FlyOut(gun, FRAME);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"ghost"}));
}

TEST_F(WeaponFlightTest, AShotFliesItsRangeAtItsSpeedAndAGhostOnTheWayIsHitOnce)
{
    Gun gun;
    gun.RegisterRangedWeaponListener(&listener);
    ASSERT_TRUE(gun.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    // A range of 10 m at 6 m/s takes 1.67 s. One frame of tolerance is needed because FlyOut
    // counts whole frames.
    EXPECT_NEAR(FlyOut(gun, FRAME), 10.0f / 6.0f, FRAME);
    EXPECT_TRUE(listener.calls.empty());
    // In steps of exactly half a metre the twentieth ends on the range and
    // the shot flies on; the twenty-first is past it.
    gun.shotSpeed = 5.0f;
    gun.shotCooldownTimer = 0.0f;
    ASSERT_TRUE(gun.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    int steps = 0;
    // The shot ends once its distance is greater than the range, not when it equals it. The cap of
    // 100 steps ends the loop should the shot keep flying.
    while (gun.CountActiveShots() > 0 && steps < 100)
    {
        gun.Update(0.1f);
        ++steps;
    }
    EXPECT_EQ(steps, 21);
    gun.shotSpeed = 6.0f;

    ghost.SetPosition(Vector3(0, 0, 3));
    EnemyManager::Instance().activeEnemies = {&ghost};
    gun.shotCooldownTimer = 0.0f;
    ASSERT_TRUE(gun.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    FlyOut(gun, FRAME);
    // One entry shows that the hit ended the shot: with radius 1 the ghost spans 2 m, ten frames
    // of flight, and a shot flying on would report it again.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"ghost"}));
    EXPECT_EQ(listener.entities, (std::vector<GhostEntity*>{&ghost}));
}

TEST_F(WeaponFlightTest, AHurtAndReflectSurfaceTurnsAShotBack)
{
    WorldTest::TestCollision collision;
    collision.SetHurtHit(Vector3(0, 0, 3));
    // The bounce is random. The fixed seed makes it repeatable and gives a tilt large enough to
    // measure the second angle; a change in how many random numbers are drawn may need another
    // seed.
    Random::Seed(5);
    for (bool shotgun : {false, true})
    {
        std::unique_ptr<RangedWeapon> weapon;
        if (shotgun)
        {
            auto pellets = std::make_unique<Shotgun>();
            pellets->spreadAngle = 0.0f; // every pellet meets the surface
            weapon = std::move(pellets);
        }
        else
            weapon = std::make_unique<Gun>();
        ASSERT_TRUE(weapon->LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
        RangedWeapon::Shot& shot = weapon->GetShots()[0];
        float nearest = 0.0f;
        // Follows the first shot for at most a second. Despite its name, nearest holds the largest
        // z reached, which is the closest the shot came to the surface at 3.
        for (int frame = 0; frame < 30 && shot.active; ++frame)
        {
            weapon->Update(FRAME);
            nearest = std::max(nearest, shot.position.z);
        }
        EXPECT_LT(shot.direction.z, -0.5f) << shotgun;
        EXPECT_LT(nearest, 3.0f) << "never through the surface " << shotgun;
        EXPECT_NEAR(shot.direction.Length(), 1.0f, 1e-4f);
        // Tilted off the way back by B (within half a radian), then turned
        // about it by A: the gun's A is 0.5 to 0.6, the pellet's within 0.5.
        const Vector3 d = shot.direction;
        // Straight back is -z, so -d.z is the cosine of the tilt. The min keeps a rounding just
        // above 1 from making acos return NaN.
        const float tilt = std::acos(std::min(1.0f, -d.z));
        EXPECT_LE(tilt, 0.5f + 1e-3f) << shotgun;
        ASSERT_GT(tilt, 0.05f) << "a seed with a visible tilt";
        // The turn is read from the sideways part of the direction: 0 when it lies along y,
        // growing towards x. With hardly any tilt that part is almost nothing and the angle means
        // little, hence the check on the tilt before it.
        const float turn = std::atan2(std::fabs(d.x), std::fabs(d.y));
        EXPECT_LE(turn, (shotgun ? 0.5f : 0.6f) + 1e-3f) << shotgun;
        // The pellet's turn may be as small as 0, so the lower bound of 0.5 is asked of the gun
        // alone.
        if (!shotgun)
        {
            EXPECT_GE(turn, 0.5f - 1e-3f);
        }
    }
}

TEST_F(WeaponFlightTest, ThePoolOfTwentyTwoHoldsThreeVolleysOfSeven)
{
    Shotgun shotgun;
    // Ten charges are more than the four volleys need, so the pool is the limit that is met and
    // not the magazine.
    shotgun.magazinSize = shotgun.currentMagazin = 10;
    for (int volley = 0; volley < 3; ++volley)
    {
        shotgun.shotCooldownTimer = 0.0f;
        ASSERT_TRUE(shotgun.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    }
    EXPECT_EQ(shotgun.CountActiveShots(), 21);
    shotgun.shotCooldownTimer = 0.0f;
    // 21 slots are taken and one is free. The launch still returns true with one pellet stored and
    // six dropped, so true does not mean that the whole volley flies.
    EXPECT_TRUE(shotgun.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    EXPECT_EQ(shotgun.CountActiveShots(), 22) << "the rest of the fourth volley is dropped";
}

TEST_F(WeaponFlightTest, EachPelletFindsItsOwnWallInTheVolleysTrianglesAndSpreadsWithinTheAngles)
{
    SetTriangles(WallAt(5.0f));
    Random::Seed(11);
    Shotgun shotgun;
    ASSERT_TRUE(shotgun.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    for (int i = 0; i < shotgun.numProjectiles; ++i)
    {
        // Nothing was fired before, so the volley is looked for in the first slots of the pool, in
        // order.
        const RangedWeapon::Shot& pellet = shotgun.GetShots()[i];
        ASSERT_TRUE(pellet.levelHitOnEnd) << i;
        // The z of the stored point is compared, not the distance flown. A slanted pellet flies
        // farther than 5 m, but its point still lies on the wall at z 5.
        EXPECT_NEAR(pellet.levelHitPosition.z, 5.0f, 1e-3f) << i;
        // The z part of a unit direction is the cosine of its angle to the shot. A wider angle
        // gives a smaller value, and the factor 1.2 leaves some room above the spread angle.
        EXPECT_GE(pellet.direction.z, std::cos(shotgun.spreadAngle * 1.2f)) << i;
    }
}

TEST_F(WeaponFlightTest, APelletTurnsUpToFifteenDegreesAboutYThenUpToHalfThatAboutZ)
{
    // Shot along z: the turn about z keeps the pellet's z part, cos a, and
    // turns its side part sin a by b out of the horizontal.
    const float a15 = 15.0f * Math::PI / 180.0f;
    const float b75 = 7.5f * Math::PI / 180.0f;
    float widestA = 0.0f, widestB = 0.0f;
    // Twenty seeds with seven pellets each give 140 directions, enough for the widest of them to
    // come near the limits that are checked after the loop.
    for (int seed = 1; seed <= 20; ++seed)
    {
        Random::Seed(seed);
        Shotgun shotgun;
        ASSERT_TRUE(shotgun.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
        for (int i = 0; i < shotgun.numProjectiles; ++i)
        {
            const Vector3 d = shotgun.GetShots()[i].direction;
            // Names the failing pellet in the output: 304 stands for seed 3, pellet 4.
            SCOPED_TRACE(seed * 100 + i);
            EXPECT_NEAR(d.Length(), 1.0f, 1e-5f);
            // The side is sin a and d.z is cos a, so atan2 of the two gives the first turn back,
            // whatever the second turn did to x and y.
            const float side = std::sqrt(d.x * d.x + d.y * d.y);
            const float a = std::atan2(side, d.z);
            EXPECT_LE(a, a15 + 1e-4f);
            // The second turn lifts the side part out of the horizontal, so the ratio of y to x
            // gives its angle. The floor of 1e-6 avoids a division by zero for a pellet flying
            // straight ahead.
            const float b = std::atan(std::fabs(d.y) / std::max(std::fabs(d.x), 1e-6f));
            // A pellet close to the axis has almost no side part, and rounding then dominates the
            // ratio. The limit is checked from 0.02 on, and the widest tilt is taken from 0.05 on.
            if (side > 0.02f)
            {
                EXPECT_LE(b, b75 + 1e-3f);
            }
            widestA = std::max(widestA, a);
            if (side > 0.05f)
                widestB = std::max(widestB, b);
        }
    }
    // The upper limits above would also pass for a fan that is far too narrow. These lower ones,
    // 13 of 15 degrees and 6 of 7.5, catch that.
    EXPECT_GT(widestA, 13.0f * Math::PI / 180.0f) << "the fan reaches near its 15 degrees";
    EXPECT_GT(widestB, 6.0f * Math::PI / 180.0f) << "and tilts near its 7.5";
}

// ---- Zapper -----------------------------------------------------------------------------------

TEST_F(WeaponFlightTest, TheBeamReachesItsRangeIntoEmptySpaceAndStopsAtTheNearestThing)
{
    Zapper zapper;
    zapper.RegisterRangedWeaponListener(&listener);
    ASSERT_TRUE(zapper.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    // The emitter's direction is not a unit vector: its length is the length of the beam. With
    // nothing in the way that is the full range, and no listener is told.
    EXPECT_FLOAT_EQ(zapper.emitter.dir.Length(), zapper.range);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(zapper.CountActiveShots(), 0) << "nothing flies";

    SetTriangles(WallAt(6.0f));
    ghost.SetPosition(Vector3(0, 0, 4));
    EnemyManager::Instance().activeEnemies = {&ghost};
    // No update runs between the launches, so the cooldown is cleared by hand or the next launch
    // would be refused.
    zapper.shotCooldownTimer = 0.0f;
    ASSERT_TRUE(zapper.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"ghost"})) << "the ghost is hit that frame";
    // The beam ends at the ghost's centre at 4, not at its surface at 3.
    EXPECT_NEAR(zapper.emitter.dir.Length(), 4.0f, 1e-3f);

    ghost.SetPosition(Vector3(0, 0, 8));
    zapper.shotCooldownTimer = 0.0f;
    ASSERT_TRUE(zapper.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    // The calls were not cleared, so the earlier ghost entry is still in the list and the last
    // entry is the one to look at.
    EXPECT_EQ(listener.calls.back(), "level");
    EXPECT_NEAR(zapper.emitter.dir.Length(), 6.0f, 1e-3f);
}

// ---- Grabber ----------------------------------------------------------------------------------

// The band's first inner node at time T with sway factor u (stretch 0).
Vector3 BandNode1(const Vector3& from, const Vector3& to, float T, float u)
{
    // Dividing by the length needs two different ends; with both at one point this would divide by
    // zero.
    const Vector3 dir = (to - from) * (1.0f / (to - from).Length());
    // At right angles to dir and lying flat. It has length one when dir is horizontal, as in the
    // throws along z that use it.
    const Vector3 perp(dir.z, 0.0f, -dir.x);
    // One third of the way along the line, plus a sway up, along and sideways. With u = 0 or T = 0
    // the sway vanishes and the node lies on the straight line, so u carries the slack of the
    // band: 1 when it hangs free, 0 when it is held taut.
    return from + (to - from) * (1.0f / 3.0f) + Vector3::Y_AXIS * (0.7f * u * std::sin(4 * T) * std::sin(3 * T)) +
           dir * (0.2f * u * std::sin(1.2f * T) * std::sin(1.5f * T)) +
           perp * (0.7f * u * std::sin(2.5f * T) * std::sin(2.2f * T));
}

class GrabberTest : public WeaponFlightTest
{
protected:
    void SetUp() override
    {
        WeaponFlightTest::SetUp();
        grabber.RegisterRangedWeaponListener(&listener);
    }
    // Steps until the blade is back or the time is up.
    void FlyBack(float dt, int frames = 200)
    {
        // Stops at the idle state, so a test can read the blade as it landed. The number of frames
        // bounds a return that does not end.
        for (int i = 0; i < frames && grabber.state != Grabber::STATE_IDLE; ++i)
            grabber.Update(dt);
    }

    // Built together with the fixture, so before SetUp makes the level and the player, and
    // destroyed after TearDown has deleted them. A test that needs the blade's model has to build
    // a Grabber of its own.
    Grabber grabber;
};

TEST_F(GrabberTest, AnAtOnceReleasedThrowStillFliesAMinimumTime)
{
    ASSERT_TRUE(grabber.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    // The button is let go before the first step. The release has to be remembered until the
    // minimum time is over: six steps of 0.05 s make just 0.3 s and the blade still flies out, the
    // seventh turns it back.
    grabber.EndAttackControl();
    for (int frame = 0; frame < 6; ++frame)
        grabber.Update(0.05f);
    EXPECT_EQ(grabber.state, Grabber::STATE_FLYING_FORWARD) << "0.3 s";
    grabber.Update(0.05f);
    EXPECT_EQ(grabber.state, Grabber::STATE_FLYING_BACKWARD);
    // With the cooldown cleared, the refusal can come from the flying state alone.
    grabber.shotCooldownTimer = 0.0f;
    EXPECT_FALSE(grabber.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr)) << "one throw at a time";
    EXPECT_EQ(grabber.state, Grabber::STATE_FLYING_BACKWARD);

    // Back in the hand, a cooling or empty weapon throws nothing either.
    grabber.EndShot();
    // The blade is idle now, so this time the cooldown is what refuses the throw. A refused launch
    // must leave the state idle.
    grabber.shotCooldownTimer = 0.5f;
    EXPECT_FALSE(grabber.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr)) << "cooling";
    EXPECT_EQ(grabber.state, Grabber::STATE_IDLE);
}

TEST_F(GrabberTest, ItStartsInTheHandWithTheBladesDefaultsAndGlowsByTheFourthSystem)
{
    EXPECT_EQ(grabber.state, Grabber::STATE_IDLE);
    EXPECT_FALSE(grabber.hit);
    EXPECT_FALSE(grabber.shouldEnd);
    EXPECT_FALSE(grabber.doDamageOnReturn);
    EXPECT_FLOAT_EQ(grabber.maxRange, 7.0f);
    EXPECT_FLOAT_EQ(grabber.minimumHitRange, 0.5f);
    EXPECT_FLOAT_EQ(grabber.minimumFlyingTime, 0.3f);
    EXPECT_FLOAT_EQ(grabber.flyingBackSpeed, 30.0f);
    EXPECT_EQ(grabber.glowEffect, MultiParticleSystemEffects::EFFECT_GRABBER);
    // The index counts from 0: the trail, two hits and the muzzle flash take 0 to 3. A system put
    // in before the glow would shift this number.
    EXPECT_EQ(grabber.glowEffectIndex, 4u) << "the glow after the trail, two hits and the muzzle flash";
}

TEST_F(GrabberTest, NothingIsCaughtInTheFirstHalfMetreButAGhostFartherOnIs)
{
    // With radius 0.2 this ghost spans 0.1 to 0.5 m and lies inside the minimum hit range. At the
    // usual radius of 1 it would reach out to 1.3 m and could be caught beyond that range.
    SphereEnemy near;
    near.SetPosition(Vector3(0, 0, 0.3f));
    near.radius = 0.2f;
    ghost.SetPosition(Vector3(0, 0, 2.0f));
    ghost.radius = 0.2f;
    ghost.SetName("Farmer");
    EnemyManager::Instance().activeEnemies = {&near, &ghost};
    // The account is shared by the whole program. It is emptied and switched on just for the
    // flight, its events are copied, and it is switched off and emptied again so that nothing is
    // left for other tests.
    RunAccount& account = RunAccount::Instance();
    account.Reset();
    account.Enable(true);
    ASSERT_TRUE(grabber.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    for (int frame = 0; frame < 20 && grabber.state == Grabber::STATE_FLYING_FORWARD; ++frame)
        grabber.Update(0.05f);
    std::vector<RunAccount::Event> told = account.GetEvents();
    account.Enable(false);
    account.Reset();
    // Keeps the entries that start with "grabber ". Calling rfind with position 0 compares at the
    // start of the text alone, so the word farther inside an entry does not count.
    std::erase_if(told, [](const RunAccount::Event& event) { return event.what.rfind("grabber ", 0) != 0; });
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].what, "grabber thrown at (0.00, 0.00, 0.00)");
    EXPECT_EQ(told[1].what, "grabber caught Farmer at (0.00, 0.00, 2.00)");
    EXPECT_EQ(grabber.state, Grabber::STATE_GRABBED);
    EXPECT_EQ(listener.entities, (std::vector<GhostEntity*>{&ghost}));
    EXPECT_EQ(grabber.grabbedEntity.Get(), &ghost);
    // Moves the held ghost to see that the blade follows it on the next update and does not stay
    // where it made the catch.
    ghost.SetPosition(Vector3(1, 0, 2));
    grabber.Update(0.05f);
    EXPECT_EQ(grabber.controlledShot.position, ghost.GetPosition()) << "the blade sits on the held ghost";
}

TEST_F(GrabberTest, BossesAndRippableElementsTurnTheBladeBack)
{
    ghost.SetPosition(Vector3(0, 0, 2.0f));
    ghost.type = EnemySettings::ENEMY_PASSBOSS;
    EnemyManager::Instance().activeEnemies = {&ghost};
    ASSERT_TRUE(grabber.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    for (int frame = 0; frame < 20 && grabber.state == Grabber::STATE_FLYING_FORWARD; ++frame)
        grabber.Update(0.05f);
    EXPECT_EQ(grabber.state, Grabber::STATE_FLYING_BACKWARD);
    // Brings the blade home first, because a second throw is refused while the first is in the
    // air.
    FlyBack(0.05f);

    EnemyManager::Instance().activeEnemies.clear();
    WeaponTest::TestRippable element(Vector3(0, 0, 2.0f));
    grabber.shotCooldownTimer = 0.0f;
    ASSERT_TRUE(grabber.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    for (int frame = 0; frame < 20 && grabber.state == Grabber::STATE_FLYING_FORWARD; ++frame)
        grabber.Update(0.05f);
    EXPECT_EQ(grabber.state, Grabber::STATE_FLYING_BACKWARD);
    // Neither the boss nor the element was reported to the listener, so turning back here does not
    // count as a hit.
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(GrabberTest, TheBladeReturnsAtThirtyMetresASecondAndEndsWithinAMetreOfTheTip)
{
    grabber.shotSpeed = 60.0f;
    ASSERT_TRUE(grabber.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    grabber.Update(0.1f);
    grabber.Update(0.1f); // 6 m out
    grabber.EndAttackControl();
    grabber.Update(0.1f); // turns back after the minimum time
    grabber.Update(0.1f);
    ASSERT_EQ(grabber.state, Grabber::STATE_FLYING_BACKWARD);
    // The return runs along z, so the difference in z over one step gives the speed: 30 m/s x 0.05
    // s = 1.5 m. The throw's own speed of 60 does not matter on the way back.
    const float before = grabber.controlledShot.position.z;
    grabber.Update(0.05f);
    EXPECT_NEAR(before - grabber.controlledShot.position.z, 1.5f, 1e-4f);
    FlyBack(0.05f);
    EXPECT_EQ(grabber.state, Grabber::STATE_IDLE);
    EXPECT_FALSE(grabber.controlledShot.active);
    EXPECT_LT((grabber.controlledShot.position - grabber.GetTipPosition()).Length(), 1.0f);
}

TEST_F(GrabberTest, TheBandIsHeldStillByTheSquareOfTheBladesShareOfSevenMetres)
{
    // The band's inner node sways by (1 - tension): from its sway a fifth of
    // a second after the grabber asked for the tension, the tension is read.
    for (const float flight : {0.3f, 0.5f})
    {
        SCOPED_TRACE(flight);
        // Declared before the grabber that points to it, so that the band is destroyed after it.
        EnergyTransfer band;
        Grabber thrown;
        thrown.energyTransfer = &band;
        thrown.shotSpeed = 10.0f;
        ASSERT_TRUE(thrown.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
        thrown.Update(flight);
        ASSERT_EQ(thrown.state, Grabber::STATE_FLYING_FORWARD);
        const Vector3 blade = thrown.controlledShot.position;
        const Vector3 tip = thrown.GetTipPosition();
        // The tension is the square of this share and the sway is what remains. At 3.5 m the share
        // is 0.5, the tension 0.25 and the sway 0.75, so the band stays loose near the hand and
        // tightens quickly towards 7 m.
        const float share = (blade - tip).Length() / 7.0f;
        ASSERT_LT(share, 1.0f);
        // A step of no time leaves the blade where it was measured, so the tension belongs to the
        // same distance as the expected node.
        thrown.Update(0.0f); // asks for the tension at this distance
        band.Update(0.2f);   // over its 0.2 s
        // The band has been updated once, by 0.2 s, so 0.2 is also the time in its sway.
        const Vector3 expected = BandNode1(blade, tip, 0.2f, 1.0f - share * share);
        const Vector3 node = band.GetSpline().GetNodePosition(1);
        EXPECT_NEAR(node.x, expected.x, 1e-4f);
        EXPECT_NEAR(node.y, expected.y, 1e-4f);
        EXPECT_NEAR(node.z, expected.z, 1e-4f);
    }
}

TEST_F(GrabberTest, ItsOwnKeysFollowTheBaseKeysInItsSection)
{
    // The text writes the last key with a double m, and its 1.5 is expected in minimumHitRange.
    // That spelling is part of the settings format, and correcting it on the reading side would
    // lose the value from existing files.
    SerializationTest::StringFile file("[Grabber] \"Unknown\"\n{\n[RangedWeapon] \"Unknown\"\n{\n\"Range\" 12\n}\n"
                                       "\"flyingBackSpeed\" 20\n\"minimumFlyingTime\" 0.6\n"
                                       "\"mminimumHitRange\" 1.5\n}\n");
    AsciiSerializer reader(&file, false);
    grabber.Serialize(&reader, "Weapon Grabber");
    EXPECT_FLOAT_EQ(grabber.range, 12.0f);
    EXPECT_FLOAT_EQ(grabber.flyingBackSpeed, 20.0f);
    EXPECT_FLOAT_EQ(grabber.minimumFlyingTime, 0.6f);
    EXPECT_FLOAT_EQ(grabber.minimumHitRange, 1.5f);
    EXPECT_FLOAT_EQ(grabber.maxRange, 7.0f) << "not a setting";
}

TEST_F(GrabberTest, TheBladeTurnsBackAtTheWallFoundAtLaunchAndAtItsFullRange)
{
    // A wall 3 m ahead: the step that passes within reach of its point turns back.
    SetTriangles(WallAt(3.0f));
    grabber.shotSpeed = 10.0f;
    ASSERT_TRUE(grabber.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    // The wall is stored with the throw, as for the gun's shots, so the steps below are measured
    // against this point.
    ASSERT_TRUE(grabber.controlledShot.levelHitOnEnd);
    EXPECT_NEAR(grabber.controlledShot.levelHitPosition.z, 3.0f, 1e-3f);
    grabber.Update(0.1f);
    grabber.Update(0.1f);
    EXPECT_EQ(grabber.state, Grabber::STATE_FLYING_FORWARD) << "2 m out";
    grabber.Update(0.1f); // 2 .. 3 m: reaches the wall
    EXPECT_EQ(grabber.state, Grabber::STATE_FLYING_BACKWARD);
    FlyBack(0.05f);

    // No wall: the range of 10 m ends the flight after just over a second.
    SetTriangles({});
    grabber.shotCooldownTimer = 0.0f;
    ASSERT_TRUE(grabber.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    ASSERT_FALSE(grabber.controlledShot.levelHitOnEnd);
    // Ten steps of 1 m end exactly on the range, which still counts as inside. The half metre of
    // the next step goes past it and turns the blade back at 10.5.
    for (int frame = 0; frame < 10; ++frame)
        grabber.Update(0.1f);
    EXPECT_EQ(grabber.state, Grabber::STATE_FLYING_FORWARD) << "10 m: not beyond";
    // Switched on this late, the account does not contain the throw itself, and the single event
    // expected below is the turn at the range.
    RunAccount& account = RunAccount::Instance();
    account.Reset();
    account.Enable(true);
    grabber.Update(0.05f);
    std::vector<RunAccount::Event> told = account.GetEvents();
    account.Enable(false);
    account.Reset();
    EXPECT_EQ(grabber.state, Grabber::STATE_FLYING_BACKWARD);
    std::erase_if(told, [](const RunAccount::Event& event) { return event.what.rfind("grabber ", 0) != 0; });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].what, "grabber out of range at (0.00, 0.00, 10.50)");
}

TEST_F(GrabberTest, TheBandRipsFromTheLaunchRelaxesOnTheWayBackAndStopsInTheHand)
{
    EnergyTransfer band;
    grabber.energyTransfer = &band;
    ASSERT_TRUE(grabber.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    EXPECT_FLOAT_EQ(band.GetIntensity(), 1.0f) << "at once";
    EXPECT_TRUE(grabber.controlledShot.active);
    EXPECT_TRUE(band.GetSpline().GetNodePosition(0) == Vector3::ZERO);
    // To the weapon's model a hundredth ahead along the throw.
    const Vector3 hand = grabber.gunModel != nullptr ? grabber.gunModel->GetPosition() : Vector3::ZERO;
    EXPECT_NEAR((band.GetSpline().GetNodePosition(3) - (hand + Vector3::Z_AXIS * 0.01f)).Length(), 0.0f, 1e-6f);
    grabber.DoDamageOnReturn(true);
    EXPECT_TRUE(band.doDamage);
    // Half a second at 6 m/s carries the blade 3 m. The band's end is set before the blade moves,
    // so it trails the blade by one step, those 3 m.
    grabber.Update(0.5f);
    EXPECT_NEAR((band.GetSpline().GetNodePosition(0) - (grabber.controlledShot.position - Vector3::Z_AXIS * 3.0f))
                    .Length(),
                0.0f, 1e-5f)
        << "from the blade before its step";
    // Held taut and still, as a grabbing enemy would.
    band.Pull(0.0f);
    band.SetTension(1.0f, 0.0f);
    grabber.EndAttackControl();
    // The minimum time has already passed with the first half second, so the release takes effect
    // within this step.
    grabber.Update(0.2f);
    ASSERT_EQ(grabber.state, Grabber::STATE_FLYING_BACKWARD);
    // On the way back the band is let go within 0.1 s: a free band sways.
    grabber.Update(0.0f);
    // This is the band's first update, so its sway time is 0.1. A sway of 1 in the expected node
    // means that nothing is left of the full tension set above.
    band.Update(0.1f);
    const Vector3 node = band.GetSpline().GetNodePosition(1);
    const Vector3 free = BandNode1(grabber.controlledShot.position, grabber.GetTipPosition(), 0.1f, 1.0f);
    EXPECT_NEAR((node - free).Length(), 0.0f, 1e-4f);
    FlyBack(0.05f);
    ASSERT_EQ(grabber.state, Grabber::STATE_IDLE);
    EXPECT_FALSE(band.doDamage);
    EXPECT_FALSE(grabber.hit);
    EXPECT_FALSE(grabber.shouldEnd);
    EXPECT_FALSE(grabber.controlledShot.active);
    // Landing does not cut the band off but starts its fade: half of the 0.3 s leaves an intensity
    // of 0.5, the other half brings it to 0.
    band.Update(0.15f);
    EXPECT_NEAR(band.GetIntensity(), 0.5f, 1e-4f) << "fading out over 0.3 s";
    band.Update(0.15f);
    EXPECT_FLOAT_EQ(band.GetIntensity(), 0.0f);
}

// After both steps the blade is about 4.5 m out, while one step back covers 7.5 m. Checking the
// distance to the tip after the move would not be enough: the blade would jump over that metre and
// back again, so a step that reaches past the hand has to end the flight too.
TEST_F(GrabberTest, AtFewFramesASecondTheBladeStillLandsInTheHand)
{
    ASSERT_TRUE(grabber.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    grabber.Update(0.5f); // 3 m out
    grabber.EndAttackControl();
    grabber.Update(0.25f);
    FlyBack(0.25f, 3); // 7.5 m a frame: it would fly past the hand
    EXPECT_EQ(grabber.state, Grabber::STATE_IDLE);
}

TEST_F(GrabberTest, AReturningBladeSetToHurtHitsThePlayerOnce)
{
    ASSERT_TRUE(grabber.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    grabber.Update(0.2f);
    grabber.DoDamageOnReturn(true);
    grabber.EndAttackControl();
    const float life = player->currentLife;
    FlyBack(0.05f);
    // The hit clears the request, so it holds for one return. The second throw below does not ask
    // again, and the player's life stays as it is.
    EXPECT_FALSE(grabber.doDamageOnReturn);
    EXPECT_NEAR(player->currentLife, life - grabber.hitDoDamage, 1e-6f);
    // The state machine has not been updated since, so the hit shows as the next state and its
    // switch information, not yet as the current one.
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_HIT);
    const auto* hit = dynamic_cast<const PlayerHitSwitchInfo*>(player->stateMachine->nextSwitchInfo);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->hitType, Player::HITTYPE_MELEE_LIGHT);
    grabber.shotCooldownTimer = 0.0f;
    ASSERT_TRUE(grabber.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    grabber.EndAttackControl();
    FlyBack(0.05f);
    EXPECT_NEAR(player->currentLife, life - grabber.hitDoDamage, 1e-6f) << "once";
}

TEST_F(GrabberTest, TheFlyingBladeIsDrawnWhereItFlies)
{
    AnimationDisc disc;
    // The destructor shuts the asset manager down even when an ASSERT leaves the test early. Its
    // place matters too: locals are destroyed in reverse order, so the grabber goes first, then
    // the assets, then the disc.
    struct Assets
    {
        Assets() { AssetManager::Instance().Init(); }
        ~Assets() { AssetManager::Instance().Exit(); }
    } assets;
    disc.Put("Data/Wii/Props/Meshes/Weapon_Ice_Axe_Nr_03.gr2", AnimationFixtures::RigModel());
    // The fixture's grabber was built before the model was on the disc, so this test makes a new
    // one that finds it.
    Grabber thrown;
    ASSERT_NE(thrown.gunModel, nullptr);
    thrown.shotSpeed = 10.0f;
    ASSERT_TRUE(thrown.LaunchAttack(true, Vector3(1, 0, 0), Vector3::X_AXIS, nullptr));
    thrown.Update(0.3f); // 3 m on
    const Vector3 blade = thrown.controlledShot.position;
    // The throw starts at x 1 and flies 0.3 s at 10 m/s, which brings it to x 4. Start and
    // direction differ from the other tests, so a model left at the origin would be noticed.
    ASSERT_NEAR((blade - Vector3(4, 0, 0)).Length(), 0.0f, 1e-4f);
    thrown.RenderShots(nullptr);
    EXPECT_NEAR((thrown.gunModel->GetPosition() - blade).Length(), 0.0f, 1e-4f);
}

TEST_F(GrabberTest, AHeldGhostDeletedMidHoldLeavesNoneBehind)
{
    // Made on the heap so that it can be deleted while the blade still holds it.
    auto* doomed = new SphereEnemy();
    doomed->SetPosition(Vector3(0, 0, 2.0f));
    EnemyManager::Instance().activeEnemies = {doomed};
    ASSERT_TRUE(grabber.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    for (int frame = 0; frame < 20 && grabber.state == Grabber::STATE_FLYING_FORWARD; ++frame)
        grabber.Update(0.05f);
    ASSERT_EQ(grabber.state, Grabber::STATE_GRABBED);
    // The list holds plain pointers, so the ghost has to leave it before it is deleted. The
    // grabber needs no such step, since its own reference turns null by itself.
    EnemyManager::Instance().activeEnemies.clear();
    delete doomed;
    EXPECT_EQ(grabber.grabbedEntity.Get(), nullptr);
    grabber.Update(0.05f); // no read of the deleted ghost
    // Losing the held ghost does not send the blade back. It stays in the grabbed state, so
    // whoever deletes a held ghost cannot count on the throw ending by that.
    EXPECT_EQ(grabber.state, Grabber::STATE_GRABBED);
}

} // namespace
