// The shadow boss: its three stages and what moves it from one to the next,
// the decisions of each stage, the shielded first stage, the healing hits and
// stuns of the second, the fixed place and size of the third and the way
// back by a reset or a load, its stomps and rings, and a player gone before it.
#include "Game/Enemy/ShadowBoss.h"

#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyRendering.h"
#include "Game/Enemy/EnemyStates/EnemyMonkAttackStates.h"
#include "Game/Enemy/ShadowBossRangedWeapon.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/PlayerParameters.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/Shockwave.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/ShadowBossFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace ShadowBossTests
{
using M = EnemyStateMachine;
using S = ShadowBoss;
using A = EnemyAnimationController;

// The tests put the boss straight into a stage and sub-state by writing its fields, then call one
// of its methods or run a BossFrame. What it decided is read from the request waiting in its state
// machine, mostly without letting the requested state run. Apply carries such a request out and
// ForgetRequest drops it, so that a later check cannot mistake an old request for a new one.
class ShadowBossTest : public ShadowArena
{
protected:
    // The boss in the arena facing +z, the player a step ahead of it (in reach) or far.
    ObservedShadowBoss* BossFacingPlayer(bool inReach, bool withFigure = false)
    {
        // The player stands at z 31, 1 m from the boss, or at z 45, 15 m from it. The distances
        // are measured after he is placed, as the boss's choice between a blow and a shot or walk
        // depends on them.
        ObservedShadowBoss* boss = Boss(OnFloor(45.0f, 30.0f), withFigure);
        PlacePlayer(OnFloor(45.0f, inReach ? 31.0f : 45.0f));
        MeasureDistances(boss);
        return boss;
    }
    // Gives null when no idle state is requested, and also when the request carries another kind
    // of switch info, so a test's check for null covers both. HitRequest and Fade work the same
    // way. The pointer is the state machine's own, so read it before the request is forgotten or
    // carried out.
    static const EnemyIdleSwitchInfo* Look(const Enemy* boss)
    {
        if (!Requested(boss, M::STATE_IDLE))
            return nullptr;
        return dynamic_cast<const EnemyIdleSwitchInfo*>(boss->stateMachine->nextSwitchInfo);
    }
    static const EnemyHitSwitchInfo* HitRequest(const Enemy* boss)
    {
        if (!Requested(boss, M::STATE_HIT))
            return nullptr;
        return dynamic_cast<const EnemyHitSwitchInfo*>(boss->stateMachine->nextSwitchInfo);
    }
    static const EnemyFadeSwitchInfo* Fade(const Enemy* boss)
    {
        if (!Requested(boss, M::STATE_FADE))
            return nullptr;
        return dynamic_cast<const EnemyFadeSwitchInfo*>(boss->stateMachine->nextSwitchInfo);
    }
    static std::string HitAnimation(const ShadowBoss* boss, A::AnimationId id)
    {
        return boss->animationController->GetAnimationName(id);
    }
    // The boss's keys (or save data) written, then read back into it.
    static std::string RoundTrip(ShadowBoss* boss, bool saveData)
    {
        SerializationTest::StringFile written;
        {
            // The inner block ends the writer before its text is read. The second argument chooses
            // the direction: true writes, false reads.
            AsciiSerializer writer(&written, true);
            if (saveData)
                boss->SerializeSaveData(&writer, "boss");
            else
                boss->Serialize(&writer, "boss");
        }
        SerializationTest::StringFile source(written.text);
        AsciiSerializer reader(&source, false);
        if (saveData)
            boss->SerializeSaveData(&reader, "boss");
        else
            boss->Serialize(&reader, "boss");
        return written.text;
    }
    // Calls the boss's reaction to a hit directly, without going through Hit. The reaction takes
    // no life by itself: in the third stage, where hits do not heal, a boss at 50 is still at 50
    // afterwards.
    static void HitOnce(ShadowBoss* boss)
    {
        boss->OnHit(GhostEntity::HITTYPE_RANGED, 0.1f, 1.0f, boss->GetPosition() + Vector3(0.0f, 1.0f, 0.0f));
    }
};

TEST_F(ShadowBossTest, TheBoxNeverLetsTheBossStepIntoThePlayer)
{
    PlacePlayer(Vector3::ZERO);
    ObservedShadowBoss* boss = Boss(Vector3(0.0f, 0.0f, 3.0f));
    boss->parameters->SetValue(ENEMY_PARAM_PAUSE, true); // no state moves it
    BossFrame(boss);
    // The first frame leaves the boss on free ground, which gives it a place to go back to. The
    // step to z 0.6 would overlap the player at the origin, so the boss returns to z 3; the later
    // step to z 2 is clear of him and is kept.
    const Vector3 kept = boss->GetPosition();
    ASSERT_NEAR((kept - Vector3(0.0f, 0.0f, 3.0f)).Length(), 0.0f, 1e-4f);
    boss->SetPosition(Vector3(0.0f, 0.0f, 0.6f));
    BossFrame(boss);
    EXPECT_NEAR((boss->GetPosition() - kept).Length(), 0.0f, 1e-4f) << "stepping into the player is undone";
    boss->SetPosition(Vector3(0.0f, 0.0f, 2.0f));
    BossFrame(boss);
    EXPECT_NEAR((boss->GetPosition() - Vector3(0.0f, 0.0f, 2.0f)).Length(), 0.0f, 1e-4f) << "a free step stays";
}

TEST_F(ShadowBossTest, TheBoxStaysUprightAndAsTallAsTheBossWhicheverSideThePlayerIsOn)
{
    const Vector3 at = OnFloor(45.0f, 30.0f);
    const Vector3 sides[] = {Vector3(4.0f, 0.0f, 0.0f), Vector3(-4.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 4.0f),
                             Vector3(3.0f, 0.0f, -3.0f)};
    for (const Vector3& side : sides)
    {
        PlacePlayer(at + side);
        ObservedShadowBoss* boss = Boss(at);
        boss->parameters->SetValue(ENEMY_PARAM_PAUSE, true);
        BossFrame(boss);
        // Straight down onto the box: its top is 3 m over the boss's feet.
        RaycastResult top;
        // The ray comes down from 10 m above the feet and ends at the feet, so the first thing it
        // meets is the top of the box. A box that tipped toward the player would give another
        // height for some of the sides.
        ASSERT_TRUE(Physics::Instance().FindFirstIntersection(at + Vector3(0.0f, 10.0f, 0.0f), at, top,
                                                              Physics::COLLISION_FILTER_ALL))
            << side.x << " " << side.z;
        EXPECT_NEAR(top.collisionPoint.y, at.y + 3.0f, 0.15f) << side.x << " " << side.z;
        // Level with the boss's knees it reaches half a metre out, not more.
        RaycastResult beside;
        const Vector3 knee = at + Vector3(0.0f, 0.3f, 0.0f);
        // The ray runs along x when the player is off to the front or back, and along z when he is
        // purely to the side. It thus passes him by, and what it hits or misses is the boss's box.
        const Vector3 across = side.z != 0.0f ? Vector3(1.0f, 0.0f, 0.0f) : Vector3(0.0f, 0.0f, 1.0f);
        EXPECT_TRUE(Physics::Instance().FindFirstIntersection(knee + across * 3.0f, knee - across * 3.0f, beside,
                                                              Physics::COLLISION_FILTER_ALL))
            << side.x << " " << side.z << ": through the box";
        // Starts 0.8 m from the middle and goes outward, so a hit here would mean that the box
        // reaches too far to the side.
        EXPECT_FALSE(Physics::Instance().FindFirstIntersection(knee + across * 0.8f, knee + across * 3.0f, beside,
                                                               Physics::COLLISION_FILTER_ALL))
            << side.x << " " << side.z;
        // The next boss stands on the same spot, so this one and its box have to be gone before
        // the next rays are cast.
        made.clear();
    }
}

// No barrier is added, so the demand that every barrier has been hit once is met from the start.
// What still holds the second stage back is that the boss must be active and aware of the player,
// and the test lifts these two one after the other.
TEST_F(ShadowBossTest, WithoutBarriersTheSecondStageBeginsInTheFirstActiveAwareFrame)
{
    ObservedShadowBoss* boss = BossFacingPlayer(false);
    boss->ClearStatus(GameElement::STATUS_ACTIVE, false);
    BossFrame(boss);
    EXPECT_EQ(boss->currentStage, 1) << "inactive";
    boss->SetStatus(GameElement::STATUS_ACTIVE, false);
    // The player is 15 m away: radii of 1 m leave the boss unaware of him, and the 100 m set
    // further down take him in.
    boss->SetRadii(1.0f, 1.0f);
    BossFrame(boss);
    EXPECT_EQ(boss->currentStage, 1) << "unaware";
    // The stage number alone would not show a change that was announced too early, so the list of
    // sent events has to be empty as well.
    EXPECT_TRUE(boss->events.empty());
    boss->SetRadii(100.0f, 100.0f);
    BossFrame(boss);
    EXPECT_EQ(boss->currentStage, 2);
    EXPECT_TRUE(boss->Sent(GameEvent::TYPE_ENEMY_BOSS_STAGE_CHANGE, 2));
    const EnemyFadeSwitchInfo* fade = Fade(boss);
    ASSERT_NE(fade, nullptr) << "it vanishes to come back";
    EXPECT_TRUE(fade->teleportOnFadeOut);
    EXPECT_TRUE(fade->teleportToOrigin);
    EXPECT_TRUE(fade->useTeleportAnim);
}

TEST_F(ShadowBossTest, TheFirstStageTakesNoDamageAndShowsShieldImpactsFacingAwayFromThePlayer)
{
    ObservedShadowBoss* boss = BossFacingPlayer(false);
    const float life = boss->currentLife;
    const Vector3 at = boss->GetPosition() + Vector3(1.0f, 1.5f, 0.0f);
    // Goes through Hit with a damage of 0.3, unlike HitOnce, because the shield has to turn the
    // damage away before any of it reaches the boss's life.
    boss->Hit(0.0f, 0.3f, at, GhostEntity::HITTYPE_RANGED, 1.0f, false);
    EXPECT_FLOAT_EQ(boss->currentLife, life);
    ASSERT_EQ(Shield::Instance().GetActiveImpacts(), 1);
    for (const Shield::ImpactData& impact : Shield::Instance().GetImpacts())
    {
        if (!impact.isActive)
            continue;
        EXPECT_TRUE(impact.position.Equals(at, 1e-5f));
        Vector3 normal = at - player->GetPosition();
        normal.y = 0.0f;
        normal.Normalize();
        // The expected direction is level and points from the struck point toward the player. Here
        // the point lies 1 m to the side of the boss and the player 15 m ahead, so the difference
        // is (1, 0, -15) and the direction about (-0.07, 0, 1.0).
        EXPECT_TRUE(impact.direction.Equals(normal * -1.0f, 1e-5f));
        EXPECT_FLOAT_EQ(impact.maxProgress, S::SHIELD_IMPACT_TIME);
        EXPECT_EQ(impact.color, Color::WHITE);
    }
    // Its own reaction heals and never flinches.
    boss->currentLife = 0.5f * boss->maxLife;
    HitOnce(boss);
    EXPECT_FLOAT_EQ(boss->currentLife, std::min(boss->maxLife, 0.5f * boss->maxLife + S::RESTORED_LIFE));
    EXPECT_FALSE(Requested(boss, M::STATE_HIT));
}

// Follows the whole round: the blow lands, the boss fades out to its origin, the end of the
// teleport puts its sub-state back to idle, and from idle the next decision is a look of two
// seconds.
TEST_F(ShadowBossTest, AFirstStageBlowThatReachesThePlayerSendsItToItsOriginThenItLooksTwoSeconds)
{
    ObservedShadowBoss* boss = BossFacingPlayer(true);
    boss->currentState = S::STATE1_MELEE_ATTACK_PLAYER;
    EXPECT_TRUE(boss->CheckAfterAttackAction(M::STATE_MELEE, true));
    EXPECT_EQ(boss->currentState, S::STATE1_TELEPORT_TO_ORIGIN);
    const EnemyFadeSwitchInfo* fade = Fade(boss);
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(fade->teleportOnFadeOut && fade->teleportToOrigin && fade->useTeleportAnim);
    // Drops the fade, so that the idle request checked below can only come from the decision after
    // the teleport.
    ForgetRequest(boss);
    boss->OnTeleportFinish();
    EXPECT_EQ(boss->currentState, S::STATE_IDLE);
    EXPECT_TRUE(boss->CheckStartMove());
    const EnemyIdleSwitchInfo* look = Look(boss);
    ASSERT_NE(look, nullptr);
    EXPECT_FLOAT_EQ(look->idleTime, 2.0f);
    EXPECT_TRUE(look->facePlayer);
    EXPECT_EQ(boss->currentState, S::STATE1_LOOKAT_PLAYER);

    // A blow that missed walks on.
    ForgetRequest(boss);
    boss->currentState = S::STATE1_MELEE_ATTACK_PLAYER;
    EXPECT_TRUE(boss->CheckAfterAttackAction(M::STATE_MELEE, false));
    EXPECT_TRUE(Requested(boss, M::STATE_MOVE_DIRECT));
    EXPECT_EQ(boss->currentState, S::STATE1_WALK_TO_PLAYER);
}

TEST_F(ShadowBossTest, EachStageDecidesByItsOwnTable)
{
    // Stands for no request at all in the table below. It is not a state the boss is expected to
    // ask for.
    constexpr M::State NONE = M::STATE_UNKNOWN;
    struct Case
    {
        int stage;
        S::State from;
        bool inReach;
        M::State request;
        float look;
        S::State to;
        // What AdvanceState returns, which does not tell whether a state was requested. Stage 0
        // gives true without a request, while the third stage gives false after a crouched shot
        // although it asks for the jump.
        bool result;
    };
    // A sub-state that belongs to another stage, such as the second stage's look in stage 1,
    // leaves the boss as it is, and so does a stage number beyond the third. After a shot the
    // second stage looks for 2.7 s, after a blow for 2 s.
    const Case cases[] = {
        {0, S::STATE_IDLE, false, NONE, 0.0f, S::STATE_IDLE, true},
        {1, S::STATE_IDLE, false, M::STATE_IDLE, 2.0f, S::STATE1_LOOKAT_PLAYER, true},
        {1, S::STATE1_LOOKAT_PLAYER, true, M::STATE_MELEE, 0.0f, S::STATE1_MELEE_ATTACK_PLAYER, true},
        {1, S::STATE1_LOOKAT_PLAYER, false, M::STATE_MOVE_DIRECT, 0.0f, S::STATE1_WALK_TO_PLAYER, true},
        {1, S::STATE1_WALK_TO_PLAYER, true, M::STATE_MELEE, 0.0f, S::STATE1_MELEE_ATTACK_PLAYER, true},
        {1, S::STATE1_WALK_TO_PLAYER, false, NONE, 0.0f, S::STATE1_WALK_TO_PLAYER, false},
        {1, S::STATE1_MELEE_ATTACK_PLAYER, true, M::STATE_MOVE_DIRECT, 0.0f, S::STATE1_WALK_TO_PLAYER, true},
        {1, S::STATE1_TELEPORT_TO_ORIGIN, false, M::STATE_IDLE, 2.0f, S::STATE1_LOOKAT_PLAYER, true},
        {1, S::STATE2_LOOKAT_PLAYER, true, NONE, 0.0f, S::STATE2_LOOKAT_PLAYER, false},
        {2, S::STATE_IDLE, false, M::STATE_IDLE, 2.0f, S::STATE2_LOOKAT_PLAYER, true},
        {2, S::STATE2_LOOKAT_PLAYER, true, M::STATE_MELEE, 0.0f, S::STATE2_MELEE_ATTACK_PLAYER, true},
        {2, S::STATE2_LOOKAT_PLAYER, false, M::STATE_SHOOT, 0.0f, S::STATE2_SHOOT_AT_PLAYER, true},
        {2, S::STATE2_SHOOT_AT_PLAYER, false, M::STATE_IDLE, 2.7f, S::STATE2_LOOKAT_PLAYER, true},
        {2, S::STATE2_MELEE_ATTACK_PLAYER, true, M::STATE_IDLE, 2.0f, S::STATE2_LOOKAT_PLAYER, true},
        {2, S::STATE2_STUNNED, false, NONE, 0.0f, S::STATE2_STUNNED, false},
        {3, S::STATE_IDLE, false, M::STATE_JUMP, 0.0f, S::STATE3_JUMP_FRENZY, true},
        {3, S::STATE3_SHOOT_AT_PLAYER, false, M::STATE_JUMP, 0.0f, S::STATE3_JUMP_FRENZY, false},
        {3, S::STATE1_LOOKAT_PLAYER, false, NONE, 0.0f, S::STATE1_LOOKAT_PLAYER, false},
        {4, S::STATE_IDLE, false, NONE, 0.0f, S::STATE_IDLE, false},
    };
    for (const Case& c : cases)
    {
        ObservedShadowBoss* boss = BossFacingPlayer(c.inReach);
        boss->currentStage = c.stage;
        boss->currentState = c.from;
        // Starts at 2 so that a reset to 0 can be seen when the boss chooses an attack, and stays
        // below the 3 at which a hit would make it shoot back.
        boss->hitCounterWithoutDoingAttack = 2;
        const std::string name = "stage " + std::to_string(c.stage) + " from " + std::to_string(c.from);
        EXPECT_EQ(boss->AdvanceState(c.stage), c.result) << name;
        EXPECT_EQ(boss->currentState, c.to) << name;
        if (c.request == NONE)
        {
            // With nothing requested the machine's next state is the same as its current one.
            EXPECT_EQ(boss->stateMachine->nextState, boss->stateMachine->currentState) << name;
        }
        else
        {
            EXPECT_TRUE(Requested(boss, c.request)) << name;
        }
        if (c.look > 0.0f)
        {
            const EnemyIdleSwitchInfo* look = Look(boss);
            ASSERT_NE(look, nullptr) << name;
            EXPECT_FLOAT_EQ(look->idleTime, c.look) << name;
            EXPECT_TRUE(look->facePlayer) << name;
            // Only the second stage's first look starts over when the boss already stands idle.
            EXPECT_EQ(boss->stateMachine->restartIfNecessary, c.stage == 2 && c.from == S::STATE_IDLE) << name;
        }
        // Both ways out of the second stage's look are attacks, a blow in reach and a shot out of
        // reach, so both have to clear the count.
        if (c.stage == 2 && c.from == S::STATE2_LOOKAT_PLAYER)
        {
            EXPECT_EQ(boss->hitCounterWithoutDoingAttack, 0) << name << ": it chose an attack";
        }
        ForgetRequest(boss);
    }
}

// The way home needs three things together: the first stage, the heavy blow and a player who was
// hit. Each later row changes one of them against the first row, and each time the boss goes on
// with its stage instead.
TEST_F(ShadowBossTest, OnlyAFirstStageHeavyBlowThatReachedThePlayerSendsItHome)
{
    struct Case
    {
        const char* name;
        int stage;
        S::State from;
        M::State ended;
        bool hitPlayer;
        M::State request;
        S::State to;
    };
    const Case cases[] = {
        {"first stage, the heavy blow reached him", 1, S::STATE1_MELEE_ATTACK_PLAYER, M::STATE_MELEE, true,
         M::STATE_FADE, S::STATE1_TELEPORT_TO_ORIGIN},
        {"first stage, the heavy blow missed", 1, S::STATE1_MELEE_ATTACK_PLAYER, M::STATE_MELEE, false,
         M::STATE_MOVE_DIRECT, S::STATE1_WALK_TO_PLAYER},
        {"first stage, a quick swipe reached him", 1, S::STATE1_MELEE_ATTACK_PLAYER, M::STATE_QUICK_MELEE, true,
         M::STATE_MOVE_DIRECT, S::STATE1_WALK_TO_PLAYER},
        {"second stage, the heavy blow reached him", 2, S::STATE2_MELEE_ATTACK_PLAYER, M::STATE_MELEE, true,
         M::STATE_IDLE, S::STATE2_LOOKAT_PLAYER},
    };
    for (const Case& c : cases)
    {
        // The player is out of reach in every row, so the result follows from the hitPlayer
        // argument and not from where he stands.
        ObservedShadowBoss* boss = BossFacingPlayer(false);
        boss->currentStage = c.stage;
        boss->currentState = c.from;
        EXPECT_TRUE(boss->CheckAfterAttackAction(c.ended, c.hitPlayer)) << c.name;
        EXPECT_TRUE(Requested(boss, c.request)) << c.name;
        EXPECT_EQ(boss->currentState, c.to) << c.name;
        ForgetRequest(boss);
    }
}

TEST_F(ShadowBossTest, ItsFigureFindsTheSenseBone)
{
    // The figure is asked for because the bone is looked up in its skeleton.
    ObservedShadowBoss* boss = Boss(OnFloor(45.0f, 30.0f), true);
    ASSERT_NE(boss->GetModel(), nullptr);
    // Checked on its own, since two failed look-ups could agree with each other and pass the
    // comparison below.
    EXPECT_GE(boss->senseBoneIndex, 0);
    EXPECT_EQ(boss->senseBoneIndex, boss->GetModel()->GetSkeleton()->FindBone(ShadowBoss::SENSE_BONE));
}

TEST_F(ShadowBossTest, InTheJumpFrenzyHalfTheDrawsShootCrouchedAndTheOthersLetTheJumpsGoOn)
{
    for (const bool shoots : {true, false})
    {
        ObservedShadowBoss* boss = BossFacingPlayer(false);
        boss->currentStage = 3;
        boss->currentState = S::STATE3_JUMP_FRENZY;
        // Fixes the random draw that AdvanceState makes next: one from the lower half makes the
        // boss shoot and one from the upper half lets it leap on. Nothing that draws a number may
        // come between the seed and the call.
        if (shoots)
            SeedForDraw(0.0f, 0.5f);
        else
            SeedForDraw(0.5f, 1.0f);
        EXPECT_TRUE(boss->AdvanceState(3));
        EXPECT_EQ(Requested(boss, M::STATE_SHOOT_CROUCHED), shoots);
        EXPECT_EQ(boss->currentState, shoots ? S::STATE3_SHOOT_AT_PLAYER : S::STATE3_JUMP_FRENZY);
        ForgetRequest(boss);
    }
}

TEST_F(ShadowBossTest, AfterAHitEachStageGoesOnItsOwnWay)
{
    struct Case
    {
        int stage;
        bool stunned;
        // STATE_UNKNOWN here means that the request is not checked; for that row the result and
        // the sub-state have to do.
        M::State request;
        S::State to;
        bool result;
    };
    const Case cases[] = {
        {1, false, M::STATE_IDLE, S::STATE1_LOOKAT_PLAYER, true},
        {2, false, M::STATE_IDLE, S::STATE2_LOOKAT_PLAYER, true},
        {2, true, M::STATE_FADE, S::STATE_IDLE, true},
        {3, false, M::STATE_JUMP, S::STATE3_JUMP_FRENZY, true},
        {5, false, M::STATE_UNKNOWN, S::STATE_IDLE, false},
    };
    for (const Case& c : cases)
    {
        ObservedShadowBoss* boss = BossFacingPlayer(false);
        boss->currentStage = c.stage;
        boss->isStunned = c.stunned;
        EXPECT_EQ(boss->CheckAfterHitAction(), c.result) << c.stage;
        EXPECT_EQ(boss->currentState, c.to) << c.stage;
        if (c.request != M::STATE_UNKNOWN)
        {
            EXPECT_TRUE(Requested(boss, c.request)) << c.stage;
        }
        ForgetRequest(boss);
    }
}

// Each round is five hits. Four of them raise the life from 50 to 90 and the fifth stuns. The
// round number doubles as the current weak spot: with the first spot the stun is endless and ends
// by the spot's death, with the second it has a time.
TEST_F(ShadowBossTest, SecondStageHitsHealAndEveryFifthStunsTheFirstUntilASpotDiesLaterOnesTwentySeconds)
{
    ObservedShadowBoss* boss = BossFacingPlayer(false);
    boss->currentStage = 2;
    boss->maxLife = 100.0f;
    boss->currentLife = 50.0f;
    for (int round = 0; round < 2; ++round)
    {
        boss->currentWeakSpot = round;
        for (int hit = 1; hit <= 4; ++hit)
        {
            // Between the hits it attacks now and then, so it never shoots back at once.
            boss->hitCounterWithoutDoingAttack = 0;
            HitOnce(boss);
            EXPECT_FALSE(boss->isStunned) << hit;
            EXPECT_FALSE(Requested(boss, M::STATE_HIT)) << "no flinching in the second stage";
        }
        EXPECT_FLOAT_EQ(boss->currentLife, 90.0f) << "each hit gives back 10";
        // Cleared before the fifth hit too, as otherwise the count of hits without an attack would
        // play a part in what is meant to be a plain fifth hit.
        boss->hitCounterWithoutDoingAttack = 0;
        // A shot in preparation gives the stun something to drop; an idle weapon would pass the
        // check below without proof.
        boss->rangedWeapon->StartPrepare();
        HitOnce(boss);
        EXPECT_TRUE(boss->isStunned);
        EXPECT_EQ(boss->rangedWeapon->state, EnemyRangedWeapon::WEAPON_IDLE) << "a stun drops the shot";
        EXPECT_FALSE(boss->CanBeHit()) << "only through its weak spots";
        EXPECT_EQ(boss->hitCounterStage2, 0);
        EXPECT_TRUE(boss->Sent(GameEvent::TYPE_SHADOWBOSS_STUN_STARTED));
        const EnemyHitSwitchInfo* stun = HitRequest(boss);
        ASSERT_NE(stun, nullptr);
        EXPECT_FLOAT_EQ(stun->stunTime, round == 0 ? S::ENDLESS_STUN_TIME : S::STUN_TIME);
        // The stun's switch info has been read by now. Dropping the request keeps it from being
        // found again in the next round, whose first hits must not ask for the hit state.
        ForgetRequest(boss);
        // A weak spot's death ends the stun.
        boss->weakSpots[round]->Kill(false);
        EXPECT_FALSE(boss->isStunned);
        ForgetRequest(boss);
        // Back to 50, so that the next round's four hits end at 90 again.
        boss->currentLife = 50.0f;
    }
}

// Two counts run side by side. Hits one and two take both to 2, the attack clears one of them, and
// hits three to five bring it to 3 just as the stun count reaches 5. With both limits met by the
// same hit, the stun wins.
TEST_F(ShadowBossTest, AFifthHitThatIsAlsoTheThirdWithoutAnAttackStunsRatherThanShoots)
{
    ObservedShadowBoss* boss = BossFacingPlayer(false);
    boss->currentStage = 2;
    boss->currentState = S::STATE2_LOOKAT_PLAYER;
    HitOnce(boss);
    HitOnce(boss);
    boss->hitCounterWithoutDoingAttack = 0; // it attacked after the second hit
    HitOnce(boss);
    HitOnce(boss);
    // Four hits so far, but two since the attack, so neither limit is reached.
    EXPECT_FALSE(Requested(boss, M::STATE_SHOOT));
    HitOnce(boss); // the fifth, and the third since its attack
    EXPECT_TRUE(boss->isStunned);
    EXPECT_FALSE(Requested(boss, M::STATE_SHOOT));
    EXPECT_NE(boss->currentState, S::STATE2_SHOOT_AT_PLAYER);
    EXPECT_NE(HitRequest(boss), nullptr);
    EXPECT_EQ(boss->hitCounterStage2, 0);
}

TEST_F(ShadowBossTest, ALaterStunEndsAfterTwentySecondsAndSaysSo)
{
    ObservedShadowBoss* boss = BossFacingPlayer(false);
    boss->currentStage = 2;
    boss->currentWeakSpot = 1;
    boss->StunEnemy(S::STUN_TIME, false);
    // The stun is just a request until it is applied, and its time runs while the hit state does.
    Apply(boss);
    ASSERT_EQ(boss->GetCurrentState(), M::STATE_HIT);
    float stunned = 0.0f;
    // The 30 s limit ends the loop if the boss should stay stunned, and the check of the time
    // below then fails instead of the test hanging.
    while (boss->GetCurrentState() == M::STATE_HIT && stunned < 30.0f)
    {
        EXPECT_FALSE(boss->Sent(GameEvent::TYPE_SHADOWBOSS_STUN_ENDED)) << stunned;
        EXPECT_TRUE(boss->isStunned) << stunned;
        BossFrame(boss);
        stunned += DT;
    }
    EXPECT_NEAR(stunned, S::STUN_TIME, 0.2f);
    // One more frame after the hit state has ended, so that the boss's own update can see the
    // change, end the stun and send the event.
    BossFrame(boss);
    EXPECT_TRUE(boss->Sent(GameEvent::TYPE_SHADOWBOSS_STUN_ENDED));
    EXPECT_FALSE(boss->isStunned);
}

TEST_F(ShadowBossTest, ThreeHitsWithoutAnAttackDropAPreparedShotAndShootAtOnce)
{
    ObservedShadowBoss* boss = BossFacingPlayer(false);
    boss->currentStage = 2;
    boss->currentState = S::STATE2_LOOKAT_PLAYER;
    boss->rangedWeapon->StartPrepare();
    HitOnce(boss);
    HitOnce(boss);
    EXPECT_FALSE(Requested(boss, M::STATE_SHOOT));
    // Two hits leave the prepared shot alone, so it is the third that drops it.
    EXPECT_EQ(boss->rangedWeapon->state, EnemyRangedWeapon::WEAPON_PREPARING);
    HitOnce(boss);
    EXPECT_TRUE(Requested(boss, M::STATE_SHOOT));
    EXPECT_EQ(boss->currentState, S::STATE2_SHOOT_AT_PLAYER);
    EXPECT_EQ(boss->rangedWeapon->state, EnemyRangedWeapon::WEAPON_IDLE) << "the prepared shot is dropped";
    EXPECT_EQ(boss->hitCounterWithoutDoingAttack, 0);
    // Shooting back clears the count of hits without an attack but not the one that leads to the
    // stun, so two more hits would still stun the boss.
    EXPECT_EQ(boss->hitCounterStage2, 3) << "the stun count goes on";
}

TEST_F(ShadowBossTest, InTheThirdStageHitsHurtAndTheHitStateShowsUnlessItAttacksOrIsInTheAir)
{
    struct Case
    {
        const char* name;
        M::State running;
        // A value of -1 leaves the jump state's sub-state untouched, for the rows in which the
        // boss is not in the jump state.
        int jumpSubState;
        bool flinches;
        bool rememberedInAir;
    };
    const Case cases[] = {
        {"standing", M::STATE_IDLE, -1, true, false},
        {"shooting crouched", M::STATE_SHOOT_CROUCHED, -1, false, false},
        {"in its hit state", M::STATE_HIT, -1, false, false},
        {"looking between leaps", M::STATE_JUMP, EnemyJumpState::SUBSTATE_LOOKAT_PLAYER, true, false},
        {"leaping", M::STATE_JUMP, EnemyJumpState::SUBSTATE_JUMP_LEFT, false, true},
    };
    for (const Case& c : cases)
    {
        ObservedShadowBoss* boss = BossFacingPlayer(false);
        boss->currentStage = 3;
        boss->maxLife = 100.0f;
        boss->currentLife = 50.0f;
        // Written directly, without entering the state, because the reaction to a hit asks just
        // which state is running.
        boss->stateMachine->currentState = c.running;
        if (c.jumpSubState >= 0)
            JumpOf(boss).subState = static_cast<EnemyJumpState::SubState>(c.jumpSubState);
        HitOnce(boss);
        EXPECT_FLOAT_EQ(boss->currentLife, 50.0f) << c.name << ": no healing";
        EXPECT_EQ(Requested(boss, M::STATE_HIT), c.flinches) << c.name;
        // A hit during a leap cannot show at once, so the jump state remembers it. It must not be
        // remembered for a hit between leaps, which shows right away.
        EXPECT_EQ(JumpOf(boss).hitInMidAir, c.rememberedInAir) << c.name;
        ForgetRequest(boss);
        // The state set above was never entered, so the machine is put back to idle before the
        // test goes on.
        boss->stateMachine->currentState = M::STATE_IDLE;
    }
}

TEST_F(ShadowBossTest, TheThirdWeakSpotPutsItCrouchedAtItsPlaceAQuarterLargerAndAResetBringsItBack)
{
    ObservedShadowBoss* boss = BossFacingPlayer(false, true);
    ASSERT_NE(boss->GetModel(), nullptr);
    boss->currentStage = 2;
    boss->maxLife = 100.0f;
    boss->currentLife = 50.0f;
    EXPECT_EQ(HitAnimation(boss, A::ANIM_HIT_HEAVY), "wounded");
    // Called directly instead of killing the spots one by one, so that the change of stage is
    // tested without the stuns that lead to it.
    boss->OnAllWeakSpotsDestroyed();
    EXPECT_EQ(boss->currentStage, 3);
    EXPECT_EQ(boss->currentState, S::STATE_IDLE);
    EXPECT_TRUE(boss->GetPosition().Equals(S::STAGE3_POSITION, 1e-5f));
    EXPECT_NEAR(boss->GetOrientationAngleY(), Math::ToRadians(S::STAGE3_ANGLE), 1e-4f);
    EXPECT_TRUE(boss->GetModel()->GetScale().Equals(Vector3(1.25f, 1.25f, 1.25f), 1e-6f));
    EXPECT_TRUE(boss->GetModel()->IsVdaEnabled());
    // The 50 set above plus 10, the same amount that a hit in the second stage gives back.
    EXPECT_FLOAT_EQ(boss->currentLife, 60.0f);
    EXPECT_TRUE(boss->parameters->GetBool(ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT));
    EXPECT_TRUE(boss->Sent(GameEvent::TYPE_ENEMY_BOSS_STAGE_CHANGE, 3));
    // The third stage swaps the animations behind the heavy and light hit for the crouched one.
    // The swap stays in the animation controller, so the reset has to undo it along with the size,
    // or the boss would crouch when hit in its first stage.
    EXPECT_EQ(HitAnimation(boss, A::ANIM_HIT_HEAVY), "crouchHit");
    EXPECT_EQ(HitAnimation(boss, A::ANIM_HIT_LIGHT), "crouchHit");
    auto* shoot = dynamic_cast<EnemyShootState*>(boss->stateMachine->GetStateImplementation(M::STATE_SHOOT));
    ASSERT_NE(shoot, nullptr);
    // The boss keeps the angle it was given for this stage, so shooting must not turn it toward
    // the player.
    EXPECT_FALSE(shoot->facingToTargetEnabled);

    // The reset comes from the third stage on purpose, where size, animations, stage and sub-state
    // bookkeeping all have something to bring back.
    boss->Reset();
    EXPECT_EQ(boss->currentStage, 1);
    EXPECT_EQ(boss->currentState, S::STATE_IDLE);
    EXPECT_TRUE(boss->GetModel()->GetScale().Equals(Vector3(1.0f, 1.0f, 1.0f), 1e-6f));
    EXPECT_EQ(HitAnimation(boss, A::ANIM_HIT_HEAVY), "wounded");
    EXPECT_EQ(HitAnimation(boss, A::ANIM_HIT_LIGHT), "wounded");
    EXPECT_EQ(boss->currentWeakSpot, 0);
    EXPECT_FALSE(player->bigBossNear);
}

TEST_F(ShadowBossTest, TheWholeBossIsNeverSensedOnceLoadedOnlyItsSpotsAre)
{
    ObservedShadowBoss* boss = BossFacingPlayer(false, true);
    // Loading is what switches the boss's own sensing off, so the keys are written and read back
    // before the flag is checked.
    const std::string keys = RoundTrip(boss, false);
    for (const char* key : {"Barrier0", "Barrier7", "Hit bone index", "Melee Particles2", "ShadowbossWeapon",
                            "SmashWave", "LandWave", "RangedAttackHitWave"})
        EXPECT_NE(keys.find(key), std::string::npos) << key;
    EXPECT_FALSE(boss->canBeSensed);
    EXPECT_TRUE(boss->parameters->GetBool(ENEMY_PARAM_TELEPORT_TO_ORIGIN))
        << "every teleport lands on its origin";
    // Stunned in the second stage, with a spot on the sense bone facing the player.
    Place(boss, boss->GetPosition());
    boss->currentStage = 2;
    boss->isStunned = true;
    boss->weakSpots[0]->boneIndex = 1;
    boss->stateMachine->currentState = M::STATE_HIT;
    // Set together with the hit state, so that the frame below finds a stun already under way and
    // neither its start nor its end.
    boss->wasInHitState = true;
    BossFrame(boss, 0.0f);
    ASSERT_TRUE(boss->weakSpots[0]->canBeSensed) << "the spots are on while it is stunned";
    // One ray, from the player to the boss at the height of the sense bone, serves both checks.
    // That the spot answers and the boss does not is therefore due to their settings and not to
    // the aim.
    Ray ray;
    ray.FromPoints(player->GetPosition() + Vector3(0.0f, ShadowBossKit::SENSE_HEIGHT, 0.0f),
                   boss->GetPosition() + Vector3(0.0f, ShadowBossKit::SENSE_HEIGHT, 0.0f));
    EXPECT_TRUE(boss->weakSpots[0]->CanBeSensed(ray));
    EXPECT_FALSE(boss->CanBeSensed(ray)) << "the boss itself is not";
    boss->isStunned = false;
    BossFrame(boss, 0.0f);
    EXPECT_FALSE(boss->weakSpots[0]->canBeSensed) << "and off again without the stun";
    boss->stateMachine->currentState = M::STATE_IDLE;
}

TEST_F(ShadowBossTest, ItsSaveDataBringsItBackToTheFirstStage)
{
    ObservedShadowBoss* boss = BossFacingPlayer(false);
    // The four fields are all moved away from their starting values, so each check below proves
    // that the load has set its field back. The stage the boss had reached is not kept.
    boss->currentStage = 3;
    boss->currentState = S::STATE3_JUMP_FRENZY;
    boss->firstTimeBarrierHit = true;
    boss->currentWeakSpot = 3;
    EXPECT_NE(RoundTrip(boss, true).find("ShadowBoss"), std::string::npos);
    EXPECT_EQ(boss->currentStage, 1);
    EXPECT_EQ(boss->currentState, S::STATE_IDLE);
    EXPECT_FALSE(boss->firstTimeBarrierHit);
    EXPECT_EQ(boss->currentWeakSpot, 0);
}

TEST_F(ShadowBossTest, AStompShakesTheScreenByDistanceAndTheRingsStartAtItsFeet)
{
    VisualFxImageSpace::Instance().Init();
    ImageSpaceParameters& imageSpace = *VisualFxImageSpace::Instance().GetParameters();
    // With the greatest strength at 1 the values below are plain fractions. At 4 m the shake
    // starts at 1 - 4 / 10 = 0.6 and is down to 0.3 after 0.25 s; from 10 m on there is none.
    imageSpace.global->maxShakeStrength = 1.0f;
    ObservedShadowBoss* boss = BossFacingPlayer(false, true);
    for (const float distance : {0.0f, 4.0f, 10.0f, 15.0f})
    {
        PlacePlayer(boss->GetPosition() + Vector3(distance, 0.0f, 0.0f));
        MeasureDistances(boss);
        AnimationSyncPoint stomp(AnimationSyncPoint::ASPT_SOUND_EVENT, 0.25f, "stomp");
        AnimationSyncPointInfo info;
        // The boss compares the model in the info with its own, so a notification without it would
        // be ignored.
        info.model = boss->GetModel();
        boss->Notify(&stomp, &info);
        EXPECT_NEAR(imageSpace.local->shakeStrength.GetValue(), std::max(0.0f, 1.0f - distance / 10.0f),
                    1e-5f)
            << distance;
        imageSpace.Update(0.25f);
        EXPECT_NEAR(imageSpace.local->shakeStrength.GetValue(),
                    0.5f * std::max(0.0f, 1.0f - distance / 10.0f), 1e-5f)
            << distance << ": dying away over 0.5 s";
        // Longer than the shake lasts, so nothing of it is left when the next distance is tried.
        imageSpace.Update(1.0f);
    }
    PlacePlayer(boss->GetPosition() + Vector3(0.0f, 0.0f, 5.0f));
    MeasureDistances(boss);
    AnimationSyncPointInfo info;
    info.model = boss->GetModel();
    AnimationSyncPoint land(AnimationSyncPoint::ASPT_ANIMATION_SYNC, 0.5f, "land");
    boss->Notify(&land, &info);
    EXPECT_TRUE(boss->landWave->IsActive());
    EXPECT_TRUE(boss->landWave->GetPosition().Equals(boss->GetPosition() + Vector3(0.0f, 0.3f, 0.0f), 1e-5f));
    AnimationSyncPoint smash(AnimationSyncPoint::ASPT_ANIMATION_SYNC, 0.5f, "smash");
    boss->Notify(&smash, &info);
    EXPECT_TRUE(boss->smashWave->IsActive());
    // The ring of the smash starts 0.3 m up, 1 m ahead and 0.5 m to the side. The offsets can be
    // written along the world's axes because the boss faces +z.
    EXPECT_TRUE(
        boss->smashWave->GetPosition().Equals(boss->GetPosition() + Vector3(0.5f, 0.3f, 1.0f), 1e-5f));
    // Another figure's sync points are not the boss's.
    boss->landWave->SetActive(false);
    AnimationSyncPointInfo other;
    boss->Notify(&land, &other);
    EXPECT_FALSE(boss->landWave->IsActive());
    VisualFxImageSpace::Instance().Exit();
}

// Its rings are drawn with it, but not in the sensing view's enemy pass:
// neither when it is marked for the pass nor while the player senses.
TEST_F(ShadowBossTest, ItsRingsAreDrawnUnlessItIsInTheEnemyPass)
{
    ObservedShadowBoss* boss = BossFacingPlayer(false, true);
    AnimationSyncPointInfo info;
    info.model = boss->GetModel();
    AnimationSyncPoint land(AnimationSyncPoint::ASPT_ANIMATION_SYNC, 0.5f, "land");
    boss->Notify(&land, &info);
    boss->landWave->Update(DT);
    // Kept and put back at the end, as the loop changes a setting of the player and not of the
    // boss.
    const bool showBefore = player->parameters.GetBool(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS);
    struct Case
    {
        bool sensing;
        bool marked;
        bool drawn;
    };
    // The last row repeats the first, which shows that the rings come back once the boss is out of
    // the pass and the sensing has ended.
    for (const Case c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false},
                         Case{false, false, true}})
    {
        SCOPED_TRACE(testing::Message() << "sensing " << c.sensing << ", marked " << c.marked);
        player->parameters.SetValue(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, c.sensing);
        if (c.marked)
            boss->SetStatus(Enemy::STATUS_ENEMY_PASS, false);
        else
            boss->ClearStatus(Enemy::STATUS_ENEMY_PASS, false);
        // The ring's count of drawn vertices cleared by a drawing of it inactive.
        boss->landWave->wasActive = false;
        boss->landWave->RenderWave();
        boss->landWave->wasActive = true;
        // The count stays from the last drawing, so it has to be 0 before Render, or a ring drawn
        // for the row before would pass for one drawn now.
        ASSERT_EQ(boss->landWave->GetStripVertexCount(), 0u);
        boss->Render();
        EnemyRendering::Reset();
        EXPECT_EQ(boss->landWave->GetStripVertexCount() > 0u, c.drawn);
    }
    player->parameters.SetValue(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, showBefore);
}

// The account's stage lines: the stage with its idle, the sub-state with
// the stage it belongs to.
TEST_F(ShadowBossTest, ItsBehaviourNamesTheStageAndItsOwnSubState)
{
    ObservedShadowBoss* boss = BossFacingPlayer(false);
    struct Case
    {
        int stage;
        S::State state;
        const char* name;
    };
    // Idle is shared by the stages and takes its number from the current one, while the other
    // sub-states are listed with the stage they belong to. Stage 0 and the value 11, which has no
    // name, give a question mark.
    const Case cases[] = {{1, S::STATE_IDLE, "1 idle"},
                          {2, S::STATE_IDLE, "2 idle"},
                          {3, S::STATE_IDLE, "3 idle"},
                          {1, S::STATE1_WALK_TO_PLAYER, "1 walk to player"},
                          {1, S::STATE1_TELEPORT_TO_ORIGIN, "1 teleport to origin"},
                          {2, S::STATE2_LOOKAT_PLAYER, "2 look at player"},
                          {2, S::STATE2_MELEE_ATTACK_PLAYER, "2 melee"},
                          {3, S::STATE3_JUMP_FRENZY, "3 jump frenzy"},
                          {3, S::STATE3_SHOOT_AT_PLAYER, "3 shoot crouched"},
                          {0, S::STATE_IDLE, "?"},
                          {3, static_cast<S::State>(11), "?"}};
    for (const Case& c : cases)
    {
        boss->currentStage = c.stage;
        boss->currentState = c.state;
        EXPECT_STREQ(boss->GetBehaviourName(), c.name) << c.stage << " " << c.state;
    }
}

TEST_F(ShadowBossTest, WhileAwareItTellsThePlayerABigBossIsNearUntilItFirstHitsABarrier)
{
    ObservedShadowBoss* boss = BossFacingPlayer(false);
    player->bigBossNear = false;
    // The third stage keeps the frame from changing anything else: in the first, with no barrier
    // about, the boss would go over to the second.
    boss->currentStage = 3;
    BossFrame(boss, 0.0f);
    EXPECT_TRUE(player->bigBossNear);
    EXPECT_FLOAT_EQ(player->animationController->cautiousFactor.GetRequestedValue(), 0.5f) << "the player is cautious";
    // Cleared by hand, so that the check after the next frame shows whether the boss sets it
    // again. With a barrier hit it no longer does.
    player->bigBossNear = false;
    boss->firstTimeBarrierHit = true;
    BossFrame(boss, 0.0f);
    EXPECT_FALSE(player->bigBossNear);
    // Set by hand for the same reason, as the boss's death has to clear it.
    player->bigBossNear = true;
    boss->OnDeath(false);
    EXPECT_FALSE(player->bigBossNear);
    EXPECT_FLOAT_EQ(player->animationController->cautiousFactor.GetRequestedValue(), 0.0f);
}

TEST_F(ShadowBossTest, AResetAndTheDestructorSkipThePlayerWhenItIsGone)
{
    ObservedShadowBoss* boss = BossFacingPlayer(false);
    Player* kept = Player::singletonPointer;
    // The pointer stays null until the boss has been destroyed, because the destructor is under
    // test as well as the reset. It is restored afterwards for whatever still needs the player.
    Player::singletonPointer = nullptr;
    boss->Reset();
    EXPECT_EQ(boss->currentStage, 1);
    made.clear();
    Player::singletonPointer = kept;
}

TEST_F(ShadowBossTest, ASwingBreaksABarrierWithinTwoAndItsTwoNearestEachOnceInTheFight)
{
    VisualFxImageSpace::Instance().Init();
    ImageSpaceParameters& imageSpace = *VisualFxImageSpace::Instance().GetParameters();
    imageSpace.global->maxShakeStrength = 1.0f;
    ObservedShadowBoss* boss = BossFacingPlayer(false);
    const Vector3 at = boss->GetPosition();
    // Slot 5 is struck; 1 and 6 are its nearest (6 found first of the two at the same distance
    // as 7), 0 lies far away.
    DestructableBarrier* far = AddBarrier(boss, 0, at + Vector3(-12.0f, 0.0f, 1.2f));
    DestructableBarrier* second = AddBarrier(boss, 1, at + Vector3(2.0f, 0.0f, 1.2f));
    DestructableBarrier* struck = AddBarrier(boss, 5, at + Vector3(0.0f, 0.0f, 1.2f));
    DestructableBarrier* first = AddBarrier(boss, 6, at + Vector3(-3.0f, 0.0f, 1.2f));
    DestructableBarrier* tied = AddBarrier(boss, 7, at + Vector3(3.0f, 0.0f, 1.2f));
    // The blow lands on slot 5. Measured from there, slot 1 is 2 m away and slots 6 and 7 are both
    // 3 m away, so the second place goes to 6, the lower slot of the two, and 7 is left standing.
    EXPECT_TRUE(boss->CheckRunIntoBarrier());
    EXPECT_TRUE(boss->firstTimeBarrierHit);
    EXPECT_NEAR(imageSpace.local->shakeStrength.GetValue(), 1.0f, 1e-5f);
    // Half of the 3 s, so half of the full strength is left.
    imageSpace.Update(1.5f);
    EXPECT_NEAR(imageSpace.local->shakeStrength.GetValue(), 0.5f, 1e-5f) << "dying away over 3 s";
    EXPECT_EQ(struck->hitCount, 1);
    EXPECT_EQ(second->hitCount, 1);
    EXPECT_EQ(first->hitCount, 1);
    EXPECT_EQ(tied->hitCount, 0);
    EXPECT_EQ(far->hitCount, 0);
    for (DestructableBarrier* broken : {struck, second, first})
        EXPECT_FALSE(broken->parameters.GetBool(Barrier::PARAM_BLOCKING))
            << "a destroyed barrier stops blocking";
    EXPECT_TRUE(tied->parameters.GetBool(Barrier::PARAM_BLOCKING));
    // Struck again, none takes a second hit.
    EXPECT_TRUE(boss->CheckRunIntoBarrier());
    EXPECT_EQ(struck->hitCount, 1);
    EXPECT_EQ(tied->hitCount, 0);
    VisualFxImageSpace::Instance().Exit();
}

TEST_F(ShadowBossTest, ABarrierOutOfReachSwitchedOffOrBehindIsNotHit)
{
    struct Case
    {
        const char* name;
        Vector3 offset;
        bool enabled;
    };
    // Each row spoils one condition. The first barrier stands 4 m ahead, beyond the reach of two;
    // the other two are 1.2 m away and would be in reach, but one is switched off and one lies at
    // the boss's back.
    const Case cases[] = {
        {"beyond the reach", Vector3(0.0f, 0.0f, 4.0f), true},
        {"switched off", Vector3(0.0f, 0.0f, 1.2f), false},
        {"behind", Vector3(0.0f, 0.0f, -1.2f), true},
    };
    for (const Case& c : cases)
    {
        ObservedShadowBoss* boss = BossFacingPlayer(false);
        DestructableBarrier* barrier = AddBarrier(boss, 0, boss->GetPosition() + c.offset);
        if (!c.enabled)
            barrier->ClearStatus(GameElement::STATUS_ENABLED, false);
        EXPECT_FALSE(boss->CheckRunIntoBarrier()) << c.name;
        EXPECT_EQ(barrier->hitCount, 0) << c.name;
        EXPECT_FALSE(boss->firstTimeBarrierHit) << c.name;
    }
}

TEST_F(ShadowBossTest, ABarrierThatNeedsMoreHitsKeepsBlockingButCountsForTheSecondStage)
{
    ObservedShadowBoss* boss = BossFacingPlayer(false);
    // Needs two hits, so a single blow counts as a hit without destroying it. That keeps apart two
    // things that go together for a barrier that breaks at once.
    DestructableBarrier* tough = AddBarrier(boss, 0, boss->GetPosition() + Vector3(0.0f, 0.0f, 1.2f), 2);
    DestructableBarrier* other = AddBarrier(boss, 3, boss->GetPosition() + Vector3(10.0f, 0.0f, 10.0f));
    BossFrame(boss, 0.0f);
    EXPECT_EQ(boss->currentStage, 1) << "barriers stand";
    // Only a swing of the first stage runs into them.
    boss->currentStage = 2;
    boss->OnAttackAction(M::STATE_MELEE);
    EXPECT_EQ(tough->hitCount, 0);
    boss->currentStage = 1;
    boss->OnAttackAction(M::STATE_SHOOT);
    EXPECT_EQ(tough->hitCount, 0);
    boss->OnAttackAction(M::STATE_MELEE);
    EXPECT_EQ(tough->hitCount, 1);
    EXPECT_FALSE(tough->IsDestroyed());
    EXPECT_TRUE(tough->parameters.GetBool(Barrier::PARAM_BLOCKING));
    // It stands more than 13 m from the struck one and is still hit, so being among the two
    // nearest is enough, however far that is here.
    EXPECT_EQ(other->hitCount, 1) << "its nearest";
    BossFrame(boss, 0.0f);
    // The stage asks for one hit on every barrier and not for their destruction, so the boss moves
    // on while the tough one still blocks.
    EXPECT_EQ(boss->currentStage, 2) << "every barrier hit once";
    EXPECT_TRUE(boss->Sent(GameEvent::TYPE_ENEMY_BOSS_STAGE_CHANGE, 2));
}

TEST_F(ShadowBossTest, TheMeleeTrailFansOutThreeWaysAndStepsForwardForThreeSeconds)
{
    ObservedShadowBoss* boss = BossFacingPlayer(false);
    boss->AddMeleeParticles();
    EXPECT_FLOAT_EQ(boss->meleeParticleTimer, S::MELEE_TRAIL_TIME);
    const Vector3 start = boss->GetPosition() + Vector3(0.0f, 0.0f, 1.2f);
    // Turned from the boss's facing of +z, the angles give the directions (-1, 0, 0), (-0.5, 0,
    // 0.87) and (0.5, 0, 0.87).
    const float angles[] = {-90.0f, -30.0f, 30.0f};
    for (int i = 0; i < S::NUM_MELEE_EMITTERS; ++i)
    {
        EXPECT_TRUE(boss->meleeParticleEmitter[i].GetPosition().Equals(start, 1e-5f)) << i;
        const float a = Math::ToRadians(angles[i]);
        EXPECT_TRUE(boss->meleeParticleEmitter[i]
                        .GetRotation()
                        .Rotate(Vector3(0.0f, 0.0f, 1.0f))
                        .Equals(Vector3(std::sin(a), 0.0f, std::cos(a)), 1e-5f))
            << i;
    }
    // The times passed add up to 0.4, 0.6, 0.76, 0.86 and 3.16 s. Steps of 0.5 m fall at 0.6 and
    // 0.76 s. The wait for the next one starts in the frame that made the last, so 0.86 s is too
    // early.
    boss->UpdateMeleeParticles(0.4f);
    EXPECT_TRUE(boss->meleeParticleEmitter[1].GetPosition().Equals(start, 1e-5f))
        << "the first step after 0.5 s";
    boss->UpdateMeleeParticles(0.2f);
    const Vector3 ahead = boss->meleeParticleEmitter[2].GetPosition() - start;
    EXPECT_NEAR(ahead.Length(), 0.5f, 1e-5f);
    EXPECT_TRUE(ahead.Equals(Vector3(0.25f, 0.0f, 0.4330127f), 1e-5f)) << "along its own facing";
    boss->UpdateMeleeParticles(0.16f);
    EXPECT_NEAR((boss->meleeParticleEmitter[2].GetPosition() - start).Length(), 1.0f, 1e-5f)
        << "every 0.15 s";
    boss->UpdateMeleeParticles(0.1f);
    EXPECT_NEAR((boss->meleeParticleEmitter[2].GetPosition() - start).Length(), 1.0f, 1e-5f)
        << "not again before the next 0.15 s";
    // Takes the total past the 3 s the trail lasts, so the timer is below zero and the emitters
    // stay where they are from then on.
    boss->UpdateMeleeParticles(2.3f);
    EXPECT_LT(boss->meleeParticleTimer, 0.0f);
    const Vector3 stopped = boss->meleeParticleEmitter[0].GetPosition();
    boss->UpdateMeleeParticles(1.0f);
    EXPECT_TRUE(boss->meleeParticleEmitter[0].GetPosition().Equals(stopped, 1e-6f));
}

TEST_F(ShadowBossTest, StandingOrWalkingAtHimItSwipesAtAPlayerWalkingAtItFromTheFront)
{
    struct Case
    {
        M::State running;
        bool swipes;
    };
    for (const Case c :
         {Case{M::STATE_IDLE, true}, Case{M::STATE_MOVE_DIRECT, true}, Case{M::STATE_MELEE, false}})
    {
        ObservedShadowBoss* boss = BossFacingPlayer(false);
        // A barrier still standing keeps it in the first stage.
        AddBarrier(boss, 0, OnFloor(60.0f, 45.0f));
        // A sub-state its first stage has no step for: its own decisions stay out of the way.
        boss->currentState = S::STATE2_STUNNED;
        boss->stateMachine->SetState(c.running, nullptr);
        // The frame looks at the state that is running, so the requested one has to be entered
        // before the player walks up.
        Apply(boss);
        ASSERT_EQ(boss->GetCurrentState(), c.running);
        boss->playerInsideTestDistance = true;
        PlacePlayer(boss->GetPosition() + Vector3(0.0f, 0.0f, 0.8f));
        // He was 1 m ahead last frame and is 0.8 m ahead now. These 0.2 m toward the boss are what
        // makes him walk at it and not merely stand near.
        player->positionLastFrame = boss->GetPosition() + Vector3(0.0f, 0.0f, 1.0f);
        BossFrame(boss, 0.0f);
        EXPECT_EQ(Requested(boss, M::STATE_QUICK_MELEE), c.swipes) << c.running;
        // A swipe sets the sub-state back to idle, so the stage starts its decisions afresh
        // afterwards. Without a swipe the sub-state is left as it was.
        EXPECT_EQ(boss->currentState, c.swipes ? S::STATE_IDLE : S::STATE2_STUNNED) << c.running;
        ForgetRequest(boss);
    }
}

} // namespace ShadowBossTests
