// The wall boss: its recharge, its reactions to the statues' deaths and
// rippings, its character types, its hit count across a drive-by, the
// fade-away after a drive-by near or over no ground, the ground particles
// under its tail, the dust rings of its wing beats and its sweep.
#include "Game/Enemy/Wallboss.h"

#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/Monk.h"
#include "Game/Enemy/EnemyStates/EnemyBossStates.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Main/AsciiSerializer.h"
#include "Game/VisualFx/Shockwave.h"
#include "tests/Game/Enemy/FlyingBossFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

namespace WallbossTests
{
using M = EnemyStateMachine;
using W = Wallboss;

// Sets up one situation at a time and calls the boss's own methods, or a single Update, instead of
// letting a fight run. What the boss decides is read from the state machine's requested state and,
// for hit reactions, from the switch info that goes with it. A request stays until ForgetRequest
// removes it, so tests that check several steps on one boss clear it in between. Only the sweep at
// the end is run through in full.
class WallbossTest : public FlyingBossTest
{
protected:
    // Gives a paused boss. The wing beat and sweep tests spawn theirs directly, because a paused
    // boss raises no dust rings.
    Wallboss* BossAt(float distance)
    {
        Wallboss* boss = Spawn<Wallboss>(Vector3(0.0f, 0.0f, distance));
        boss->parameters->SetValue(ENEMY_PARAM_PAUSE, true);
        return boss;
    }
    // The statues come back in the order of these places, and the tests pick the one to kill or
    // rip by its index.
    std::vector<RippableElement*> ThreeStatues(Wallboss* boss)
    {
        return PlaceStatues(boss, {Vector3(15.0f, 0.0f, 15.0f), Vector3(-15.0f, 0.0f, 15.0f), Vector3(0.0f, 0.0f, -15.0f)});
    }
    // The reaction the boss asked for, or null.
    static const EnemyHitSwitchInfo* Reaction(const Enemy* boss)
    {
        if (!Requested(boss, M::STATE_HIT))
            return nullptr;
        // The cast also gives null if the request carries another kind of info, so a non-null
        // result means a real hit reaction.
        return dynamic_cast<const EnemyHitSwitchInfo*>(boss->stateMachine->nextSwitchInfo);
    }
    // Sends the sound event the way the animation would, through Notify and with the boss's model
    // in the info.
    static void WingBeat(Wallboss* boss, const char* parameter = "wing")
    {
        AnimationSyncPoint point(AnimationSyncPoint::ASPT_SOUND_EVENT, 0.25f, parameter);
        AnimationSyncPointInfo info;
        info.model = boss->GetModel();
        boss->Notify(&point, &info);
    }
};

// The recharge sets the life and doesn't add to it: both 0.3 and 3.0 of 3.0 end at 2.4, so a boss
// at full life loses some. The two dead statues don't change the share.
TEST_F(WallbossTest, ARechargeGivesEightTenthsOfTheLifeEvenFromMore)
{
    for (const float before : {0.1f, 1.0f})
    {
        Wallboss* boss = BossAt(6.0f);
        boss->maxLife = 3.0f;
        boss->currentLife = before * boss->maxLife;
        boss->numDeadStatues = 2;
        boss->OnEvent(GameEvent(GameEvent::TYPE_ENEMY_RECHARGE_STARTED));
        EXPECT_NEAR(boss->currentLife, 2.4f, 1e-5f) << before;
    }
}

// The returned flag isn't the same as having made a request: in "not yet flying" the boss asks for
// the direct move again and still returns false, because its behaviour state stays where it was.
TEST_F(WallbossTest, ItsDecisionsHoldOffApproachAndStrikeUnlessAnotherEnemyFightsThePlayer)
{
    struct Case
    {
        const char* name;
        W::WallbossState from;
        M::State running; // the boss's own state
        M::State other;   // the state of another active enemy
        float distance;
        bool result;
        M::State requested;
        W::WallbossState next;
    };
    const Case cases[] = {
        {"at rest", W::STATE_IDLE, M::STATE_IDLE, M::STATE_IDLE, 3.0f, true, M::STATE_HOLD_DISTANCE,
         W::STATE_WAIT},
        {"after its blow", W::STATE_MELEE, M::STATE_IDLE, M::STATE_IDLE, 3.0f, true, M::STATE_HOLD_DISTANCE,
         W::STATE_WAIT},
        {"waiting", W::STATE_WAIT, M::STATE_IDLE, M::STATE_IDLE, 3.0f, true, M::STATE_MOVE_DIRECT,
         W::STATE_FLY_TO_PLAYER},
        {"not yet flying", W::STATE_FLY_TO_PLAYER, M::STATE_IDLE, M::STATE_IDLE, 3.0f, false,
         M::STATE_MOVE_DIRECT, W::STATE_FLY_TO_PLAYER},
        {"another in melee", W::STATE_FLY_TO_PLAYER, M::STATE_MOVE_DIRECT, M::STATE_MELEE, 3.0f, true,
         M::STATE_HOLD_DISTANCE, W::STATE_WAIT},
        {"another holding", W::STATE_FLY_TO_PLAYER, M::STATE_MOVE_DIRECT, M::STATE_HOLD, 3.0f, true,
         M::STATE_HOLD_DISTANCE, W::STATE_WAIT},
        {"alone in reach", W::STATE_FLY_TO_PLAYER, M::STATE_MOVE_DIRECT, M::STATE_IDLE, 1.5f, true,
         M::STATE_MELEE, W::STATE_MELEE},
        {"alone out of reach", W::STATE_FLY_TO_PLAYER, M::STATE_MOVE_DIRECT, M::STATE_IDLE, 9.0f, false,
         M::STATE_MOVE_DIRECT, W::STATE_FLY_TO_PLAYER},
    };
    for (const Case& c : cases)
    {
        // Enemies spawn facing +z, so a negative z puts the player at the origin in front of the
        // boss.
        Wallboss* boss = BossAt(-c.distance); // facing the player
        Monk* other = Spawn<Monk>(Vector3(20.0f, 0.0f, 20.0f));
        other->stateMachine->currentState = c.other;
        Activate({boss, other});
        boss->stateMachine->currentState = c.running;
        // Clears the request after the running state is set, so that the state compared below
        // comes from this call alone.
        ForgetRequest(boss);
        boss->behaviourState = c.from;
        EXPECT_EQ(boss->AdvanceWallbossState(), c.result) << c.name;
        EXPECT_EQ(boss->stateMachine->nextState, c.requested) << c.name;
        EXPECT_EQ(boss->behaviourState, c.next) << c.name;
        ForgetRequest(boss);
    }
}

// Having no statues at all counts like having them all dead: the boss can't heal. One survivor of
// three is enough.
TEST_F(WallbossTest, OnlyALivingNamedStatueLetsItHeal)
{
    struct Case
    {
        int statues;
        int dead;
        bool canHeal;
    };
    for (const Case c : {Case{0, 0, false}, Case{3, 0, true}, Case{3, 2, true}, Case{3, 3, false}})
    {
        Wallboss* boss = BossAt(6.0f);
        std::vector<RippableElement*> placed;
        // In the case without statues nothing is placed, so the boss has no statue named either.
        if (c.statues > 0)
            placed = ThreeStatues(boss);
        for (int i = 0; i < c.dead; ++i)
            placed[static_cast<size_t>(i)]->currentLife = 0.0f;
        boss->Update(DT);
        EXPECT_EQ(boss->canHeal, c.canHeal) << c.statues << " statues, " << c.dead << " dead";
    }
}

// A death is noticed by comparing the dead statues found in an Update with the stored count, which
// is why one death stuns only once.
TEST_F(WallbossTest, AStatuesDeathStunsItForTwoSecondsOnceUnlessItIsRechargingFadingOrTeleporting)
{
    struct Case
    {
        const char* name;
        M::State running;
        bool stuns;
    };
    const Case cases[] = {
        {"waiting", M::STATE_HOLD_DISTANCE, true},
        {"recharging", M::STATE_RECHARGE, false},
        {"fading", M::STATE_FADE, false},
        {"teleporting", M::STATE_TELEPORT, false},
    };
    for (const Case& c : cases)
    {
        Wallboss* boss = BossAt(6.0f);
        std::vector<RippableElement*> placed = ThreeStatues(boss);
        // This first Update sees all three alive and sets the starting point; it must not cause a
        // reaction.
        boss->Update(DT);
        EXPECT_EQ(Reaction(boss), nullptr) << c.name;
        EXPECT_TRUE(boss->canHeal);
        boss->stateMachine->currentState = c.running;
        // Both states are set alike, so the forced state doesn't itself look like a request.
        boss->stateMachine->nextState = c.running;
        placed[1]->currentLife = 0.0f;
        boss->Update(DT);
        const EnemyHitSwitchInfo* stun = Reaction(boss);
        EXPECT_EQ(stun != nullptr, c.stuns) << c.name;
        if (stun != nullptr)
        {
            EXPECT_EQ(stun->hitType, HIT_TYPE_ONSTUN_NO_ANIM);
            EXPECT_FALSE(stun->teleportOnEnd);
            EXPECT_FLOAT_EQ(stun->stunTime, 2.0f);
            EXPECT_FALSE(stun->fadeOutImmediately);
            EXPECT_EQ(stun->interruptedSkillType, -1);
            EXPECT_FLOAT_EQ(stun->knockbackDistance, 0.0f);
            EXPECT_EQ(boss->currentAnim, EnemyAnimationController::ANIM_WOUNDED);
        }
        // The death is counted even in the states that don't stun, so it isn't held back as a stun
        // for later.
        EXPECT_EQ(boss->numDeadStatues, 1) << c.name;
        ForgetRequest(boss);
        boss->Update(DT);
        EXPECT_EQ(Reaction(boss), nullptr) << c.name << ": once";
        boss->stateMachine->currentState = M::STATE_IDLE;
        boss->stateMachine->nextState = M::STATE_IDLE;
    }
}

// The save is written with no dead statue, then two die before it is read. The count goes back to
// 0 while the level holds 2, and the next Update has to close the gap.
TEST_F(WallbossTest, ASaveWithFewerDeadStatuesThanFoundStunsOnceAndKeepsTheCount)
{
    Wallboss* boss = BossAt(6.0f);
    std::vector<RippableElement*> placed = ThreeStatues(boss);
    boss->Update(DT);
    SerializationTest::StringFile saved;
    {
        AsciiSerializer writer(&saved, true);
        boss->SerializeSaveData(&writer, "boss");
    }
    placed[0]->currentLife = 0.0f;
    placed[2]->currentLife = 0.0f;
    {
        SerializationTest::StringFile source(saved.text);
        AsciiSerializer reader(&source, false);
        boss->SerializeSaveData(&reader, "boss");
    }
    EXPECT_EQ(boss->numDeadStatues, 0);
    // Puts the boss back to fully visible, active and enabled, so that the Update below works
    // whatever the reading left behind.
    boss->fader.SetFade(1.0f);
    boss->SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
    boss->Update(DT);
    // Two deaths found in one frame give one stun, and the count goes straight from 0 to 2.
    ASSERT_NE(Reaction(boss), nullptr);
    EXPECT_EQ(boss->numDeadStatues, 2);
    ForgetRequest(boss);
    boss->Update(DT);
    EXPECT_EQ(Reaction(boss), nullptr);
    EXPECT_EQ(boss->numDeadStatues, 2);
}

// A flag on the boss remembers that a statue is ripped. While it is set the same ripping causes
// nothing more, and an Update that finds no ripped statue clears it.
TEST_F(WallbossTest, RippingALivingStatuesSymbolsMakesItReelOncePerRipping)
{
    Wallboss* boss = BossAt(6.0f);
    std::vector<RippableElement*> placed = ThreeStatues(boss);
    boss->Update(DT);
    placed[2]->symbolsRipped = true;
    boss->Update(DT);
    const EnemyHitSwitchInfo* reel = Reaction(boss);
    ASSERT_NE(reel, nullptr);
    EXPECT_EQ(reel->hitType, HIT_TYPE_ONSYMBOLSRIPPED);
    EXPECT_FLOAT_EQ(reel->stunTime, 2.0f);
    EXPECT_TRUE(boss->statueRipped);
    ForgetRequest(boss);
    boss->Update(DT);
    EXPECT_EQ(Reaction(boss), nullptr) << "the same ripping";
    // Once the symbols are back the flag falls, and only then does another ripping, here of a
    // different statue, count as new.
    placed[2]->symbolsRipped = false;
    boss->Update(DT);
    EXPECT_FALSE(boss->statueRipped);
    placed[0]->symbolsRipped = true;
    boss->Update(DT);
    EXPECT_NE(Reaction(boss), nullptr) << "a new ripping";
    ForgetRequest(boss);
    // A dead statue's ripped symbols are no news.
    placed[0]->symbolsRipped = false;
    // Clears the flag first. Otherwise the missing reaction at the end could come from the old
    // ripping and would say nothing about the dead statue.
    boss->Update(DT);
    placed[1]->currentLife = 0.0f;
    boss->Update(DT);
    // Drops the stun caused by the death itself, which would otherwise be taken for a reaction to
    // the ripping.
    ForgetRequest(boss);
    placed[1]->symbolsRipped = true;
    boss->Update(DT);
    EXPECT_EQ(Reaction(boss), nullptr);
}

// An unfitting character type doesn't stop the reading: it is reported as an error and the boss
// stays the first kind.
TEST_F(WallbossTest, TheSecondCharacterTypeMakesTheSecondWallBossAnyOtherIsReportedAndTheFirst)
{
    struct Case
    {
        int character;
        EnemySettings::EnemyType type;
        bool reported;
    };
    for (const Case c : {Case{CHARACTER_ENEMY_WALLBOSS_V2, EnemySettings::ENEMY_WALLBOSS2, false},
                         Case{CHARACTER_ENEMY_WALLBOSS, EnemySettings::ENEMY_WALLBOSS, false},
                         Case{CHARACTER_ENEMY_FARMER1, EnemySettings::ENEMY_WALLBOSS, true}})
    {
        Wallboss written;
        written.characterType = c.character;
        SerializationTest::StringFile text;
        {
            AsciiSerializer writer(&text, true);
            written.Serialize(&writer, "boss");
        }
        Wallboss* read = Spawn<Wallboss>(Vector3::ZERO);
        // Capturing starts after the writing, so only what the reading reports is looked at.
        ScopedReportCapture reports;
        {
            SerializationTest::StringFile source(text.text);
            AsciiSerializer reader(&source, false);
            read->Serialize(&reader, "boss");
        }
        EXPECT_EQ(read->GetType(), c.type) << c.character;
        EXPECT_EQ(reports.Contains(ReportLevel::Error, "illegal wallboss charactertype"), c.reported) << c.character;
    }
}

// The third hit starts the drive-by and leaves the count at 3, so each later hit is already over
// the limit. What follows depends on distance: at 12 another drive-by, at 6 the hit reaction and
// then the fade, which sets the count back to 0.
TEST_F(WallbossTest, AfterADrivebyTheCountStaysAboveTwoSoTheNextHitDrivesAgainOrFades)
{
    Wallboss* boss = BossAt(12.0f);
    auto& sweep =
        *static_cast<EnemyBossDrivebyAttackState*>(boss->stateMachine->GetStateImplementation(M::STATE_BOSSDRIVEBY));
    // Set by hand, as no frame runs in this test to move the timer.
    sweep.visibleTimer = 1.0f;
    boss->hitCount = 2;
    boss->OnHit(GhostEntity::HITTYPE_RANGED, 0.1f, 1.0f, boss->GetPosition());
    EXPECT_TRUE(Requested(boss, M::STATE_BOSSDRIVEBY));
    EXPECT_EQ(boss->behaviourState, W::STATE_DRIVEBY);
    EXPECT_EQ(boss->hitCount, 3);
    ForgetRequest(boss);
    boss->OnHit(GhostEntity::HITTYPE_RANGED, 0.1f, 1.0f, boss->GetPosition());
    EXPECT_TRUE(Requested(boss, M::STATE_BOSSDRIVEBY)) << "far: again";
    ForgetRequest(boss);
    boss->SetPosition(Vector3(0.0f, 0.0f, 6.0f));
    // No frame runs after the move, so the distances have to be measured again by hand.
    MeasureDistances(boss);
    boss->OnHit(GhostEntity::HITTYPE_RANGED, 0.1f, 1.0f, boss->GetPosition());
    EXPECT_TRUE(Requested(boss, M::STATE_HIT)) << "near: the hit reaction";
    ForgetRequest(boss);
    EXPECT_TRUE(boss->CheckAfterHitAction());
    EXPECT_TRUE(Requested(boss, M::STATE_FADE));
    EXPECT_EQ(boss->hitCount, 0);
}

// At a height of 2.0 the boss stays and goes on to wait; at 0.5, below the 0.8 limit, it fades.
// The last case has the same 2.0 but no floor under x = 30, so missing ground counts as too low.
TEST_F(WallbossTest, ADrivebyEndingOverNoGroundOrGroundNearerThanEightTenthsFadesAway)
{
    struct Case
    {
        const char* name;
        Vector3 at;
        bool fades;
    };
    const Case cases[] = {
        {"high over the floor", Vector3(0.0f, 2.0f, 6.0f), false},
        {"low over the floor", Vector3(0.0f, 0.5f, 6.0f), true},
        {"over no ground", Vector3(30.0f, 2.0f, 6.0f), true},
    };
    for (const Case& c : cases)
    {
        Wallboss* boss = BossAt(6.0f);
        boss->SetPosition(c.at);
        MeasureDistances(boss);
        boss->behaviourState = W::STATE_DRIVEBY;
        boss->CheckAfterAttackAction(M::STATE_BOSSDRIVEBY, false);
        EXPECT_EQ(Requested(boss, M::STATE_FADE), c.fades) << c.name;
        EXPECT_EQ(boss->behaviourState, c.fades ? W::STATE_IDLE : W::STATE_WAIT) << c.name;
    }
    // Other attacks ending low go on to the decisions.
    Wallboss* boss = BossAt(6.0f);
    // The same low height that makes a drive-by fade must not do so after a melee blow.
    boss->SetPosition(Vector3(0.0f, 0.5f, 6.0f));
    boss->behaviourState = W::STATE_MELEE;
    boss->CheckAfterAttackAction(M::STATE_MELEE, true);
    EXPECT_FALSE(Requested(boss, M::STATE_FADE));
}

TEST_F(WallbossTest, GroundParticlesRiseOnlyWithGroundWithinReachAlongTheTail)
{
    // The check with the bone is shared by the flying bosses and lives in their fixture.
    ExpectGroundParticlesOnlyWithinReach<Wallboss>();
    // Without the bone, nothing.
    Wallboss* boneless = Spawn<Wallboss>(Vector3(8.0f, 0.5f, 0.0f), true);
    boneless->SetName("Wally");
    // The bone is looked up in Create, so a name changed after spawning needs Destroy and Create
    // to take effect.
    boneless->lowestBoneName = "bjNoSuchBone";
    {
        ScopedReportCapture reports;
        boneless->Destroy();
        boneless->Create();
        EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Enemy 'Wally': lowest bone not found!\n"));
    }
    EXPECT_EQ(boneless->lowestBoneIndex, -1);
    // The name is emptied along with the index going to -1, and the ground effect then returns
    // without touching its emitter's timer.
    EXPECT_TRUE(boneless->lowestBoneName.IsEmpty());
    boneless->HandleGroundEffect(DT);
    EXPECT_EQ(boneless->groundEffectEmitterTime[0], 0.0f);
}

// Each beat takes the other ring, so a ring still spreading isn't restarted by the next beat.
// Rings lie 0.2 above the ground, not at the boss's own height of 0.5.
TEST_F(WallbossTest, WingBeatsAlternateTheDustRingsAtTheGroundWhileItIsNear)
{
    Wallboss* boss = Spawn<Wallboss>(Vector3(2.0f, 0.5f, 3.0f), true);
    MeasureDistances(boss);
    WingBeat(boss);
    EXPECT_TRUE(boss->dustRing2->IsActive());
    EXPECT_FALSE(boss->dustRing1->IsActive());
    EXPECT_TRUE(boss->dustRing2->GetPosition().Equals(Vector3(2.0f, 0.2f, 3.0f), 1e-4f));
    WingBeat(boss);
    EXPECT_TRUE(boss->dustRing1->IsActive());
    EXPECT_TRUE(boss->currentDustRing1 == false);
    // Both rings are still running from the two beats, so they are switched off here; otherwise
    // the cases below couldn't show that none was started.
    boss->dustRing1->SetActive(false);
    boss->dustRing2->SetActive(false);
    struct Case
    {
        const char* name;
        float height;
        bool paused;
        const char* parameter;
    };
    // Each case spoils one condition only and keeps the others as in the beats that worked.
    for (const Case c : {Case{"high", 1.5f, false, "wing"}, Case{"paused", 0.5f, true, "wing"},
                         Case{"another sound", 0.5f, false, "step"}})
    {
        boss->SetPosition(Vector3(2.0f, c.height, 3.0f));
        boss->parameters->SetValue(ENEMY_PARAM_PAUSE, c.paused);
        WingBeat(boss, c.parameter);
        EXPECT_FALSE(boss->dustRing1->IsActive() || boss->dustRing2->IsActive()) << c.name;
    }
}

TEST_F(WallbossTest, ItsSweepCoversOneAndAHalfTimesTheClipsRootMotion)
{
    PlacePlayer(Vector3(0.0f, 0.0f, 12.0f));
    const SweepRun run = RunSweep(Spawn<Wallboss>(Vector3::ZERO, true));
    // The time may be off by three frames, about 0.1 s, and the distance by 0.3 units, as the
    // sweep is really run frame by frame.
    EXPECT_NEAR(run.seconds, 6.1f, 3.0f * DT);
    EXPECT_NEAR(run.travel, 1.5f * FlyingBossKit::SWEEP_TRAVEL, 0.3f);
}
} // namespace WallbossTests
