// The bosses' weak spots: the sector they count from, placement on bones,
// sensing and hit segments with their hit point, the highest sensed spot,
// the reactions to each death, the two particle elements that mark them,
// "show rip symbols always", the keys and the reset.
#include "Game/Enemy/WeakSpot.h"

#include "Game/Enemy/EnemyStateSwitchInfo.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Ray.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace WeakSpotTests
{

// A boss with weak spots that keeps the weak-spot events it heard.
class SpottedBoss : public WeakSpotEnemy
{
public:
    SpottedBoss() : WeakSpotEnemy(EnemySettings::ENEMY_UNKNOWN, "", FALLBACK_SOUND_PRESET) {}
    void OnAllWeakSpotsDestroyed() override { ++allDestroyed; }
    // Stores the number carried by the event before the base class reacts to it, so deaths keeps
    // the order of arrival. The number is the count of dead spots so far, starting at 1, and not
    // the index of the spot.
    void OnEvent(const GameEvent& event) override
    {
        if (event.type == GameEvent::TYPE_ENEMY_WEAKSPOT_DEAD)
            deaths.push_back(event.parameter.GetInt());
        WeakSpotEnemy::OnEvent(event);
    }

    // A counter and not a flag, so that a second call for the same fight would show as 2.
    int allDestroyed = 0;
    std::vector<int> deaths;
};

// Puts one boss with a figure, a player ahead of him and one usable spot in place. The particle
// tests further down build on the same fixture, so a change to SetUp reaches them too.
class WeakSpotTest : public EnemyArena
{
protected:
    // The figure's claws, with the boss at the origin facing +z.
    static constexpr int RIGHT_BONE = 1;
    static constexpr int LEFT_BONE = 2;
    // Where the two claw bones lie in the world while the boss stands unturned at the origin. A
    // test that moves or turns him has to work out the new place itself.
    static constexpr Vector3 RIGHT{-1.0f, 2.0f, 1.0f};
    static constexpr Vector3 LEFT{1.0f, 2.0f, 1.0f};

    // The figure has to be there before a bone index means anything. Only spot 0 gets a bone and
    // is switched on; spots 1 and 2 keep their constructor values, which the test of the defaults
    // reads and the test with several spots fills in. The player stands 10 ahead, inside the full
    // sector.
    void SetUp() override
    {
        boss = Spawn<SpottedBoss>(Vector3::ZERO);
        GiveFigure(boss, ClawedFigure(), "spotted");
        PlacePlayer(Vector3(0.0f, 0.0f, 10.0f));
        spot = boss->weakSpots[0];
        spot->boneIndex = RIGHT_BONE;
        spot->canBeSensed = true;
    }
    void TearDown() override { player->showRipSymbolsAlways = false; }

    // A segment along +z through the point, from 5 before it to 5 beyond.
    static Ray Through(const Vector3& point) { return Ray(point - Vector3(0.0f, 0.0f, 5.0f), Vector3::Z_AXIS, 10.0f, false); }
    // The hit request the boss's machine holds, or null.
    const EnemyHitSwitchInfo* PendingBossHit() const
    {
        const EnemyStateMachine& machine = *boss->stateMachine;
        // The switch info is looked at only when a hit is the requested state. The cast also gives
        // null for a missing info or one of another type, so a null answer means that no usable
        // hit request is waiting.
        if (machine.nextState != EnemyStateMachine::STATE_HIT)
            return nullptr;
        return dynamic_cast<const EnemyHitSwitchInfo*>(machine.nextSwitchInfo);
    }
    // Drops the request as if it had never been made: the info is deleted here because the machine
    // does not get to run it, and the next state is set back to the current one. Pointers got from
    // PendingBossHit are dangling afterwards, so read them first. It also works with nothing
    // pending, since deleting null does nothing.
    void ForgetBossRequest()
    {
        EnemyStateMachine& machine = *boss->stateMachine;
        delete machine.nextSwitchInfo;
        machine.nextSwitchInfo = nullptr;
        machine.nextState = machine.currentState;
        machine.restartIfNecessary = false;
    }

    SpottedBoss* boss = nullptr;
    WeakSpot* spot = nullptr;
};

TEST_F(WeakSpotTest, AFreshSpotHasItsDefaultsAndNoSaveData)
{
    // Spot 1 and not the fixture's spot, because SetUp has already changed the bone and the
    // sensing of spot 0.
    const WeakSpot& fresh = *boss->weakSpots[1];
    EXPECT_EQ(fresh.boneIndex, -1);
    EXPECT_FLOAT_EQ(fresh.radius, 0.5f);
    // The opening is counted to each side of the centre, so PI to the left and PI to the right
    // make the full circle.
    EXPECT_FLOAT_EQ(fresh.opening, Math::PI);
    EXPECT_FALSE(fresh.canBeSensed);
    EXPECT_EQ(fresh.entityType, GhostEntity::ENTITY_RIPPABLEELEMENT);
    EXPECT_FLOAT_EQ(fresh.currentLife, 100000.0f);
    EXPECT_GT(fresh.symbolsVisibleLifeThreshold, fresh.maxLife) << "life never hides the symbols";
    EXPECT_FALSE(fresh.IsUsingSaveData());
    EXPECT_EQ(boss->currentWeakSpot, 0);
    EXPECT_EQ(boss->lastSensedWeakSpot, -1);
}

TEST_F(WeakSpotTest, ASpotSitsOnItsBoneAndTurnsWithTheBoss)
{
    EXPECT_TRUE(spot->GetPosition().Equals(RIGHT, 1e-5f));
    EXPECT_TRUE(spot->GetEntityPosition().Equals(RIGHT, 1e-5f));
    boss->SetPosition(Vector3(3.0f, 0.0f, 0.0f));
    // The quarter turn takes +z to +x and -x to +z. The bone's offset (-1, 2, 1) becomes (1, 2,
    // 1), and with the boss at x = 3 that gives (4, 2, 1).
    boss->SetRotation(Quaternion(Vector3::Y_AXIS, Math::HALF_PI)); // facing +x
    EXPECT_TRUE(spot->GetPosition().Equals(Vector3(4.0f, 2.0f, 1.0f), 1e-5f));
    // Compared as a difference of angles, because two equal directions may be written a full turn
    // apart.
    EXPECT_NEAR(Math::GetAngleDifference(spot->GetCenterAngle(), Math::GetAngleY(Vector3::X_AXIS)), 0.0f, 1e-5f);
    spot->SetEntityBasePosition(Vector3(7.0f, 7.0f, 7.0f));
    EXPECT_TRUE(spot->GetPosition().Equals(Vector3(4.0f, 2.0f, 1.0f), 1e-5f)) << "its own place is not used";
}

// The angle between the sector's centre and the player must be strictly less than the opening.
// Exactly behind it is PI, which is not less than PI; at x = 0.5 and z = -10 it is about 3.09,
// which is. It is taken from the boss and not from the spot: seen from the spot at x = -1, the
// player at (0, 0, -10) would not be exactly behind.
TEST_F(WeakSpotTest, TheSectorCountsEveryDirectionButExactlyBehindAtFullOpeningAndNoneAtZero)
{
    const struct
    {
        Vector3 player;
        float opening;
        float angleY;
        bool counts;
    } cases[] = {
        {{0.0f, 0.0f, 10.0f}, Math::PI, 0.0f, true},
        {{10.0f, 0.0f, 0.0f}, Math::PI, 0.0f, true},
        {{0.5f, 0.0f, -10.0f}, Math::PI, 0.0f, true},
        {{0.0f, 0.0f, -10.0f}, Math::PI, 0.0f, false},
        {{0.0f, 0.0f, 10.0f}, 0.0f, 0.0f, false},
        // The sector turned a quarter towards +x, a quarter wide each way.
        {{10.0f, 0.0f, 0.0f}, Math::PI / 4.0f, Math::HALF_PI, true},
        {{0.0f, 0.0f, 10.0f}, Math::PI / 4.0f, Math::HALF_PI, false},
    };
    // Symbols to show and a range of 50 against a player at about 10, so that the sector alone
    // decides whether they are visible.
    spot->symbolString = "ab";
    spot->symbolsVisibleDistance = 50.0f;
    for (const auto& c : cases)
    {
        PlacePlayer(c.player);
        spot->opening = c.opening;
        spot->angleY = c.angleY;
        // The ray runs through the middle of the spot in each case, so a refusal can only come
        // from the sector. Sensing, the segment test and the symbols must all give the same
        // answer.
        EXPECT_EQ(spot->CanBeSensed(Through(RIGHT)), c.counts)
            << c.player.x << ", " << c.player.z << " opening " << c.opening;
        EXPECT_EQ(spot->SegmentIntersectsEntity(RIGHT - Vector3(0, 0, 5), RIGHT + Vector3(0, 0, 5), nullptr), c.counts);
        EXPECT_EQ(spot->IsSymbolsVisible(), c.counts) << c.player.x << ", " << c.player.z;
    }
    // The last case left the sector turned away from the player, so the symbols are hidden until
    // the flag overrides it.
    player->showRipSymbolsAlways = true;
    EXPECT_TRUE(spot->IsSymbolsVisible()) << "shown from anywhere";
}

TEST_F(WeakSpotTest, ARayMustPassThroughTheSphereOfTheSpotsRadius)
{
    // The ray passes 0.6 beside the centre: too far for the default radius of 0.5, near enough
    // once the radius is 0.7.
    EXPECT_FALSE(spot->CanBeSensed(Through(RIGHT + Vector3(0.6f, 0.0f, 0.0f))));
    spot->radius = 0.7f;
    EXPECT_TRUE(spot->CanBeSensed(Through(RIGHT + Vector3(0.6f, 0.0f, 0.0f))));
    spot->canBeSensed = false;
    EXPECT_FALSE(spot->CanBeSensed(Through(RIGHT))) << "switched off";
}

TEST_F(WeakSpotTest, ANegativeBoneIndexIsNeverSensedOrHitAndSitsAtTheOrigin)
{
    spot->boneIndex = -1;
    // A sphere of 5 around the origin would take in the rays and segments below, so it is the bone
    // index alone that turns them down.
    spot->radius = 5.0f;
    EXPECT_TRUE(spot->GetPosition().Equals(Vector3::ZERO, 0.0f));
    EXPECT_FALSE(spot->CanBeSensed(Through(Vector3::ZERO)));
    // A marker value: a miss must leave the caller's point as it was, so callers may keep an
    // earlier hit in it.
    Vector3 hit(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(spot->SegmentIntersectsEntity(Vector3(0, 1, -5), Vector3(0, 1, 5), &hit));
    EXPECT_TRUE(hit.Equals(Vector3(9.0f, 9.0f, 9.0f), 0.0f));
    EXPECT_EQ(GhostEntity::GetNearestRippableIntersectingRay(Through(Vector3(0, 1, 0)), nullptr), nullptr);
}

TEST_F(WeakSpotTest, TheFiguresFirstBoneCarriesASpotToo)
{
    boss->SetPosition(Vector3(3.0f, 0.0f, 0.0f));
    // Index 0 is a real bone. Only negative values mean "no bone", so a check for values above
    // zero would lose this spot.
    spot->boneIndex = 0;
    EXPECT_TRUE(spot->GetPosition().Equals(Vector3(3.0f, 0.0f, 0.0f), 1e-5f)) << "on the root, at the boss's feet";
    EXPECT_TRUE(spot->CanBeSensed(Through(spot->GetPosition())));
}

TEST_F(WeakSpotTest, TheHitPointIsWhereTheSegmentEntersTheSphere)
{
    Vector3 hit;
    ASSERT_TRUE(spot->SegmentIntersectsEntity(RIGHT - Vector3(0, 0, 5), RIGHT + Vector3(0, 0, 5), &hit));
    // The centre lies at z = 1 and the radius is 0.5, so a segment coming along +z enters at z =
    // 0.5.
    EXPECT_TRUE(hit.Equals(RIGHT - Vector3(0.0f, 0.0f, 0.5f), 1e-4f));
    // From inside the sphere outwards: it starts in the spot.
    const Vector3 inside = RIGHT + Vector3(0.0f, 0.0f, 0.2f);
    // The start is 0.2 from the centre and so already within the sphere. The answer is the start
    // itself, not the far side at z = 1.5 where the segment leaves.
    ASSERT_TRUE(spot->SegmentIntersectsEntity(inside, inside + Vector3(0, 0, 5), &hit));
    EXPECT_TRUE(hit.Equals(inside, 1e-6f));
    // The player's weapons find it as a rippable element, with the point.
    Vector3 found;
    // The search over the rippable elements must find this spot by itself and hand on the same
    // entry point as the direct call.
    EXPECT_EQ(GhostEntity::GetNearestRippableIntersectingRay(Through(RIGHT), &found), spot);
    EXPECT_TRUE(found.Equals(RIGHT - Vector3(0.0f, 0.0f, 0.5f), 1e-4f));
}

TEST_F(WeakSpotTest, WithTwoSpotsPassingTheHigherIsTheLastSensed)
{
    WeakSpot* second = boss->weakSpots[1];
    // Spots 0 and 1 now share a bone, so one ray passes through both and the higher index, 1, has
    // to win.
    second->boneIndex = RIGHT_BONE;
    second->canBeSensed = true;
    WeakSpot* third = boss->weakSpots[2];
    third->boneIndex = LEFT_BONE;
    third->canBeSensed = true;
    EXPECT_TRUE(boss->CanBeSensed(Through(RIGHT)));
    EXPECT_EQ(boss->lastSensedWeakSpot, 1);
    EXPECT_TRUE(boss->CanBeSensed(Through(LEFT)));
    EXPECT_EQ(boss->lastSensedWeakSpot, 2);
    // Midway between the claws the ray is 1 away from each centre, twice the radius, and so misses
    // all three spots.
    EXPECT_FALSE(boss->CanBeSensed(Through(Vector3(0.0f, 2.0f, 1.0f))));
    EXPECT_EQ(boss->lastSensedWeakSpot, 2) << "a miss keeps the last";
}

TEST_F(WeakSpotTest, DeathsAreCountedTheFirstTwoShakeAndRestartTheHitTheThirdEndsIt)
{
    // The shake values are read from the parameters of this singleton, so it is set up before they
    // are fetched and closed again at the end of the test.
    VisualFxImageSpace::Instance().Init();
    ImageSpaceParameters& imageSpace = *VisualFxImageSpace::Instance().GetParameters();
    imageSpace.global->maxShakeStrength = 1.0f;
    // A reference to the fader itself, so the later reads see the jolt as it fades.
    const Fader& shake = imageSpace.local->shakeAdditionalStrength;
    for (int i = 0; i < 2; ++i)
    {
        boss->weakSpots[i]->Kill(false);
        EXPECT_EQ(boss->deaths.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(boss->deaths.back(), i + 1);
        EXPECT_EQ(boss->currentWeakSpot, i + 1);
        EXPECT_FLOAT_EQ(shake.GetValue(), 1.0f) << "a jolt";
        // Half of the 3 seconds takes the shake from 1 to 0.5.
        imageSpace.Update(1.5f);
        EXPECT_NEAR(shake.GetValue(), 0.5f, 1e-5f) << "dying away over 3 s";
        const EnemyHitSwitchInfo* hit = PendingBossHit();
        ASSERT_NE(hit, nullptr) << i;
        EXPECT_TRUE(boss->stateMachine->restartIfNecessary);
        EXPECT_EQ(hit->hitType, HIT_TYPE_WEAKSPOT_DESTROYED);
        EXPECT_TRUE(hit->teleportOnEnd);
        EXPECT_FLOAT_EQ(hit->stunTime, 0.0f);
        EXPECT_FALSE(hit->fadeOutImmediately);
        EXPECT_EQ(hit->interruptedSkillType, -1);
        EXPECT_FLOAT_EQ(hit->knockbackDistance, 0.0f);
        EXPECT_EQ(boss->allDestroyed, 0);
        // Clears the request so that the next round, and the check after the third death, can only
        // see a request made by their own kill.
        ForgetBossRequest();
        // With the 1.5 seconds above this makes 3.5, past the end of the jolt. The next round
        // starts from a still picture, and the 0 read after the third death really means that no
        // new jolt was started.
        imageSpace.Update(2.0f);
    }
    // The last death takes the other way: OnAllWeakSpotsDestroyed is called once in place of the
    // hit request and the shake.
    boss->weakSpots[2]->Kill(false);
    EXPECT_EQ(boss->deaths, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(boss->allDestroyed, 1);
    EXPECT_EQ(PendingBossHit(), nullptr);
    EXPECT_FLOAT_EQ(shake.GetValue(), 0.0f) << "no jolt for the last";
    EXPECT_FALSE(boss->weakSpots[2]->CanBeHit()) << "a dead spot";
    VisualFxImageSpace::Instance().Exit();
}

TEST_F(WeakSpotTest, DestroyedSymbolsRestartTheHitWithATwoSecondJolt)
{
    VisualFxImageSpace::Instance().Init();
    ImageSpaceParameters& imageSpace = *VisualFxImageSpace::Instance().GetParameters();
    imageSpace.global->maxShakeStrength = 1.0f;
    // Calls the boss's handler directly; the next test shows which hits on a spot lead to it.
    boss->OnWeakSpotSymbolDestroyed(spot);
    const EnemyHitSwitchInfo* hit = PendingBossHit();
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->hitType, HIT_TYPE_ONSYMBOL_DESTROY);
    EXPECT_TRUE(hit->teleportOnEnd);
    EXPECT_FLOAT_EQ(hit->stunTime, 0.0f);
    // One second takes the shake from 1 to 0.5, which fits a fade of 2 seconds where a spot's
    // death has 3.
    imageSpace.Update(1.0f);
    EXPECT_NEAR(imageSpace.local->shakeAdditionalStrength.GetValue(), 0.5f, 1e-5f);
    VisualFxImageSpace::Instance().Exit();
}

TEST_F(WeakSpotTest, OnlyASymbolDestroyedByTheGesturesOfTheRipTellsTheBoss)
{
    VisualFxImageSpace::Instance().Init();
    const struct
    {
        GhostEntity::GhostEntityHitType type;
        bool told;
    } cases[] = {
        {GhostEntity::HITTYPE_DAMAGE_ONLY, false},
        {GhostEntity::HITTYPE_MELEE, false},
        {GhostEntity::HITTYPE_RANGED, false},
        {GhostEntity::HITTYPE_SYMBOL_DESTROYED, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Damage, direction and the rest stay at zero, so the hit type is the only thing that
        // differs between the cases.
        spot->Hit(0.0f, 0.0f, Vector3::ZERO, c.type, 0.0f, false);
        const EnemyHitSwitchInfo* hit = PendingBossHit();
        EXPECT_EQ(hit != nullptr, c.told);
        if (hit != nullptr)
        {
            EXPECT_EQ(hit->hitType, HIT_TYPE_ONSYMBOL_DESTROY);
        }
        ForgetBossRequest();
    }
    EXPECT_TRUE(boss->deaths.empty()) << "no symbol hit kills it";
    VisualFxImageSpace::Instance().Exit();
}

TEST_F(WeakSpotTest, TheBossesDeathSwitchesItsSpotsOff)
{
    for (WeakSpot* each : boss->weakSpots)
        each->canBeSensed = true;
    {
        ScopedReportCapture quiet;
        boss->OnDeath(false);
    }
    for (const WeakSpot* each : boss->weakSpots)
        EXPECT_FALSE(each->canBeSensed);
    // The death's flash is the screen fader's: let it end.
    ScreenFader& screen = ScreenFader::Instance();
    // The fader is a singleton and would carry a running flash into later tests. It is stepped a
    // second at a time until the flash reports its end.
    while (screen.GetFlashState() != FullScreenFader::FLASH_NONE)
        screen.Update(1.0f);
}

TEST_F(WeakSpotTest, ShowRipSymbolsAlwaysMakesAnOffSpotHittableButNotMet)
{
    spot->canBeSensed = false;
    EXPECT_FALSE(spot->CanBeHit());
    player->showRipSymbolsAlways = true;
    EXPECT_TRUE(spot->CanBeHit());
    // The flag opens CanBeHit only. The segment test still asks for canBeSensed, so a weapon's ray
    // does not meet a spot that is switched off.
    EXPECT_FALSE(spot->SegmentIntersectsEntity(RIGHT - Vector3(0, 0, 5), RIGHT + Vector3(0, 0, 5), nullptr));
    spot->canBeSensed = true;
    EXPECT_TRUE(spot->SegmentIntersectsEntity(RIGHT - Vector3(0, 0, 5), RIGHT + Vector3(0, 0, 5), nullptr));
    player->showRipSymbolsAlways = false;
    // Sensing is on and the flag is off here, so the enabled status alone decides both checks that
    // follow.
    spot->ClearStatus(GameElement::STATUS_ENABLED, false);
    EXPECT_FALSE(spot->CanBeHit()) << "a disabled spot";
    spot->SetStatus(GameElement::STATUS_ENABLED, false);
    EXPECT_TRUE(spot->CanBeHit());
}

// Adds two named particle elements, one for live and one for destroyed spots. They belong to the
// fixture and not to the boss, so a test can delete one while the boss still refers to it.
class WeakSpotParticlesTest : public WeakSpotTest
{
protected:
    void SetUp() override
    {
        WeakSpotTest::SetUp();
        live = std::make_unique<GeParticleSystem>();
        live->SetName("SpotsLive");
        dead = std::make_unique<GeParticleSystem>();
        dead->SetName("SpotsDead");
    }
    // Gives the boss the names under which the two elements are found. It is not part of SetUp,
    // because one test needs just one name set.
    void NameBoth()
    {
        boss->weakSpotActiveSystem = String("SpotsLive");
        boss->weakSpotDestroyedSystem = String("SpotsDead");
    }
    // The number of spots joined to the element's system, each of them being one secondary parent.
    static size_t Parents(GeParticleSystem& element)
    {
        return element.GetParticleSystem()->secondaryParents.size();
    }

    std::unique_ptr<GeParticleSystem> live;
    std::unique_ptr<GeParticleSystem> dead;
};

TEST_F(WeakSpotParticlesTest, SwitchedOnLiveAndDeadSpotsShowInTheirOwnSystemsAndOffEndsBoth)
{
    NameBoth();
    boss->InitializeWeakSpotParticles();
    for (GeParticleSystem* element : {live.get(), dead.get()})
    {
        EXPECT_FALSE(element->IsActive());
        EXPECT_TRUE(element->HasStatus(GameElement::STATUS_SKIP_CONTAINER));
        EXPECT_TRUE(element->HasStartStatus(GameElement::STATUS_SKIP_CONTAINER));
        EXPECT_TRUE(element->GetParticleSystem()->HasFlag(FastParticleSystem::FLAG_LINKED));
    }
    // Killed before the spots are switched on, so that they divide into two live and one dead.
    boss->weakSpots[1]->Kill(false);
    boss->EnableWeakSpots(true);
    EXPECT_EQ(Parents(*live), 2u);
    EXPECT_EQ(Parents(*dead), 1u);
    EXPECT_TRUE(live->IsActive());
    EXPECT_TRUE(dead->IsActive());
    FastParticleSystem& system = *live->GetParticleSystem();
    EXPECT_TRUE(system.HasFlag(FastParticleSystem::FLAG_ROTATE_POSITION | FastParticleSystem::FLAG_ROTATE_VELOCITY));
    // One main emitter and two live spots make 3. Switching off takes the spots' emitters away
    // again and leaves 1.
    EXPECT_EQ(system.positionEmitter.GetCount(), 3) << "the main emitter and one per spot";
    EXPECT_EQ(system.velocityEmitter.GetCount(), 3);
    boss->EnableWeakSpots(true);
    EXPECT_EQ(Parents(*live), 2u) << "a spot joins a system once";

    boss->EnableWeakSpots(false);
    EXPECT_FALSE(live->IsActive());
    EXPECT_FALSE(dead->IsActive());
    EXPECT_EQ(Parents(*live), 0u);
    EXPECT_EQ(Parents(*dead), 0u);
    EXPECT_EQ(system.positionEmitter.GetCount(), 1);
    for (const WeakSpot* each : boss->weakSpots)
        EXPECT_FALSE(each->canBeSensed);
}

TEST_F(WeakSpotParticlesTest, WithOneElementNamedOnShowsNoneAndOffLeavesItsFlags)
{
    boss->weakSpotActiveSystem = String("SpotsLive");
    // Made active beforehand, so that a call which wrongly switched the element off would be
    // noticed.
    live->SetActive(true);
    boss->EnableWeakSpots(true);
    // Without the pair of elements no spot joins a system, yet the spots themselves are still
    // switched on for sensing.
    EXPECT_EQ(Parents(*live), 0u);
    for (const WeakSpot* each : boss->weakSpots)
        EXPECT_TRUE(each->canBeSensed);
    boss->EnableWeakSpots(false);
    EXPECT_TRUE(live->IsActive()) << "left as it was";
}

TEST_F(WeakSpotParticlesTest, AnElementDeletedUnderTheSpotsIsDroppedUntouched)
{
    NameBoth();
    boss->EnableWeakSpots(true);
    ASSERT_EQ(Parents(*live), 3u);
    // The boss and three spots still refer to this element when it goes. Switching off must clear
    // those references without reaching into the deleted system.
    live.reset();
    boss->EnableWeakSpots(false);
    EXPECT_EQ(boss->geWeakSpotActiveParticles, nullptr);
    for (const WeakSpot* each : boss->weakSpots)
        EXPECT_EQ(each->particleSystem, nullptr);
    boss->EnableWeakSpots(true);
    EXPECT_EQ(Parents(*dead), 0u) << "both are needed";
}

TEST_F(WeakSpotTest, TheSpotsKeysAndTheBossesKeysAreTheirOwn)
{
    RecordingSerializer keys;
    spot->Serialize(&keys, "spot");
    EXPECT_EQ(keys.calls.front(), "section WeakSpot Unknown");
    const std::vector<std::string> all = keys.Keys();
    // The keys of the base class come first, so only the last four are compared. The comparison
    // includes their order.
    const std::vector<std::string> last(all.end() - 4, all.end());
    EXPECT_EQ(last, (std::vector<std::string>{"Bone Index", "Radius", "angleY", "angle opening"}));
    EXPECT_EQ(std::count(keys.calls.begin(), keys.calls.end(), "hint angle"), 2);

    RecordingSerializer bossKeys;
    boss->SerializeWeakSpots(&bossKeys);
    EXPECT_EQ(bossKeys.Keys(), (std::vector<std::string>{"weakSpots0", "weakSpots1", "weakSpots2", "Weak Spot Active",
                                                         "Weak spot Destroyed"}));
    EXPECT_EQ(std::count(bossKeys.calls.begin(), bossKeys.calls.end(), "hint popup"), 3);
}

TEST_F(WeakSpotTest, ASpotReadsBackWhatItWrote)
{
    // Values that differ from the defaults, so a key that was not read back would show. Only
    // maxLife is set and not currentLife: the life of 3 found after reading can therefore only
    // come from the maximum.
    spot->boneIndex = LEFT_BONE;
    spot->radius = 0.7f;
    spot->angleY = 0.25f;
    spot->opening = 1.5f;
    spot->maxLife = 3.0f;
    SerializationTest::StringFile file;
    {
        // The writer has a scope of its own, so it is finished before the text is read from the
        // file.
        AsciiSerializer writer(&file, true);
        boss->SerializeWeakSpots(&writer);
    }
    SpottedBoss* other = Spawn<SpottedBoss>(Vector3(5.0f, 0.0f, 0.0f));
    SerializationTest::StringFile in(file.text);
    AsciiSerializer reader(&in, false);
    other->SerializeWeakSpots(&reader);
    const WeakSpot& read = *other->weakSpots[0];
    EXPECT_EQ(read.boneIndex, LEFT_BONE);
    EXPECT_FLOAT_EQ(read.radius, 0.7f);
    EXPECT_FLOAT_EQ(read.angleY, 0.25f);
    EXPECT_FLOAT_EQ(read.opening, 1.5f);
    EXPECT_FLOAT_EQ(read.currentLife, 3.0f) << "the level's life";
    // The next spot keeps its default, so what was written for one spot does not run over into
    // another.
    EXPECT_EQ(other->weakSpots[1]->boneIndex, -1);
}

TEST_F(WeakSpotTest, ResetBringsEverySpotBackWholeAndOff)
{
    // Leaves the spots in a mixed state: all switched on, one dead, one ripped, and spot 1 the
    // last sensed. The reset has to undo each of these, and the count of the dead as well.
    for (WeakSpot* each : boss->weakSpots)
        each->canBeSensed = true;
    boss->weakSpots[0]->Kill(false);
    boss->weakSpots[2]->symbolsRipped = true;
    boss->lastSensedWeakSpot = 1;
    boss->ResetWeakSpots();
    EXPECT_EQ(boss->currentWeakSpot, 0);
    EXPECT_EQ(boss->lastSensedWeakSpot, -1);
    for (const WeakSpot* each : boss->weakSpots)
    {
        EXPECT_FALSE(each->canBeSensed);
        EXPECT_FLOAT_EQ(each->currentLife, each->maxLife);
        EXPECT_FALSE(each->symbolsRipped);
    }
}

} // namespace WeakSpotTests
