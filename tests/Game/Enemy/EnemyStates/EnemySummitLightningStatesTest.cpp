/*
 * Drives the summit boss's lightning attack and its death state frame by frame, on a boss without
 * a figure, and checks when they aim, turn, strike, shake the screen and recover. Clips have no
 * length here, so a test enters the state, runs frames until a phase is reached and then writes
 * that phase's length into the timer. The player is moved between frames to tell the following aim
 * from the frozen one. Boss, tuning, camera shake and flash are shared by the passes of a test's
 * loop, so a loop that enters a state goes back to idle, with one frame to take the switch, before
 * the next pass.
 */
#include "Game/Enemy/EnemyStates/EnemySummitLightningStates.h"

#include "Game/Enemy/EnemyParameters.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/EnemyStates/SummitStateFixture.h"

#include <gtest/gtest.h>

#include <cmath>

class SummitLightningTest : public SummitStateTest
{
protected:
    ~SummitLightningTest() override
    {
        // The flash runs out before the next test.
        for (int i = 0; i < 4; ++i)
            ScreenFader::Instance().Update(1.0f);
    }
    // Without a figure every clip lasts no time: the test gives each phase its length.
    void RunUntil(EnemyLightningSummitState& lightning, int phase, float length)
    {
        // The cap of 300 frames turns a phase that never comes into a failed check instead of an
        // endless loop. The assertion leaves only this helper, so the calling test goes on after a
        // failure, with the timer unwritten.
        int frames = 0;
        while (lightning.subState != phase && frames++ < 300)
            Frame(boss);
        ASSERT_EQ(lightning.subState, phase);
        lightning.timer = length;
    }
};

TEST_F(SummitLightningTest, TheAimFreezesAfterTwoSecondsAndOnlyAPlayerStillThereIsStruck)
{
    // The pass that misses comes first, so PendingHit() is checked for null before a strike of
    // this test has landed.
    for (const bool stays : {false, true})
    {
        boss->events.clear();
        PlacePlayer(Vector3(0.0f, 0.0f, 10.0f));
        auto& lightning = Enter<EnemyLightningSummitState>(M::STATE_LIGHTNING_SUMMIT);
        EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_LIGHTNING_PREPARE), 1);
        EXPECT_FLOAT_EQ(lightning.hitRadius, Tuning(PARAM_LIGHTNING_HITRADIUS));
        // Three seconds of hold outlast the two seconds of aiming, so the freeze happens inside
        // this phase and not because the phase ended.
        RunUntil(lightning, EnemyLightningSummitState::SUBSTATE_HOLD, 3.0f);
        Frames(boss, 30);
        PlacePlayer(Vector3(1.0f, 0.0f, 10.0f));
        Frame(boss);
        EXPECT_FLOAT_EQ(lightning.aimPosition.x, 1.0f) << "the aim follows him";
        Frames(boss, 40);
        ASSERT_GT(lightning.prepareTime, EnemyLightningSummitState::AIM_TIME);
        // Twice the radius from the frozen aim: with a radius of 3 he would stand at x = 7, six
        // away from the aim at x = 1. He moves along x only, so this is the whole distance.
        if (!stays)
            PlacePlayer(Vector3(1.0f + 2.0f * lightning.hitRadius, 0.0f, 10.0f));
        Frame(boss);
        EXPECT_FLOAT_EQ(lightning.aimPosition.x, 1.0f) << "the aim has frozen";

        RunUntil(lightning, EnemyLightningSummitState::SUBSTATE_ATTACK, 1.0f);
        // The strike is due half a second into the attack: 13 frames must stay short of it and 15
        // must reach it.
        Frames(boss, 13);
        EXPECT_FALSE(lightning.strikeDone) << "not before half a second";
        Frames(boss, 2);
        ASSERT_TRUE(lightning.strikeDone);
        EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_LIGHTNING_STRIKE), 1);
        EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_LIGHTNING_PLAYER_HIT), stays ? 1 : 0);
        const PlayerHitSwitchInfo* hit = PendingHit();
        if (stays)
        {
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(hit->hitType, Player::HITTYPE_LIGHTNING);
            EXPECT_FLOAT_EQ(hit->hitDirection.y, 1.0f);
            EXPECT_FLOAT_EQ(hit->damage, Tuning(PARAM_RANGED_ATTACK_DAMAGE));
        }
        else
        {
            EXPECT_EQ(hit, nullptr);
        }
        // Flash and shake belong to the strike and not to the hit, so they are expected in both
        // passes.
        EXPECT_EQ(ScreenFader::Instance().GetFlashState(), FullScreenFader::FLASH_FADEIN) << "a flash all the same";
        EXPECT_FLOAT_EQ(Shake().GetValue(), EnemyLightningSummitState::STRIKE_SHAKE) << "and a jolt";
        EXPECT_FLOAT_EQ(Shake().GetRequestedValue(), 0.0f) << "dying away";
        Frames(boss, 20);
        EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_LIGHTNING_STRIKE), 1) << "one strike";
        boss->stateMachine->SetState(M::STATE_IDLE, nullptr);
        Frame(boss);
    }
}

// The strike's jolt dies away over what is left of the attack clip: at
// once when the clip is over before the strike.
TEST_F(SummitLightningTest, TheStrikesJoltDiesAwayOverWhatIsLeftOfTheAttackClip)
{
    struct Case
    {
        float clip; // of the attack; the strike comes half a second in
        float shakeAfterAFifth;
    };
    // A clip of 1.5 s has 1 s left when the strike comes at 0.5 s, so the shake falls from 10 to 0
    // within 1 s and stands at 10 * (1 - 0.2) = 8 after 0.2 s. A clip of 0.4 s is over by then: no
    // time is left to fade over, and the shake is 0.
    for (const Case c : {Case{1.5f, 10.0f * (1.0f - 0.2f / 1.0f)}, Case{0.4f, 0.0f}})
    {
        PlacePlayer(Vector3(0.0f, 0.0f, 10.0f));
        auto& lightning = Enter<EnemyLightningSummitState>(M::STATE_LIGHTNING_SUMMIT);
        RunUntil(lightning, EnemyLightningSummitState::SUBSTATE_HOLD, 0.1f);
        RunUntil(lightning, EnemyLightningSummitState::SUBSTATE_ATTACK, c.clip);
        int frames = 0;
        // Stops in the frame of the strike itself, so the fade is read at its beginning; a fixed
        // number of frames could read it later.
        while (!lightning.strikeDone && frames++ < 60)
            Frame(boss);
        ASSERT_TRUE(lightning.strikeDone);
        // A copy, since Shake() gives a const reference to the shared fader: it can be advanced by
        // 0.2 s without running the boss or changing the real shake.
        Fader shake = Shake();
        EXPECT_FLOAT_EQ(shake.GetRequestedValue(), 0.0f);
        shake.Update(0.2f);
        EXPECT_NEAR(shake.GetValue(), c.shakeAfterAFifth, 0.05f * 10.0f) << c.clip;
        boss->stateMachine->SetState(M::STATE_IDLE, nullptr);
        Frame(boss);
    }
}

// The preparation builds the extra camera shake up to 3 over its clip: at
// once when the clip has no length, whatever a former attack left behind.
TEST_F(SummitLightningTest, ThePreparationShakesTheScreenUpToThreeOverItsClip)
{
    PlacePlayer(Vector3(0.0f, 0.0f, 10.0f));
    for (int entry = 0; entry < 2; ++entry)
    {
        // Clears the shake left by an earlier pass, so the 3 read below can only come from this
        // entry.
        VisualFxImageSpace::Instance().GetParameters()->local->shakeAdditionalStrength.SetFade(0.0f);
        auto& lightning = Enter<EnemyLightningSummitState>(M::STATE_LIGHTNING_SUMMIT);
        EXPECT_FLOAT_EQ(Shake().GetRequestedValue(), 3.0f) << entry;
        EXPECT_FLOAT_EQ(Shake().GetValue(), 3.0f) << entry;
        // Left in the middle of an attack, with time on its clip.
        RunUntil(lightning, EnemyLightningSummitState::SUBSTATE_HOLD, 0.1f);
        // Leaves time on the timer when the state is abandoned five frames later. If the
        // preparation took its length from that old timer, the second pass would climb slowly from
        // 0 instead of standing at 3 at once.
        RunUntil(lightning, EnemyLightningSummitState::SUBSTATE_ATTACK, 1.0f);
        Frames(boss, 5);
        boss->stateMachine->SetState(M::STATE_IDLE, nullptr);
        Frame(boss);
    }
}

// With a timeout of 15 the event goes out just past 5 s and the recovery follows at 15; with 4 the
// recovery comes first, and no event has been sent by then.
TEST_F(SummitLightningTest, TheDeadEventComesAtFiveSecondsUnlessTheTimeoutRecoversTheBossFirst)
{
    struct Case
    {
        float timeout;
        bool eventBeforeRecovery;
    };
    for (const Case& c : {Case{15.0f, true}, Case{4.0f, false}})
    {
        Tune(PARAM_TIMEOUT_FOR_FINAL_KILL, c.timeout);
        boss->events.clear();
        auto& death = Enter<SummitBossDeathState>(M::STATE_SUMMIT_DEATH);
        // A rise of startMoves is taken as the sign of the recovery, so the loop compares with the
        // count found after the entry.
        const int before = boss->startMoves;
        int frames = 0;
        while (boss->startMoves == before && frames++ < 600)
        {
            // Looked at before each frame: as long as the state's own clock stands at 5 or less,
            // no event may have gone out.
            if (death.deathTime <= 5.0f)
            {
                EXPECT_EQ(boss->Count(GameEvent::TYPE_ENEMY_DEAD), 0) << "frame " << frames;
            }
            Frame(boss);
        }
        EXPECT_GT(death.deathTime, c.timeout) << "the recovery waits for the timeout";
        EXPECT_LT(death.deathTime, c.timeout + 2.0f * DT);
        EXPECT_EQ(boss->Count(GameEvent::TYPE_ENEMY_DEAD), c.eventBeforeRecovery ? 1 : 0) << c.timeout;
        boss->stateMachine->SetState(M::STATE_IDLE, nullptr);
        Frame(boss);
    }
}

TEST_F(SummitLightningTest, TheStrikeReachesExactlyTheHitRadiusTunedWhenTheAttackBegan)
{
    struct Case
    {
        float radius;
        float offset;
        bool hit;
    };
    // Each radius gets an offset 0.1 inside and one 0.1 outside. Two radii are needed to show that
    // the tuning is used: 3.1 misses at radius 3, while 4.9 hits at radius 5.
    for (const Case& c : {Case{3.0f, 2.9f, true}, Case{3.0f, 3.1f, false}, Case{5.0f, 4.9f, true},
                          Case{5.0f, 5.1f, false}})
    {
        // Tuned before the entry, because the state already has its hitRadius once it is entered.
        Tune(PARAM_LIGHTNING_HITRADIUS, c.radius);
        boss->events.clear();
        PlacePlayer(Vector3(0.0f, 0.0f, 10.0f));
        auto& lightning = Enter<EnemyLightningSummitState>(M::STATE_LIGHTNING_SUMMIT);
        RunUntil(lightning, EnemyLightningSummitState::SUBSTATE_HOLD, 3.0f);
        while (lightning.prepareTime <= EnemyLightningSummitState::AIM_TIME)
            Frame(boss);
        // The aim has frozen at x = 0 by now, so c.offset is the player's exact distance from it.
        PlacePlayer(Vector3(c.offset, 0.0f, 10.0f));
        RunUntil(lightning, EnemyLightningSummitState::SUBSTATE_ATTACK, 1.0f);
        Frames(boss, 16);
        ASSERT_TRUE(lightning.strikeDone);
        EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_LIGHTNING_PLAYER_HIT), c.hit ? 1 : 0)
            << c.radius << " " << c.offset;
        EXPECT_EQ(PendingHit() != nullptr, c.hit) << c.radius << " " << c.offset;
        // A hit left pending would make the next case, a miss, look like a hit.
        ForgetPendingHit();
        boss->stateMachine->SetState(M::STATE_IDLE, nullptr);
        Frame(boss);
    }
}

TEST_F(SummitLightningTest, ItStartsOnlyWithinTheTunedPushRange)
{
    auto& lightning = StateOf<EnemyLightningSummitState>(M::STATE_LIGHTNING_SUMMIT);
    struct Case
    {
        float range;
        float distance;
        bool starts;
    };
    // The limit itself is out: at range 6, 5.9 starts and 6.0 does not. The second range shows
    // that the tuning counts, as 11.9 would be refused at 6.
    for (const Case& c : {Case{6.0f, 5.9f, true}, Case{6.0f, 6.0f, false}, Case{6.0f, 6.1f, false},
                          Case{12.0f, 11.9f, true}, Case{12.0f, 12.1f, false}})
    {
        Tune(PARAM_PUSH_MAXRANGE, c.range);
        // The parameter holds the squared distance, so 5.9 is written as 34.81, and no player has
        // to be placed.
        boss->parameters->SetValue(ENEMY_PARAM_PLAYER_DISTANCE_SQR, c.distance * c.distance);
        EXPECT_EQ(lightning.CheckCanStart(), c.starts) << c.range << " " << c.distance;
    }
    // Well inside the last range tuned, 12, so only the disabled flag can refuse the start.
    boss->parameters->SetValue(ENEMY_PARAM_PLAYER_DISTANCE_SQR, 1.0f);
    lightning.SetEnabled(false);
    EXPECT_FALSE(lightning.CheckCanStart()) << "disabled";
    lightning.SetEnabled(true);
}

TEST_F(SummitLightningTest, WhileItAimsTheBossTurnsByEachFrameAndStopsWithTheAim)
{
    const float rate = Tuning(PARAM_TURN_ANGLE_PER_SECOND) * Math::PI / 180.0f;
    // The checks below make sure that the boss cannot come round to the player before the aim
    // freezes; otherwise it would stop turning by itself and prove nothing about the freeze.
    const float wanted = Math::ToRadians(170.0f);
    // Farther round than two seconds' turn.
    ASSERT_GT(rate, 0.0f);
    ASSERT_LT(2.0f * rate, wanted);
    Face(0.0f);
    PlacePlayer(Vector3(10.0f * std::sin(wanted), 0.0f, 10.0f * std::cos(wanted)));
    auto& lightning = Enter<EnemyLightningSummitState>(M::STATE_LIGHTNING_SUMMIT);
    RunUntil(lightning, EnemyLightningSummitState::SUBSTATE_HOLD, 3.0f);
    const float start = boss->GetOrientationAngleY();
    Frames(boss, 30);
    EXPECT_NEAR(Math::ShiftAngle(boss->GetOrientationAngleY() - start), 30.0f * DT * rate, 1e-3f);
    while (lightning.prepareTime < EnemyLightningSummitState::AIM_TIME)
        Frame(boss);
    const float frozen = boss->GetOrientationAngleY();
    // The loop may end a little past the aim time, hence one frame's turn of tolerance.
    EXPECT_NEAR(Math::ShiftAngle(frozen - start), 2.0f * rate, DT * rate + 1e-3f);
    Frames(boss, 20);
    // Still in the hold, so the boss stands still because of the frozen aim and not because of a
    // change of phase.
    ASSERT_EQ(lightning.subState, EnemyLightningSummitState::SUBSTATE_HOLD);
    EXPECT_FLOAT_EQ(boss->GetOrientationAngleY(), frozen) << "the aim has frozen, and the boss with it";
    boss->stateMachine->SetState(M::STATE_IDLE, nullptr);
    Frame(boss);
}
