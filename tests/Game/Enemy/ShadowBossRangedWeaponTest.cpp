// The shadow boss's volley: seven shots gathered at the hand, launched in a
// fan of arcs to landing points scattered round the player, ending on the
// player, on the level or at the end of their range; their particle
// elements, the ranged-hit ring, the sounds and the keys.
#include "Game/Enemy/ShadowBossRangedWeapon.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Monk.h"
#include "Game/VisualFx/Shockwave.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Sound/SoundEngine.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace ShadowBossRangedWeaponTests
{
using Weapon = ShadowBossRangedWeapon;

// Counts the volley's ended shots as its scripts would see them.
class VolleyOwner : public Monk
{
public:
    // Overrides the monk's event handler to count first and then pass the event on unchanged, so
    // the owner still reacts as an ordinary monk and the tests get the tally for free.
    void OnEvent(const GameEvent& event) override
    {
        if (event.type == GameEvent::TYPE_ENEMY_SKILL_ACTION)
            ++shotsEnded;
        Monk::OnEvent(event);
    }
    int shotsEnded = 0;
};

// Fixture with a weapon, its owner at the origin and a shockwave the weapon sets off. The tests
// drive the weapon by hand through LaunchFrom and RunVolley instead of through the owner's states,
// so nothing but the weapon's own Update moves the shots.
class VolleyTest : public EnemyArena
{
protected:
    void SetUp() override
    {
        // The owner has to exist before the weapon, which takes it in its constructor together
        // with the address of the ring.
        owner = Spawn<VolleyOwner>(Vector3::ZERO);
        weapon = std::make_unique<Weapon>(owner, &ring);
        // Enough life for every shot of several volleys.
        player->currentMaximumLife = player->currentLife = 100.0f;
        // Twenty metres straight ahead is exactly the weapon's range; tests that need another
        // distance place the player again before launching.
        PlacePlayer(Vector3(0.0f, 0.0f, 20.0f));
    }
    // The seven shots prepared at the hand and launched at the player's chest, as the shoot states do.
    void LaunchFrom(const Vector3& hand)
    {
        // The positions are written after StartPrepare and with no Update before Launch, because
        // an Update while preparing would move the shots to where the owner is sensed. Launch then
        // takes shot 0's position as the start of the volley.
        weapon->StartPrepare();
        for (Shot& shot : weapon->shots)
            shot.position = hand;
        weapon->Launch(player->GetPosition() + Vector3(0.0f, 1.3f, 0.0f));
    }
    // Frames until the volley is over (at most the limit).
    int RunVolley(int limit = 600)
    {
        int frames = 0;
        // The loop ends when the last shot has ended and the weapon leaves its launched state. The
        // limit only keeps a volley that does not end from hanging the test, so a result equal to
        // the limit may mean the volley was still in the air.
        while (weapon->state == EnemyRangedWeapon::WEAPON_LAUNCHED && frames < limit)
        {
            weapon->Update(DT);
            ++frames;
        }
        return frames;
    }
    int ActiveShots() const
    {
        return static_cast<int>(std::count_if(weapon->shots.begin(), weapon->shots.end(),
                                              [](const Shot& shot) { return shot.active; }));
    }

    using Shot = EnemyRangedWeapon::Shot;
    // Height 1.5 above the owner's origin. Several expected directions below contain it as the
    // -1.5 drop from the hand to the player's feet.
    static constexpr Vector3 HAND{0.0f, 1.5f, 0.0f};
    // Declared before the weapon, so it is destroyed after it and the pointer the weapon holds
    // stays valid for the weapon's whole life.
    Shockwave ring;
    VolleyOwner* owner = nullptr;
    std::unique_ptr<Weapon> weapon;
};

// Pins the default tuning and the launch itself. The expected landing points are drawn here first
// from a known seed, then the generator is reseeded and the launch must reproduce them.
TEST_F(VolleyTest, SevenShotsAtThreeMetresASecondLandWithinAMetreOfThePlayerAsSeeded)
{
    EXPECT_EQ(weapon->shots.size(), 7u);
    EXPECT_FLOAT_EQ(weapon->shotSpeed, 3.0f);
    EXPECT_FLOAT_EQ(weapon->range, 20.0f);
    PlacePlayer(Vector3(4.0f, 0.0f, 10.0f));
    // The draws a launch makes: per shot, the scatter along z and then across x.
    Random::Seed(11);
    std::vector<Vector3> drawn;
    for (int i = 0; i < 7; ++i)
    {
        // Maps a unit draw to -1..1, so 0.75 gives 0.5 metres. The order of the two draws matters:
        // swapping them would give the same spread but put each value on the wrong axis.
        const float b = 2.0f * (Random::Unit() - 0.5f);
        const float a = 2.0f * (Random::Unit() - 0.5f);
        drawn.push_back(Vector3(4.0f + a, 0.0f, 10.0f + b));
    }
    // Rewinds the generator to the start of the same sequence. This works only as long as
    // StartPrepare and Launch draw nothing before the scatter of shot 0.
    Random::Seed(11);
    LaunchFrom(HAND);
    EXPECT_EQ(weapon->state, EnemyRangedWeapon::WEAPON_LAUNCHED);
    EXPECT_TRUE(weapon->targetPosition.Equals(Vector3(4.0f, 0.0f, 10.0f), 1e-6f)) << "the player's feet";
    // The player is 4 across and 10 ahead, so 16 + 100 = 116; the 1.5 of height between hand and
    // feet is left out.
    EXPECT_NEAR(weapon->targetDistance, std::sqrt(116.0f), 1e-4f) << "horizontal, from shot 0";
    EXPECT_TRUE(weapon->startPosition.Equals(HAND, 1e-6f));
    std::vector<Vector3> landings;
    for (int i = 0; i < 7; ++i)
    {
        const Shot& shot = weapon->shots[static_cast<size_t>(i)];
        EXPECT_TRUE(shot.active);
        EXPECT_EQ(shot.index, i);
        EXPECT_FLOAT_EQ(shot.distance, 0.0f);
        EXPECT_TRUE(shot.levelHitPosition.Equals(drawn[static_cast<size_t>(i)], 1e-6f)) << i;
        // Without a wall or floor in the arena's level on the way, no shot is marked to hit the
        // level at its landing point.
        EXPECT_FALSE(shot.levelHitOnEnd) << i;
        // Aimed at the feet from the hand, not at the chest the shoot states pass.
        EXPECT_TRUE(shot.direction.Equals(Vector3(4.0f, -1.5f, 10.0f) / std::sqrt(118.25f), 1e-6f)) << i;
        landings.push_back(shot.levelHitPosition);
    }
    EXPECT_FALSE(landings[0].Equals(landings[1], 1e-3f)) << "each its own point";
    // Ends the first volley while it is in the air, so the second launch starts from an idle
    // weapon.
    weapon->InterruptShot();
    Random::Seed(11);
    LaunchFrom(HAND);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_TRUE(weapon->shots[i].levelHitPosition.Equals(landings[i], 1e-6f))
            << "the same seed, the same points";
}

// Checks the shape of the arcs at their highest point, where the offset from the straight line is
// the full 2.5 and its direction shows the fan angle alone.
TEST_F(VolleyTest, AtMidFlightEachArcBulgesTwoAndAHalfTurnedSidewaysByItsFanAngle)
{
    PlacePlayer(Vector3(3.0f, 0.0f, 10.0f));
    LaunchFrom(HAND);
    // One step to half the horizontal distance: t = 0.5.
    weapon->Update(weapon->targetDistance * 0.5f / weapon->shotSpeed);
    // Degrees, 15 apart, starting at -52.5. Seven shots from there end at 37.5, so the fan is not
    // symmetric: shot 3 leans by -7.5 and no shot rises straight up.
    const float fan[7] = {-52.5f, -37.5f, -22.5f, -7.5f, 7.5f, 22.5f, 37.5f};
    for (size_t i = 0; i < 7; ++i)
    {
        const Shot& shot = weapon->shots[i];
        ASSERT_TRUE(shot.active) << i;
        // The midpoint of the straight line from the hand to this shot's own landing point; what
        // is left over is the arc's bulge.
        const Vector3 offset = shot.position - (weapon->startPosition + shot.levelHitPosition) * 0.5f;
        EXPECT_NEAR(offset.Length(), 2.5f, 1e-4f) << i;
        // The bulge's turn about the shot's line, measured from straight up.
        Vector3 axis = shot.levelHitPosition - weapon->startPosition;
        axis.Normalize();
        const Vector3 up(0.0f, 2.5f, 0.0f);
        // The line slopes down from hand to feet, so straight up is not square to it. Both vectors
        // lose their part along the line before the angle between them is taken, otherwise the
        // slope would distort it.
        const Vector3 upAcross = up - axis * up.DotProduct(axis);
        const Vector3 across = offset - axis * offset.DotProduct(axis);
        // The cross product along the axis gives the sine and the dot product the cosine, so atan2
        // yields a signed turn and can tell -7.5 from 7.5 degrees.
        const float turn =
            std::atan2(upAcross.CrossProduct(across).DotProduct(axis), upAcross.DotProduct(across));
        EXPECT_NEAR(turn * 180.0f / Math::PI, fan[i], 1e-2f) << i;
        // FanAngle returns radians, hence the conversion; the looser bound above allows for the
        // error gathered by rebuilding the angle from positions.
        EXPECT_NEAR(weapon->FanAngle(static_cast<int>(i)) * 180.0f / Math::PI, fan[i], 1e-4f) << i;
    }
}

TEST_F(VolleyTest, AVolleyAtAPlayerTwentyMetresAwayLastsAboutSixPointSevenSecondsAndEndsSevenTimes)
{
    LaunchFrom(HAND);
    const int frames = RunVolley();
    EXPECT_EQ(weapon->state, EnemyRangedWeapon::WEAPON_IDLE);
    EXPECT_EQ(ActiveShots(), 0);
    // Twenty metres at 3 m/s take 6.67 s; the tolerance covers whole frames and shots whose
    // landing points lie a little nearer or farther.
    EXPECT_NEAR(static_cast<float>(frames) * DT, 20.0f / 3.0f, 0.15f);
    EXPECT_EQ(owner->shotsEnded, 7) << "one event per ended shot";
    for (const Shot& shot : weapon->shots)
        EXPECT_FALSE(shot.addedTrailParticles);
}

TEST_F(VolleyTest, AShotFollowsItsArcOnTheWayAndEndsOnlyOnceItHasFlownPastTwentyMetres)
{
    // Ten metres beyond the range, so the shots run out of range on their way and do not reach
    // their landing points.
    PlacePlayer(Vector3(0.0f, 0.0f, 30.0f));
    LaunchFrom(HAND);
    ASSERT_FLOAT_EQ(weapon->targetDistance, 30.0f);
    weapon->shotSpeed = 4.0f; // a metre a frame of a quarter second
    const float step = 0.25f;
    std::vector<Vector3> last(7);
    for (int frame = 1; frame <= 20; ++frame)
    {
        weapon->Update(step);
        // Each step flies one metre of the thirty to the target, so frame 15 is the middle of the
        // arc with the full lift of 2.5, and frame 20 is at two thirds, where the lift is 2.5 *
        // sin(120 degrees), about 2.17.
        const float t = static_cast<float>(frame) / 30.0f;
        for (size_t i = 0; i < 7; ++i)
        {
            const Shot& shot = weapon->shots[i];
            ASSERT_TRUE(shot.active) << "frame " << frame << " shot " << i;
            EXPECT_FLOAT_EQ(shot.distance, static_cast<float>(frame));
            // On the straight line from the hand to the landing point, lifted by the arc of its height there.
            const Vector3 straight = weapon->startPosition * (1.0f - t) + shot.levelHitPosition * t;
            // Only the size of the offset is compared, because its direction differs from shot to
            // shot with the fan angle.
            EXPECT_NEAR((shot.position - straight).Length(), 2.5f * std::sin(Math::PI * t), 1e-4f)
                << "frame " << frame << " shot " << i;
            last[i] = shot.position;
        }
    }
    EXPECT_EQ(owner->shotsEnded, 0) << "twenty metres flown is not past the range";
    // The 21st metre takes every shot past the range of 20. At exactly 20 they were still flying,
    // so the comparison in the weapon must be a strict one.
    weapon->Update(step);
    EXPECT_EQ(ActiveShots(), 0);
    EXPECT_EQ(weapon->state, EnemyRangedWeapon::WEAPON_IDLE);
    EXPECT_EQ(owner->shotsEnded, 7);
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_FALSE(weapon->shots[i].addedHitParticles) << "no burst at the end of the range";
        // The frame that ends a shot for range must not move it first, so its position is still
        // the one recorded at frame 20.
        EXPECT_TRUE(weapon->shots[i].position.Equals(last[i], 1e-6f)) << "an ended shot stays put";
    }
}

// Four seeded volleys at a player who does not move. The test asks only that some of the 28 shots
// hit and some miss, so it does not depend on which ones.
TEST_F(VolleyTest, AStandingPlayerIsHitBySomeShotsAndMissedByOthers)
{
    PlacePlayer(Vector3(2.0f, 0.0f, 12.0f));
    int hits = 0;
    int shots = 0;
    for (int seed = 1; seed <= 4; ++seed)
    {
        Random::Seed(seed);
        // Taken afresh for each volley, so the difference afterwards is this volley's damage
        // alone. Even 28 hits of 0.3 cost only 8.4 of the 100 life given in SetUp, so the player
        // outlives them all.
        const float life = player->currentLife;
        LaunchFrom(HAND);
        RunVolley();
        const float damage = 0.3f; // the monk's class value: the owner's
        // Life lost divided by the damage of one hit gives the number of hits: a loss of 1.2 is 4.
        // Rounding is needed because repeated float subtraction leaves the quotient slightly off a
        // whole number.
        hits += static_cast<int>(std::lround((life - player->currentLife) / damage));
        shots += 7;
        // A volley may pass without a pending hit, so the details are checked only when there is
        // one.
        if (const PlayerHitSwitchInfo* hit = PendingHit())
        {
            EXPECT_EQ(hit->hitType, Player::HITTYPE_MONK_RANGED);
            EXPECT_FLOAT_EQ(hit->damage, damage);
            // The shot's launch direction, from the hand to the feet.
            EXPECT_TRUE(hit->hitDirection.Equals(Vector3(2.0f, -1.5f, 12.0f) / std::sqrt(150.25f), 1e-5f));
        }
    }
    EXPECT_GT(hits, 0);
    EXPECT_LT(hits, shots) << "the scatter of the landing points lets some miss";
    // Every shot reports its end once, whether it hit the player or not, which makes 28 events for
    // four volleys.
    EXPECT_EQ(owner->shotsEnded, shots);
}

TEST_F(VolleyTest, ShotsBurstOnTheLevelAndTheFirstBurstSetsOffTheRingOnce)
{
    // The wall stands between the hand at z 0 and the player at z 15, so it stops the shots about
    // halfway.
    AddWallAtZ(8.0f);
    PlacePlayer(Vector3(0.0f, 0.0f, 15.0f));
    LaunchFrom(HAND);
    EXPECT_FALSE(weapon->shockwaveDone);
    int frames = 0;
    int laterBursts = 0;
    bool ringFired = false;
    // Frame in which each shot was first seen inactive. Zero can stand for not yet, because frames
    // is raised before the first check and so starts at 1.
    int burstFrame[7] = {};
    while (weapon->state == EnemyRangedWeapon::WEAPON_LAUNCHED && frames < 300)
    {
        // Counted before the update, so the drop across it is the number of shots that ended in
        // this frame.
        const int before = ActiveShots();
        weapon->Update(DT);
        ++frames;
        for (size_t i = 0; i < 7; ++i)
            if (!weapon->shots[i].active && burstFrame[i] == 0)
                burstFrame[i] = frames;
        // Stands before the check of the ring on purpose: in the frame that sets the ring off
        // ringFired is still false, so shots bursting in that same frame are not counted as later
        // ones.
        if (ringFired)
            laterBursts += before - ActiveShots();
        if (ring.IsActive())
        {
            ASSERT_FALSE(ringFired) << "set off again at frame " << frames;
            ringFired = true;
            EXPECT_NEAR(ring.GetPosition().z, 8.0f, 1e-3f) << "on the wall";
            // Switched off by hand so that a second activation would show up in a later frame and
            // trip the assertion above.
            ring.SetActive(false);
        }
    }
    EXPECT_TRUE(ringFired);
    EXPECT_TRUE(weapon->shockwaveDone);
    EXPECT_GT(laterBursts, 0) << "later bursts leave the ring alone";
    EXPECT_EQ(owner->shotsEnded, 7);
    // Flying out the full range would take 6.67 s, while the wall is roughly 8 / 3 = 2.7 s away.
    EXPECT_LT(static_cast<float>(frames) * DT, 5.0f) << "stopped by the wall, not the range";
    for (size_t i = 0; i < 7; ++i)
    {
        const Shot& shot = weapon->shots[i];
        EXPECT_TRUE(shot.addedHitParticles) << i;
        // A second of burst, counted down from the frame it burst in.
        EXPECT_NEAR(shot.hitParticlesTimer, 1.0f - static_cast<float>(frames - burstFrame[i] + 1) * DT, 1e-5f)
            << i;
        EXPECT_LT(shot.distance, 20.0f);
    }
    LaunchFrom(HAND);
    EXPECT_FALSE(weapon->shockwaveDone) << "cleared at each launch";
}

// The horizontal distance is zero here, so dividing by it for the flight fraction would give
// infinite or undefined positions. The weapon must treat the flight as complete instead, whatever
// the distance flown.
TEST_F(VolleyTest, APlayerStraightAboveTheHandIsAVolleyThatLandsAtOnce)
{
    PlacePlayer(Vector3(0.0f, 2.0f, 0.0f));
    LaunchFrom(HAND);
    EXPECT_FLOAT_EQ(weapon->targetDistance, 0.0f);
    EXPECT_FLOAT_EQ(weapon->FlightFraction(0.1f), 1.0f);
    weapon->Update(DT);
    EXPECT_EQ(ActiveShots(), 0);
    EXPECT_EQ(weapon->state, EnemyRangedWeapon::WEAPON_IDLE);
    EXPECT_EQ(owner->shotsEnded, 7);
    // Guards against a NaN that the other checks would let through, since a shot can end properly
    // and still carry a broken position.
    for (const Shot& shot : weapon->shots)
        EXPECT_TRUE(std::isfinite(shot.position.x) && std::isfinite(shot.position.y) &&
                    std::isfinite(shot.position.z));
}

// Covers the fallback for a figure without the hand bone: the gathering point comes from the
// owner's entity position. The owner is moved off the origin so that shots left at zero would be
// noticed.
TEST_F(VolleyTest, WhilePreparingTheShotsGatherWhereTheOwnerIsSensed)
{
    owner->SetPosition(Vector3(2.0f, 0.0f, 3.0f));
    weapon->StartPrepare();
    EXPECT_EQ(weapon->state, EnemyRangedWeapon::WEAPON_PREPARING);
    weapon->Update(DT);
    for (const Shot& shot : weapon->shots)
        EXPECT_TRUE(shot.position.Equals(owner->GetEntityPosition(), 1e-5f)) << "no hand bone on this figure";
}

// Adds the three particle elements the weapon refers to by name. The weapon looks them up at its
// first Update, so a test has to run one before it can expect any emitting.
class VolleyParticlesTest : public VolleyTest
{
protected:
    void SetUp() override
    {
        VolleyTest::SetUp();
        const char* names[3] = {"VolleyPrepare", "VolleyMove", "VolleyHit"};
        for (int k = 0; k < 3; ++k)
        {
            elements[k] = std::make_unique<GeParticleSystem>();
            elements[k]->SetName(names[k]);
        }
        weapon->prepareParticlesPointer = String(names[0]);
        weapon->moveParticlesPointer = String(names[1]);
        weapon->hitParticlesPointer = String(names[2]);
    }
    // Each shot that emits from an element is registered there as a secondary parent, so this is
    // the number of shots now attached to it.
    size_t Parents(int k) const { return elements[k]->GetParticleSystem()->secondaryParents.size(); }

    // Indices into elements, in the same order as the names in SetUp.
    static constexpr int PREPARE = 0;
    static constexpr int MOVE = 1;
    static constexpr int HIT = 2;
    // Members of the derived fixture are destroyed before those of VolleyTest, so the elements go
    // before the weapon that points to them. The weapon's destructor therefore has to cope with
    // elements that are already gone.
    std::unique_ptr<GeParticleSystem> elements[3];
};

// Follows the shots through one volley: attached to the prepare element, handed to the move
// element at launch, and to the hit element as each one bursts. An element is active only while
// shots are attached to it.
TEST_F(VolleyParticlesTest, TheShotsEmitFromEachElementInTurnAndTheBurstsRunOutOnTheirOwnSecond)
{
    weapon->Update(DT);
    ASSERT_TRUE(weapon->initialized);
    for (const std::unique_ptr<GeParticleSystem>& element : elements)
    {
        EXPECT_FALSE(element->IsActive());
        EXPECT_TRUE(element->HasStatus(GameElement::STATUS_SKIP_CONTAINER))
            << "the weapon updates and draws it";
        EXPECT_TRUE(element->GetParticleSystem()->HasFlag(FastParticleSystem::FLAG_LINKED));
    }
    weapon->StartPrepare();
    EXPECT_TRUE(weapon->addedPrepareParticles);
    EXPECT_EQ(Parents(PREPARE), 7u);
    EXPECT_TRUE(elements[PREPARE]->IsActive());
    const FastParticleSystem& prepare = *elements[PREPARE]->GetParticleSystem();
    EXPECT_TRUE(
        prepare.HasFlag(FastParticleSystem::FLAG_ROTATE_POSITION | FastParticleSystem::FLAG_ROTATE_VELOCITY));
    EXPECT_EQ(prepare.positionEmitter.GetCount(), 8) << "the main emitter and one per shot";

    // Added only now, well before the player, so that every shot ends on the level; a shot that
    // ran out of range would leave no burst and the count of 7 below would fail.
    AddWallAtZ(8.0f);
    for (Shot& shot : weapon->shots)
        shot.position = HAND;
    weapon->Launch(player->GetPosition() + Vector3(0.0f, 1.3f, 0.0f));
    EXPECT_FALSE(weapon->addedPrepareParticles);
    EXPECT_EQ(Parents(PREPARE), 0u);
    EXPECT_FALSE(elements[PREPARE]->IsActive());
    EXPECT_EQ(Parents(MOVE), 7u);
    EXPECT_TRUE(elements[MOVE]->IsActive());

    RunVolley();
    EXPECT_EQ(Parents(MOVE), 0u);
    EXPECT_FALSE(elements[MOVE]->IsActive());
    EXPECT_EQ(Parents(HIT), 7u) << "every shot burst on the wall";
    EXPECT_TRUE(elements[HIT]->IsActive());

    // A new preparation, interrupted, leaves the bursts of the last volley to run out.
    weapon->StartPrepare();
    weapon->InterruptShot();
    EXPECT_EQ(ActiveShots(), 0);
    EXPECT_EQ(weapon->state, EnemyRangedWeapon::WEAPON_IDLE);
    EXPECT_FALSE(weapon->addedPrepareParticles);
    EXPECT_EQ(Parents(PREPARE), 0u);
    EXPECT_EQ(Parents(HIT), 7u);
    // The bursts began in different frames, so their timers differ. One step longer than the
    // longest timer ends them all at once, and it does so on an idle weapon, which shows the
    // countdown does not need a volley in flight.
    float longest = 0.0f;
    for (const Shot& shot : weapon->shots)
        longest = std::max(longest, shot.hitParticlesTimer);
    weapon->Update(longest + DT);
    EXPECT_EQ(Parents(HIT), 0u);
    EXPECT_FALSE(elements[HIT]->IsActive());
    for (const Shot& shot : weapon->shots)
        EXPECT_FALSE(shot.addedHitParticles);
}

// An element may be deleted while shots still emit from it. The weapon must notice this and clear
// its pointer, and not try to detach the shots from the deleted element.
TEST_F(VolleyParticlesTest, AnElementDeletedUnderFlyingShotsIsDroppedUntouched)
{
    weapon->Update(DT);
    LaunchFrom(HAND);
    ASSERT_EQ(Parents(MOVE), 7u);
    elements[MOVE].reset();
    weapon->Update(DT);
    EXPECT_EQ(weapon->moveParticles, nullptr);
    // Interrupting, drawing and destroying the weapon are the remaining paths that touch the move
    // element, so each is run once with the pointer cleared.
    weapon->InterruptShot();
    weapon->Render();
    weapon.reset();
    EXPECT_EQ(Parents(PREPARE), 0u);
    EXPECT_EQ(Parents(HIT), 0u);
}

// Checks the saved keys and their order, then a round trip through text, and last a file with a
// speed that must be refused.
TEST_F(VolleyTest, TheKeysAreTheShotSpeedAndTheThreeElementsAndReadingResolvesAgain)
{
    RecordingSerializer keys;
    weapon->Serialize(&keys, "weapon");
    EXPECT_EQ(keys.calls.front(), "section ShadowBossRangedWeapon weapon");
    EXPECT_EQ(keys.Keys(), (std::vector<std::string>{"ShotSpeed", "Prepare Particles", "Move Particles",
                                                     "Hit Particles"}));

    weapon->shotSpeed = 4.5f;
    GeParticleSystem trail; // written by the name of the element it finds
    trail.SetName("Trail");
    weapon->moveParticlesPointer = String("Trail");
    SerializationTest::StringFile file;
    {
        AsciiSerializer writer(&file, true);
        weapon->Serialize(&writer, "weapon");
    }
    Weapon other(owner, nullptr);
    // Set by hand to stand for a weapon that has already looked up its elements. Reading has to
    // clear it, or the newly read names would not be looked up at the next Update.
    other.initialized = true;
    SerializationTest::StringFile in(file.text);
    AsciiSerializer reader(&in, false);
    other.Serialize(&reader, "weapon");
    EXPECT_FLOAT_EQ(other.shotSpeed, 4.5f);
    EXPECT_FALSE(other.initialized);
    // Right after reading, the pointer holds only the name; the element is found later. The null
    // check comes first because the next line dereferences the result.
    ASSERT_NE(other.moveParticlesPointer.GetUnresolvedNames(), nullptr);
    EXPECT_EQ(other.moveParticlesPointer.GetUnresolvedNames()->front(), String("Trail"));

    // A speed that would stall the volley is reported and the last one kept.
    weapon->shotSpeed = -1.0f;
    SerializationTest::StringFile stalled;
    {
        AsciiSerializer writer(&stalled, true);
        weapon->Serialize(&writer, "weapon");
    }
    SerializationTest::StringFile stalledIn(stalled.text);
    AsciiSerializer stalledReader(&stalledIn, false);
    // Collects the expected complaint so that its text can be checked below.
    ScopedReportCapture reports;
    other.Serialize(&stalledReader, "weapon");
    // Still the 4.5 from the first read: the refused value leaves the current one in place and
    // does not reset it to the default of 3.
    EXPECT_FLOAT_EQ(other.shotSpeed, 4.5f);
    EXPECT_TRUE(reports.Contains("no speed"));
}

// Starts the sound system before the base fixture spawns the owner, and activates the owner's
// sound controller afterwards, as the owner does not exist until then.
class VolleySoundTest : public VolleyTest
{
protected:
    void SetUp() override
    {
        StartSounds();
        VolleyTest::SetUp();
        owner->soundController->Activate();
    }
};

TEST_F(VolleySoundTest, TheFlightHumsUntilAnInterruptionAndTheEndOfAVolleySoundsAtTheOwner)
{
    weapon->StartPrepare();
    // The ambience and music give way: in over 0.2 s, held 3 s.
    EXPECT_FLOAT_EQ(SoundEngine::Instance().stayAmbienceMusicDuckedTimer, 3.2f);
    // A sound frame has to run after each change before the playing sounds can be inspected with
    // their current positions.
    SoundTest::SoundFrame(DT);
    EXPECT_EQ(Arena::Sounds::Playing("Monk1", Weapon::SOUND_PREPARE).size(), 1u);
    for (Shot& shot : weapon->shots)
        shot.position = HAND;
    weapon->Launch(player->GetPosition() + Vector3(0.0f, 1.3f, 0.0f));
    // The launch sets the timer anew, 0.2 + 2 = 2.2, although more than that was left from the
    // preparation; it does not keep the longer of the two.
    EXPECT_FLOAT_EQ(SoundEngine::Instance().stayAmbienceMusicDuckedTimer, 2.2f) << "again at the launch, held 2 s";
    EXPECT_TRUE(owner->soundController->IsPlaying(Weapon::SOUND_FLIGHT));
    SoundTest::SoundFrame(DT);
    std::vector<SoundKitInstance> flight = Arena::Sounds::Playing("Monk1", Weapon::SOUND_FLIGHT);
    ASSERT_EQ(flight.size(), 1u);
    EXPECT_FLOAT_EQ(flight[0].volume, 1.0f);
    EXPECT_NEAR(flight[0].position.y, HAND.y, 1e-4f) << "at shot 0, in the hand";
    // In flight the hum follows the shots, the last one moved each frame.
    weapon->Update(DT);
    SoundTest::SoundFrame(DT);
    flight = Arena::Sounds::Playing("Monk1", Weapon::SOUND_FLIGHT);
    ASSERT_EQ(flight.size(), 1u);
    // The shots are moved in order from 0 to 6 and each takes the one shared flight sound along,
    // so after an update it sits at the last shot.
    const Vector3& last = weapon->shots[6].position;
    EXPECT_NEAR(flight[0].position.x, last.x, 1e-4f);
    EXPECT_NEAR(flight[0].position.y, last.y, 1e-4f);
    EXPECT_NEAR(flight[0].position.z, last.z, 1e-4f);
    weapon->InterruptShot();
    EXPECT_EQ(ActiveShots(), 0) << "no shot left in the air";
    EXPECT_EQ(weapon->state, EnemyRangedWeapon::WEAPON_IDLE);
    EXPECT_FALSE(owner->soundController->IsPlaying(Weapon::SOUND_FLIGHT)) << "handed over to fade out";
    EXPECT_FALSE(owner->soundController->IsPlaying(Weapon::SOUND_PREPARE));

    // The wall keeps the place where the shots end, z 8, clearly apart from the owner at z 0, so
    // the position of the end sound tells which of the two it is played at.
    AddWallAtZ(8.0f);
    LaunchFrom(HAND);
    RunVolley();
    SoundTest::SoundFrame(DT);
    const std::vector<SoundKitInstance> end = Arena::Sounds::Playing("Monk1", Weapon::SOUND_VOLLEY_END);
    ASSERT_EQ(end.size(), 1u) << "once a volley";
    EXPECT_NEAR(end[0].position.z, 0.0f, 1e-4f) << "at the owner, not at the wall";
}

} // namespace ShadowBossRangedWeaponTests
