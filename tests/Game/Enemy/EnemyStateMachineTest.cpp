/*
 * Exercises the enemy state machine by putting recording probe states into its slots and comparing
 * the logged Init, Exit and Update calls with the expected order. The fixture swaps seven states
 * of a real enemy for probes and starts its tests in idle with an empty log. A request stays
 * pending until the machine's Update applies it, so the tests make requests, run frames and read
 * the log or the pending fields. Tracked switch records raise a flag when they are deleted, which
 * shows how long the machine keeps them. The last three tests use a plain enemy without probes.
 */
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyStateMachine.h"
#include "Game/Enemy/EnemyStates/EnemyAnimationState.h"
#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Game/Player/Player.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using M = EnemyStateMachine;

// Keeps what the machine did to it; can request a successor from its update.
class ProbeState : public EnemyBaseState
{
public:
    ProbeState(Enemy* owner, EnemyStateMachine* machine, const char* name_, std::vector<std::string>& log_)
        : EnemyBaseState(owner, machine), name(name_), log(log_)
    {
    }
    void Init(StateSwitchParameters parameters) override
    {
        log.push_back(std::string("Init ") + name);
        seenInfo = parameters.info;
        previous = parameters.state;
        // The request is made once, from inside Init, while the record passed to this Init is
        // still in use. The watched flag is read straight after SetState, so it tells whether that
        // nested request already deleted the entering record.
        if (successorInInit != M::STATE_UNKNOWN)
        {
            enemy->SetState(successorInInit, successorInfo);
            successorInInit = M::STATE_UNKNOWN;
            infoDeletedDuringInit = watchedDeleted != nullptr && *watchedDeleted;
        }
    }
    void Exit(StateSwitchParameters) override { log.push_back(std::string("Exit ") + name); }
    bool Update(float) override
    {
        log.push_back(std::string("Update ") + name);
        if (successor != M::STATE_UNKNOWN)
        {
            enemy->SetState(successor, nullptr);
            successor = M::STATE_UNKNOWN;
        }
        return true;
    }
    const char* GetStateName() const override { return name; }

    const char* name;
    std::vector<std::string>& log;
    EnemyStateSwitchInfo* seenInfo = nullptr;
    M::State previous = M::STATE_COUNT;
    M::State successor = M::STATE_UNKNOWN;
    M::State successorInInit = M::STATE_UNKNOWN;
    EnemyStateSwitchInfo* successorInfo = nullptr;
    const bool* watchedDeleted = nullptr;
    bool infoDeletedDuringInit = false;
};

// A switch record that tells when it is deleted.
class TrackedInfo : public EnemyStateSwitchInfo
{
public:
    // Clearing the flag here lets one flag serve several records in turn. The flag must outlive
    // the record, because the destructor writes through the reference.
    explicit TrackedInfo(bool& deleted_) : deleted(deleted_) { deleted = false; }
    ~TrackedInfo() override { deleted = true; }
    bool& deleted;
};

class EnemyStateMachineTest : public ::testing::Test
{
protected:
    // The settings are initialised before the enemy is built. Reset runs once the probes are in
    // place, and the log is cleared afterwards so that a test sees only the calls it caused
    // itself.
    EnemyStateMachineTest()
    {
        EnemySettings::Instance().OneTimeInit();
        enemy = std::make_unique<Enemy>();
        for (M::State state : {M::STATE_IDLE, M::STATE_HIT, M::STATE_DEATH, M::STATE_MELEE, M::STATE_HOLD,
                               M::STATE_PASSIVE, M::STATE_FADE})
            Install(state);
        Machine().Reset();
        log.clear();
    }
    ~EnemyStateMachineTest() override
    {
        enemy.reset();
        EnemySettings::Instance().OneTimeExit();
    }

    EnemyStateMachine& Machine() { return *enemy->stateMachine; }
    ProbeState* Install(M::State state)
    {
        auto* probe = new ProbeState(enemy.get(), &Machine(), Names()[state], log);
        // If the slot being replaced holds the running state, the machine's running pointer has to
        // move to the probe before the old object is deleted. Otherwise the next update would call
        // into a deleted state, and once the slot is overwritten the comparison could no longer
        // find the match.
        if (Machine().state == Machine().enemyStates[state])
            Machine().state = probe;
        delete Machine().enemyStates[state];
        Machine().enemyStates[state] = probe;
        return probe;
    }
    // The cast is unchecked and holds only for the seven states the constructor installed; the
    // other slots contain real state classes or nothing.
    ProbeState* Probe(M::State state) { return static_cast<ProbeState*>(Machine().enemyStates[state]); }
    static const char* const* Names()
    {
        // Indexed by state value, so the empty strings keep melee at 12 and hold at 14. Entries
        // past the last one are null.
        static const char* const names[M::STATE_COUNT] = {
            "idle", "hit", "teleport", "death", "passive", "fade", "", "", "", "", "", "", "melee", "", "hold",
        };
        return names;
    }

    // Declared before the enemy, so it is destroyed after it and the probes' references stay valid
    // until the end.
    std::vector<std::string> log;
    std::unique_ptr<Enemy> enemy;
};

TEST_F(EnemyStateMachineTest, OfTwoRequestsInAFrameOnlyTheSecondAppliesAndTheFirstRecordGoesUnused)
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    auto* first = new TrackedInfo(firstDeleted);
    auto* second = new TrackedInfo(secondDeleted);
    EXPECT_TRUE(enemy->SetState(M::STATE_MELEE, first));
    EXPECT_TRUE(enemy->SetState(M::STATE_HOLD, second));
    EXPECT_TRUE(firstDeleted) << "replaced before any switch";
    Machine().Update(0.1f);
    EXPECT_EQ(Machine().currentState, M::STATE_HOLD);
    EXPECT_EQ(Probe(M::STATE_HOLD)->seenInfo, second);
    EXPECT_EQ(Probe(M::STATE_HOLD)->previous, M::STATE_IDLE);
    EXPECT_TRUE(secondDeleted) << "the record lives only through Exit and Init";
    // No "Update idle" appears: a request pending at the start of the frame is applied before any
    // state is updated, and the new state gets its first update in the same frame. Melee leaves no
    // trace because its request was overwritten.
    EXPECT_EQ(log, (std::vector<std::string>{"Exit idle", "Init hold", "Update hold"}));
    EXPECT_EQ(Machine().nextSwitchInfo, nullptr);
}

TEST_F(EnemyStateMachineTest, TheRunningStateWithoutRestartIsNotReenteredButAHitIsRestarted)
{
    bool deleted = false;
    enemy->SetState(M::STATE_IDLE, new TrackedInfo(deleted));
    Machine().Update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"Update idle"}));
    EXPECT_TRUE(deleted);

    enemy->SetState(M::STATE_HIT, nullptr);
    Machine().Update(0.1f);
    log.clear();
    // The machine is already in hit and the log is empty, so the Exit and Init below come from
    // this second request alone.
    enemy->SetState(M::STATE_HIT, new TrackedInfo(deleted));
    Machine().Update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"Exit hit", "Init hit", "Update hit"}));
    EXPECT_EQ(Probe(M::STATE_HIT)->previous, M::STATE_HIT);
    EXPECT_TRUE(deleted);
}

TEST_F(EnemyStateMachineTest, DeathRunningOrPendingRefusesEveryRequestDeathToo)
{
    ScopedReportCapture reports;
    // Death is only pending in the loop below, since no update has run; the machine still counts
    // idle as its current state, which is why the report names idle.
    EXPECT_TRUE(enemy->SetState(M::STATE_DEATH, nullptr));
    struct Case
    {
        M::State state;
        bool reported;
    };
    // A second death is refused like the others but without a report. Reports pile up over the
    // cases, so each one compares with the count taken just before its own request.
    for (const Case& c : {Case{M::STATE_MELEE, true}, Case{M::STATE_HIT, true}, Case{M::STATE_DEATH, false}})
    {
        bool deleted = false;
        const int before = reports.Count();
        EXPECT_FALSE(enemy->SetState(c.state, new TrackedInfo(deleted))) << c.state;
        EXPECT_TRUE(deleted) << c.state;
        EXPECT_EQ(reports.Count() > before, c.reported) << c.state;
        EXPECT_EQ(Machine().nextState, M::STATE_DEATH);
    }
    EXPECT_TRUE(reports.Contains("ENEMY ERROR, setting state in death state!!!!\n"));
    EXPECT_TRUE(reports.Contains("currently in idle state\n"));

    Machine().Update(0.1f);
    ASSERT_EQ(Machine().currentState, M::STATE_DEATH);
    EXPECT_FALSE(enemy->IsAlive());
    bool deleted = false;
    EXPECT_FALSE(enemy->SetState(M::STATE_IDLE, new TrackedInfo(deleted)));
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(Machine().SetStateAndRestartIfCurrentState(M::STATE_DEATH, nullptr));

    const int warnings = reports.Count(ReportLevel::Warning);
    Machine().Reset();
    EXPECT_TRUE(reports.Contains(ReportLevel::Message, "Resetting from deathstate\n"));
    EXPECT_EQ(reports.Count(ReportLevel::Warning), warnings) << "a note, not a warning";
    EXPECT_EQ(Machine().currentState, M::STATE_IDLE);
    EXPECT_TRUE(enemy->SetState(M::STATE_MELEE, nullptr));
}

TEST_F(EnemyStateMachineTest, PassiveBehaviourTurnsEveryOtherRequestIntoThePassiveState)
{
    enemy->parameters->SetValue(ENEMY_PARAM_PASSIVE_BEHAVIOUR, true);
    struct Case
    {
        M::State asked;
        M::State recorded;
    };
    // No frame is run, so each request replaces the pending one before it. Death has to come last,
    // because once it is pending the machine would refuse the cases after it. Hit, idle, passive
    // and death pass through unchanged, while melee and hold end up as passive.
    const Case cases[] = {{M::STATE_MELEE, M::STATE_PASSIVE}, {M::STATE_HOLD, M::STATE_PASSIVE},
                          {M::STATE_HIT, M::STATE_HIT},       {M::STATE_IDLE, M::STATE_IDLE},
                          {M::STATE_PASSIVE, M::STATE_PASSIVE}, {M::STATE_DEATH, M::STATE_DEATH}};
    for (const Case& c : cases)
    {
        bool deleted = false;
        auto* info = new TrackedInfo(deleted);
        EXPECT_TRUE(enemy->SetState(c.asked, info));
        EXPECT_EQ(Machine().nextState, c.recorded) << c.asked;
        if (c.asked != c.recorded)
            EXPECT_TRUE(deleted) << "a turned request's record goes at once";
        else
            EXPECT_EQ(Machine().nextSwitchInfo, info) << c.asked;
    }
}

TEST_F(EnemyStateMachineTest, ASuccessorRequestedInUpdateIsEnteredThatFrameAndUpdatedTheNext)
{
    Probe(M::STATE_IDLE)->successor = M::STATE_MELEE;
    Machine().Update(0.1f);
    // The machine applies a pending switch both before and after the state's own update. A request
    // made during idle's update is therefore carried out in the same call, but melee has to wait
    // for the next frame for its first update.
    EXPECT_EQ(log, (std::vector<std::string>{"Update idle", "Exit idle", "Init melee"}));
    EXPECT_EQ(Machine().currentState, M::STATE_MELEE);
    log.clear();
    Machine().Update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"Update melee"}));
}

TEST_F(EnemyStateMachineTest, ARequestMadeWhileEnteringAStateLeavesItsRecordAliveAndIsEnteredNext)
{
    bool enteringDeleted = false;
    bool nextDeleted = false;
    auto* entering = new TrackedInfo(enteringDeleted);
    auto* next = new TrackedInfo(nextDeleted);
    // SetState deletes a pending record when a newer request replaces it. The entering record must
    // therefore no longer count as pending while Init runs, or the request for melee made there
    // would delete it under the fade state.
    Probe(M::STATE_FADE)->successorInInit = M::STATE_MELEE;
    Probe(M::STATE_FADE)->successorInfo = next;
    Probe(M::STATE_FADE)->watchedDeleted = &enteringDeleted;
    EXPECT_TRUE(enemy->SetState(M::STATE_FADE, entering));
    Machine().Update(0.1f);
    EXPECT_FALSE(Probe(M::STATE_FADE)->infoDeletedDuringInit) << "the record entering the state was deleted under it";
    EXPECT_EQ(log, (std::vector<std::string>{"Exit idle", "Init fade", "Update fade", "Exit fade", "Init melee"}));
    EXPECT_EQ(Probe(M::STATE_MELEE)->seenInfo, next);
    EXPECT_TRUE(enteringDeleted);
    EXPECT_TRUE(nextDeleted);
    EXPECT_EQ(Machine().nextSwitchInfo, nullptr);
}

TEST_F(EnemyStateMachineTest, ARequestForAStateNotCreatedIsRefusedWithItsName)
{
    ScopedReportCapture reports;
    bool deleted = false;
    // Jump is not among the states a plain enemy creates, so its slot is empty. The refusal leaves
    // the pending state untouched.
    EXPECT_FALSE(enemy->SetState(M::STATE_JUMP, new TrackedInfo(deleted)));
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(reports.Contains("STATE_JUMP"));
    EXPECT_EQ(Machine().nextState, M::STATE_IDLE);
    EXPECT_FALSE(Machine().CheckCanStart(M::STATE_JUMP));
    EXPECT_FALSE(Machine().SetState(M::STATE_COUNT, nullptr));
}

TEST(EnemyStateMachine, OnlyTheTrueAttacksCountAsAttackStates)
{
    Enemy enemy;
    const M::State attacks[] = {M::STATE_MELEE,   M::STATE_HOLD,      M::STATE_SHOOT,
                                M::STATE_DRIVEBY, M::STATE_GRABBER,   M::STATE_BOSSDRIVEBY,
                                M::STATE_PUSH,    M::STATE_LIGHTNING, M::STATE_LIGHTNING_SUMMIT,
                                M::STATE_SMASH_MELEE};
    for (int s = 0; s < M::STATE_COUNT; ++s)
    {
        const auto state = static_cast<M::State>(s);
        // Only the pending state is written while the current one stays as it is, so the answer is
        // taken from nextState.
        enemy.stateMachine->nextState = state;
        const bool attack = std::find(std::begin(attacks), std::end(attacks), state) != std::end(attacks);
        EXPECT_EQ(enemy.stateMachine->IsInAttackState(), attack) << s;
    }
    enemy.stateMachine->nextState = M::STATE_IDLE;
}

TEST(EnemyStateMachine, EveryStateValueMakesItsOwnClassAndTheBaseMakesItsSixteen)
{
    // Position equals state value, so a new state needs its class name at the same position as in
    // the enumeration. A missing tail entry would be null and fail the string comparison.
    const char* const classes[M::STATE_COUNT] = {
        "EnemyIdleState",          "EnemyHitState",          "EnemyTeleportState",
        "EnemyDeathState",         "EnemyPassiveState",      "EnemyFadeState",
        "EnemyRetreatState",       "EnemyParticleTestingState", "EnemyMovePhasingState",
        "EnemyMoveDirectState",    "EnemyMovePassiveState",  "EnemyQuickMeleeState",
        "EnemyMeleeState",         "EnemyGrabbedState",      "EnemyHoldState",
        "EnemyWanderAroundState",  "EnemyShootState",        "EnemyDrivebyState",
        "EnemyHoldDistanceState",  "EnemyDodgeAimState",     "EnemyGrabberState",
        "EnemyPhaseState",         "EnemyFreezedState",      "EnemyBossDrivebyState",
        "EnemyJumpState",          "EnemyPushState",         "EnemyLightningState",
        "EnemyLightningSummitState", "EnemySpawnMinionsState", "EnemyWindblowState",
        "EnemySmashMeleeState",    "EnemyStrafeState",       "EnemySwoopState",
        "EnemyRechargeState",      "SummitBossDeathState",   "EnemyAnimationState",
        "EnemyShootCrouchedState",
    };
    const M::State baseStates[] = {M::STATE_IDLE,        M::STATE_HIT,          M::STATE_TELEPORT,
                                   M::STATE_DEATH,       M::STATE_PASSIVE,      M::STATE_FADE,
                                   M::STATE_RETREAT,     M::STATE_PARTICLE_TESTING, M::STATE_MOVE_DIRECT,
                                   M::STATE_MOVE_PASSIVE, M::STATE_MELEE,       M::STATE_GRABBED,
                                   M::STATE_HOLD,        M::STATE_WANDERAROUND, M::STATE_HOLD_DISTANCE,
                                   M::STATE_FROZEN};
    Enemy enemy;
    EnemyStateMachine& machine = *enemy.stateMachine;
    for (int s = 0; s < M::STATE_COUNT; ++s)
    {
        const auto state = static_cast<M::State>(s);
        const bool base = std::find(std::begin(baseStates), std::end(baseStates), state) != std::end(baseStates);
        // Asked before CreateState fills the slot, so it shows what the enemy made for itself. For
        // the base states the call below replaces an existing object.
        EXPECT_EQ(machine.HasState(state), base) << s;
        machine.CreateState(state, &enemy);
        ASSERT_TRUE(machine.HasState(state)) << s;
        EXPECT_STREQ(machine.GetStateImplementation(state)->GetStateName(), classes[s]);
    }
    EXPECT_EQ(machine.state, machine.enemyStates[M::STATE_IDLE]) << "a replaced running object is followed";
}

TEST(EnemyAnimationState, ARequestWithoutItsRecordTakesTheStartValues)
{
    Enemy enemy;
    enemy.stateMachine->CreateState(M::STATE_ANIMATION, &enemy);
    auto* state = static_cast<EnemyAnimationState*>(enemy.stateMachine->GetStateImplementation(M::STATE_ANIMATION));
    struct Case
    {
        EnemyStateSwitchInfo* info;
        EnemyAnimationController::AnimationId animation;
        float duration;
    };
    auto* record = new EnemyAnimationSwitchInfo;
    record->animation = EnemyAnimationController::ANIM_HIT_HEAVY;
    record->duration = 2.5f;
    auto* other = new EnemyIdleSwitchInfo;
    // The case with a proper record runs first, so the other two start from a duration of 2.5 and
    // pass only if Init resets the fields. A record of a foreign type counts as none. The timer
    // takes a positive duration as it is and turns -1 into 0.
    for (const Case& c : {Case{record, EnemyAnimationController::ANIM_HIT_HEAVY, 2.5f},
                          Case{nullptr, EnemyAnimationController::ANIM_UNKNOWN, -1.0f},
                          Case{other, EnemyAnimationController::ANIM_UNKNOWN, -1.0f}})
    {
        state->Init({M::STATE_IDLE, c.info});
        EXPECT_EQ(state->animation, c.animation);
        EXPECT_FLOAT_EQ(state->duration, c.duration);
        EXPECT_FLOAT_EQ(state->timer, c.duration > 0.0f ? c.duration : 0.0f);
    }
    delete record;
    delete other;
}

} // namespace
