// The summit boss fighting with its states: a hit in a random strafe that
// turns into the attack at once, the smash or the lightning by the player's
// distance, the recoil of a weak spot's death while the claw is stuck, and
// the recovery after the final-kill time out.
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyStates/EnemySummitAttackStates.h"
#include "Game/Enemy/EnemyStates/EnemySummitFlightStates.h"
#include "Game/Enemy/EnemyStates/EnemySummitLightningStates.h"
#include "tests/Game/Enemy/SummitArena.h"

#include <gtest/gtest.h>

namespace
{
using M = EnemyStateMachine;
using B = SummitBoss;

// Plays the summit boss through running enemy states, frame by frame, and compares two levels of
// state: the boss's own currentState, which names its step in the fight, and the sub-state inside
// the object the state machine holds. A test sets the stage, lets Decide choose a request and,
// where the state itself matters, calls Apply to enter it; RunUntil then steps frames up to the
// awaited moment. Where the choice hangs on distance, the player must be placed and
// MeasureDistances called before Decide, or the boss would choose by stale distances.
class SummitBossStatesFightTest : public SummitArena
{
protected:
    // Frames until the test holds or the seconds run out; whether it held.
    template <class Test> bool RunUntil(SummitBoss* boss, float seconds, Test test)
    {
        // The test runs before each frame, so a condition that already holds returns at once and
        // leaves the boss where it is.
        for (float t = 0.0f; t < seconds; t += DT)
        {
            if (test())
                return true;
            BossFrame(boss);
        }
        // The last frame has been stepped but not yet tested; without this, a condition first met
        // on it would count as a failure.
        return test();
    }
};

TEST_F(SummitBossStatesFightTest, AHitDuringARandomStrafeStopsItAndTheAttackFollows)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f));
    boss->SetStage(2);
    // Entering stage 2 leaves an idle request pending. Dropping it makes sure the strafe asserted
    // below comes from the decision made here.
    ForgetRequest(boss);
    boss->currentState = B::STATE_IDLE;
    ASSERT_EQ(Decide(boss), M::STATE_STRAFE);
    Apply(boss);
    const auto* strafe = dynamic_cast<const EnemyStrafeState*>(boss->stateMachine->state);
    ASSERT_NE(strafe, nullptr);
    // The hit has to land in full flight, because the stopping sub-states expected next follow
    // from flying left or right. Either direction will do.
    ASSERT_TRUE(RunUntil(boss, 2.0f, [&] {
        return strafe->state == EnemyStrafeState::STATE_STRAFE_LEFT ||
               strafe->state == EnemyStrafeState::STATE_STRAFE_RIGHT;
    })) << "flying";
    boss->Hit(0.1f, 0.1f, boss->GetPosition(), GhostEntity::HITTYPE_RANGED, 0.0f, false);
    EXPECT_TRUE(strafe->state == EnemyStrafeState::STATE_STRAFE_STOPPING_LEFT ||
                strafe->state == EnemyStrafeState::STATE_STRAFE_STOPPING_RIGHT)
        << "the strafe stops";
    ASSERT_TRUE(RunUntil(boss, 4.0f, [&] { return boss->currentState != B::STATE2_RANDOM_STRAFE; }));
    EXPECT_EQ(boss->currentState, B::STATE2_STRAFE_TO_SWEEP_START) << "the attack, not an idle pause";
    EXPECT_EQ(boss->numRandomStrafes, 0u);
}

TEST_F(SummitBossStatesFightTest, Stage3SmashesAPlayerNearerThanFiveAndAHalfElseCastsLightning)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f));
    boss->SetStage(3);
    // The two distances straddle the limit of 5.5: the player stands at z = 5 for the smash, then
    // at z = 4 for the lightning.
    for (const float away : {5.0f, 6.0f})
    {
        PlacePlayer(Vector3(0.0f, 0.0f, 10.0f - away));
        MeasureDistances(boss);
        boss->currentState = B::STATE3_WAIT;
        // What the last smash left behind.
        boss->smashHitGroundTime = 1.5f;
        // Both smash fields start out dirty, so the checks after the decision prove that beginning
        // a new smash clears them.
        boss->smashWaveStarted = true;
        const M::State asked = Decide(boss);
        if (away < 5.5f)
        {
            EXPECT_EQ(asked, M::STATE_SMASH_MELEE);
            EXPECT_EQ(boss->currentState, B::STATE3_SMASH_MELEE);
            EXPECT_FLOAT_EQ(boss->bladesFader.GetRequestedValue(), 0.0f) << "the blades fade for the smash";
            for (Fader* fader : {&boss->bladesFader, &boss->bladeRadiusFader})
            {
                // A copy is stepped so that the boss's own faders stay untouched for the next
                // pass. One second of a two-second fade from 1 to 0 gives 0.5.
                Fader copy = *fader;
                copy.Update(1.0f);
                EXPECT_NEAR(copy.GetValue(), 0.5f, 1e-5f) << "over 2 s";
            }
            EXPECT_FALSE(boss->smashWaveStarted);
            EXPECT_FLOAT_EQ(boss->smashHitGroundTime, 0.0f);
        }
        else
        {
            EXPECT_EQ(asked, M::STATE_LIGHTNING_SUMMIT);
            EXPECT_EQ(boss->currentState, B::STATE3_LIGHTNING);
        }
    }
}

TEST_F(SummitBossStatesFightTest, AWeakSpotDyingWhileTheClawIsStuckMakesTheBossRecoil)
{
    PlacePlayer(Vector3(0.0f, 0.0f, 6.0f));
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f));
    boss->SetStage(3);
    boss->currentState = B::STATE3_WAIT;
    MeasureDistances(boss);
    ASSERT_EQ(Decide(boss), M::STATE_SMASH_MELEE);
    Apply(boss);
    // The player is 4 away, inside smash range, so the smash runs until the claw sticks.
    ASSERT_TRUE(RunUntil(boss, 6.0f, [&] { return boss->IsStuck(); })) << "the claw gets stuck";
    BossFrame(boss);
    // Only the right arm collides while stuck.
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_EQ(boss->hitSkeleton->GetConnection(i).collisionBox, i < 3) << i;
    // The death is reported directly, without any damage. No frame runs before the checks, so the
    // recoil and the release of the claw must happen inside this call.
    boss->OnWeakSpotDeath(boss->weakSpots[0]);
    const auto* smash = dynamic_cast<const EnemySmashMeleeState*>(boss->stateMachine->state);
    ASSERT_NE(smash, nullptr);
    EXPECT_EQ(smash->subState, EnemySmashMeleeState::SUBSTATE_STUCK_ATTACKED);
    EXPECT_FALSE(boss->IsStuck());
}

TEST_F(SummitBossStatesFightTest, AfterTheFinalKillTimeOutTheBossRecoversToStage3WithItsLife)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f));
    const float timeout = EnemySettings::Instance().GetClassParameters(boss)->GetFloat(PARAM_TIMEOUT_FOR_FINAL_KILL);
    // The waits below allow 6 s and then 11 s, 17 in all, which is enough for a time out of 15.
    // Raising the tuned value means lengthening them too.
    ASSERT_FLOAT_EQ(timeout, 15.0f);
    boss->SetStage(3);
    // A life other than full makes it visible at the end that the recovery keeps the old value and
    // does not refill it.
    boss->currentLife = 0.3f;
    boss->SetStage(4);
    Apply(boss);
    ASSERT_EQ(boss->GetCurrentState(), M::STATE_SUMMIT_DEATH);
    ASSERT_TRUE(RunUntil(boss, 6.0f, [&] { return boss->Count(GameEvent::TYPE_ENEMY_DEAD) > 0; }));
    EXPECT_EQ(boss->currentStage, 4u);
    ASSERT_TRUE(RunUntil(boss, 11.0f, [&] { return boss->currentState == B::STATE4_RECOVER; }));
    EXPECT_EQ(boss->Count(GameEvent::TYPE_ENEMY_DEATH_ANIM_FINISHED), 1);
    ASSERT_TRUE(RunUntil(boss, 5.0f, [&] { return boss->currentStage == 3; })) << "the recovery ends in stage 3";
    EXPECT_FLOAT_EQ(boss->currentLife, 0.3f);
    // The count is still one, so recovering does not announce the death a second time.
    EXPECT_EQ(boss->Count(GameEvent::TYPE_ENEMY_DEAD), 1);
}

TEST_F(SummitBossStatesFightTest, TheLightningHoldLastsOneAndAHalfTimesItsClipAndTheAttackItsClip)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f));
    boss->SetStage(3);
    PlacePlayer(Vector3(0.0f, 0.0f, 2.0f));
    MeasureDistances(boss);
    boss->currentState = B::STATE3_WAIT;
    ASSERT_EQ(Decide(boss), M::STATE_LIGHTNING_SUMMIT);
    Apply(boss);
    const auto* lightning = dynamic_cast<const EnemyLightningSummitState*>(boss->stateMachine->state);
    ASSERT_NE(lightning, nullptr);
    ASSERT_TRUE(RunUntil(boss, 3.0f, [&] { return lightning->subState == EnemyLightningSummitState::SUBSTATE_HOLD; }));
    // The figure's hold clip lasts a second, its attack clip a second and a half.
    int holding = 0;
    // The cap of 200 frames ends the loop if the hold never does; the sub-state assertion after it
    // then fails.
    while (lightning->subState == EnemyLightningSummitState::SUBSTATE_HOLD && holding < 200)
    {
        BossFrame(boss);
        ++holding;
    }
    // Time is counted in whole frames and the hold has already begun when counting starts, hence a
    // tolerance of one and a half frames around 1 s x 1.5.
    EXPECT_NEAR(holding * DT, 1.5f, 1.5f * DT);
    ASSERT_EQ(lightning->subState, EnemyLightningSummitState::SUBSTATE_ATTACK);
    // Read on the very frame the attack begins, while the timer still shows the full clip length.
    EXPECT_NEAR(lightning->timer, 1.5f, 1e-4f) << "the attack clip's length";
}
} // namespace
