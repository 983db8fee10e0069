// The summit boss's states on the boss itself, with its figure and clips:
// the ends their animations give them, and how the boss hears of them.
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyStateSwitchInfo.h"
#include "Game/Enemy/EnemyStates/EnemySummitAttackStates.h"
#include "Game/Enemy/EnemyStates/EnemySummitFlightStates.h"
#include "Game/Enemy/EnemyStates/EnemySummitLightningStates.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/SummitArena.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The boss takes its phase lengths from its clips here, so a test starts a move, runs frames and
// measures when an event comes. Each pass of a loop spawns a new boss, so events of an earlier
// pass are not counted again.
class SummitStatesFigureTest : public SummitArena
{
protected:
    using M = EnemyStateMachine;
    using B = SummitBoss;

    ~SummitStatesFigureTest() override
    {
        EnemyClassParameters* tuning = EnemySettings::Instance().GetClassParameters(EnemySettings::ENEMY_SUMMITBOSS);
        // Undone from the last change to the first, so the oldest value wins where a parameter was
        // tuned twice. The timeout test stores the original and then 15: written back in order it
        // would end at 15, in reverse it ends at the original.
        for (auto it = changedTuning.rbegin(); it != changedTuning.rend(); ++it)
            tuning->SetValue(it->first, it->second);
        for (int i = 0; i < 4; ++i)
            ScreenFader::Instance().Update(1.0f);
    }
    // A boss with its figure in the stage, at the place, in the sub-state
    // (which tells its decisions what the running move is), nothing pending.
    RecordingSummitBoss* BossIn(unsigned stage, B::BossState state, const Vector3& at)
    {
        RecordingSummitBoss* boss = SpawnBoss(at);
        {
            ScopedReportCapture quiet;
            boss->SetStage(stage);
        }
        // Drops what the stage change may have requested; place and sub-state are written last, so
        // that the stage change cannot overwrite them.
        ForgetRequest(boss);
        boss->SetPosition(at);
        boss->currentState = state;
        return boss;
    }
    // Starts the move and runs boss frames until the event is sent (at most
    // the seconds): the seconds it took.
    float RunUntil(RecordingSummitBoss* boss, int event, float most)
    {
        float seconds = 0.0f;
        // An event already counted gives 0 at once, and one that never comes ends the loop at the
        // cap, so callers have to check the time or the count.
        while (boss->Count(event) == 0 && seconds < most)
        {
            BossFrame(boss);
            seconds += DT;
        }
        return seconds;
    }
    void Tune(EnemyClassParameter which, float value)
    {
        EnemyClassParameters* tuning = EnemySettings::Instance().GetClassParameters(EnemySettings::ENEMY_SUMMITBOSS);
        // The old value is stored before it is overwritten, for the destructor to write back.
        changedTuning.emplace_back(which, tuning->GetFloat(which));
        tuning->SetValue(which, value);
    }
    template <class S> static S& Running(Enemy* boss, M::State state)
    {
        EXPECT_EQ(boss->GetCurrentState(), state);
        // The cast is unchecked, so S must be the class made for that state.
        return *static_cast<S*>(boss->stateMachine->GetStateImplementation(state));
    }

    std::vector<std::pair<EnemyClassParameter, float>> changedTuning;
};

TEST_F(SummitStatesFigureTest, TheSwoopEndsWithItsAnimationsEndPoint)
{
    PlacePlayer(Vector3(0.0f, 0.0f, 12.0f));
    RecordingSummitBoss* boss = BossIn(2, B::STATE2_SWEEP_ATTACK, Vector3(0.0f, 5.0f, -10.0f));
    auto* info = new EnemySwoopSwitchInfo;
    info->target = Vector3(0.0f, 0.0f, 12.0f);
    info->skeleton = boss->swoopSkeleton;
    // Taken before SetState(), which hands the record over to the machine. For the same reason the
    // last check writes the target out again instead of reading it from the record.
    const float before = (boss->GetPosition() - info->target).Length();
    boss->SetState(M::STATE_SWOOP, info);
    const float seconds = RunUntil(boss, GameEvent::TYPE_SUMMITBOSS_SWEEPATTACK_END, 6.0f);
    EXPECT_NEAR(seconds, SummitBossKit::SWOOP_END_SYNC, 3.0f * DT) << "the boss hears of the end at \"_E\"";
    EXPECT_TRUE(Requested(boss, M::STATE_IDLE));
    EXPECT_LT((boss->GetPosition() - Vector3(0.0f, 0.0f, 12.0f)).Length(), before) << "it flew at the target";
}

TEST_F(SummitStatesFigureTest, TwoEqualStrafePointsAreOneTargetWhereTheStrafeStops)
{
    PlacePlayer(Vector3(-15.0f, 0.0f, -15.0f));
    RecordingSummitBoss* boss = BossIn(2, B::STATE2_STRAFE_THROUGH_FREE_SPOTS, Vector3(12.0f, 4.0f, 0.0f));
    auto* info = new EnemyStrafeSwitchInfo;
    info->center = Vector3::ZERO;
    info->strafeThroughPoints = true;
    info->point0 = Vector3(0.0f, 0.0f, 10.0f);
    // About 0.42 from point0, near enough for the two to count as one target.
    info->point1 = Vector3(0.3f, 0.0f, 10.3f);
    boss->SetState(M::STATE_STRAFE, info);
    const float seconds = RunUntil(boss, GameEvent::TYPE_SUMMITBOSS_STRAFEATTACK_END, 20.0f);
    ASSERT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_STRAFEATTACK_END), 1) << seconds << " s";
    const Vector3 at = boss->GetPosition();
    // atan2(x, z) gives the angle round the centre from the z axis. The boss starts at (12, 4, 0),
    // a quarter turn away, and has to stop within 0.3 rad of the points' angle, which is about 0.
    EXPECT_NEAR(std::atan2(at.x, at.z), 0.0f, 0.3f) << "it stopped where the point lies round the centre";
    const float offset =
        EnemySettings::Instance().GetClassParameters(boss)->GetFloat(PARAM_STRAFE_THROUGH_POINTS_OFFSET);
    // Measured on the ground plane, without the height: 10 from the centre to the point, plus the
    // tuned offset.
    EXPECT_NEAR(std::sqrt(at.x * at.x + at.z * at.z), 10.0f + offset, 1.0f) << "out by the points' offset";
}

TEST_F(SummitStatesFigureTest, TheStuckClipPlaysAsOftenAsTheStuckLoopSaysAtLeastOnce)
{
    // The stuck clip lasts 1 s, so two loops give 2 s and one gives 1 s. A loop count of 0 still
    // gives 1 s, since the clip plays at least once.
    for (const auto& [loops, seconds] : {std::pair{2, 2.0f}, std::pair{1, 1.0f}, std::pair{0, 1.0f}})
    {
        PlacePlayer(Vector3(0.0f, 0.0f, 4.0f));
        RecordingSummitBoss* boss = BossIn(3, B::STATE3_SMASH_MELEE, Vector3(0.0f, 0.0f, 0.0f));
        // Written before the switch, so that it stands when the move begins.
        boss->parameters->SetValue(ENEMY_PARAM_SUMMIT_STUCK_LOOP, loops);
        boss->SetState(M::STATE_SMASH_MELEE, nullptr);
        RunUntil(boss, GameEvent::TYPE_SUMMITBOSS_MELEEATTACK_GOT_FREE, 8.0f);
        auto& smash = Running<EnemySmashMeleeState>(boss, M::STATE_SMASH_MELEE);
        EXPECT_NEAR(smash.stuckTime, seconds, 2.0f * DT) << "stuck loop " << loops;
        EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_MELEEATTACK_GOT_STUCK), 1);
    }
}

TEST_F(SummitStatesFigureTest, TheLightningAimsForTwoSecondsAndStrikesHalfASecondIntoItsAttack)
{
    for (const bool stays : {false, true})
    {
        PlacePlayer(Vector3(0.0f, 0.0f, 8.0f));
        RecordingSummitBoss* boss = BossIn(3, B::STATE3_LIGHTNING, Vector3(0.0f, 0.0f, 0.0f));
        boss->SetState(M::STATE_LIGHTNING_SUMMIT, nullptr);
        for (int i = 0; i < 45; ++i)
            BossFrame(boss);
        PlacePlayer(Vector3(1.0f, 0.0f, 8.0f));
        BossFrame(boss);
        auto& lightning = Running<EnemyLightningSummitState>(boss, M::STATE_LIGHTNING_SUMMIT);
        EXPECT_FLOAT_EQ(lightning.aimPosition.x, 1.0f) << "the aim follows him at 1.5 s";
        // The 46 frames so far are about 1.5 s; 20 more make 66, past the two seconds at which the
        // aim freezes, so a player who moves now leaves the aim behind.
        for (int i = 0; i < 20; ++i)
            BossFrame(boss);
        if (!stays)
            PlacePlayer(Vector3(1.0f + 2.0f * lightning.hitRadius, 0.0f, 8.0f));
        // RunUntil() counts only its own frames, so the 66 run before it are added.
        const float seconds = 66.0f * DT + RunUntil(boss, GameEvent::TYPE_SUMMITBOSS_LIGHTNING_STRIKE, 4.0f);
        // Prepare (1 s), hold (1.5 times its 1 s clip), half a second of attack.
        EXPECT_NEAR(seconds, 3.0f, 2.0f * DT);
        EXPECT_FLOAT_EQ(lightning.aimPosition.x, 1.0f) << "frozen after 2 s";
        EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_LIGHTNING_PLAYER_HIT), stays ? 1 : 0);
        EXPECT_EQ(PendingHit() != nullptr, stays);
        EXPECT_EQ(ScreenFader::Instance().GetFlashState(), FullScreenFader::FLASH_FADEIN);
        // Takes back the player's pending switch, so that the next pass begins without a hit.
        player->stateMachine->nextState = player->stateMachine->currentState;
    }
}

TEST_F(SummitStatesFigureTest, ATimeoutBelowFiveRecoversBeforeTheDeadEventAndFifteenSendsItAtFive)
{
    struct Case
    {
        float timeout;
        float recovery;
        bool deadEvent;
    };
    for (const Case& c : {Case{15.0f, 15.0f, true}, Case{4.0f, 4.0f, false}})
    {
        Tune(PARAM_TIMEOUT_FOR_FINAL_KILL, c.timeout);
        PlacePlayer(Vector3(0.0f, 0.0f, 12.0f));
        RecordingSummitBoss* boss = BossIn(3, B::STATE_IDLE, Vector3(0.0f, 0.0f, 0.0f));
        // The change to stage 4 starts the dying. It is made here and not through BossIn(), which
        // forgets what a stage change requests.
        boss->SetStage(4);
        float seconds = 0.0f;
        // Negative means not seen yet, so only the first frame with the event is recorded.
        float dead = -1.0f;
        // One second beyond the timeout ends the loop if no recovery comes, and the check of the
        // time then fails.
        while (boss->Count(GameEvent::TYPE_ENEMY_DEATH_ANIM_FINISHED) == 0 && seconds < c.timeout + 1.0f)
        {
            BossFrame(boss);
            seconds += DT;
            if (dead < 0.0f && boss->Count(GameEvent::TYPE_ENEMY_DEAD) > 0)
                dead = seconds;
        }
        EXPECT_NEAR(seconds, c.recovery, 3.0f * DT) << "the recovery at the timeout, " << c.timeout;
        if (c.deadEvent)
        {
            EXPECT_NEAR(dead, 5.0f, 2.0f * DT) << c.timeout;
        }
        // With 4 s the recovery comes a second before the event would be due, so the count is 0;
        // with 15 s the event comes at 5 and the recovery ten seconds later.
        EXPECT_EQ(boss->Count(GameEvent::TYPE_ENEMY_DEAD), c.deadEvent ? 1 : 0) << c.timeout;
        EXPECT_EQ(boss->currentState, B::STATE4_RECOVER);
    }
}
} // namespace
